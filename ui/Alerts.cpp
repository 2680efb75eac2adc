/*
 * Builds the alert sweeps out of single tones and passes each tone to the installed player, or to
 * the device player when none is installed.
 */
#include "ui/Alerts.h"

#include <atomic>
#include "ui/SoundPlayer.h"

namespace {
std::atomic<TonePlayer*> installed{nullptr};

class DeviceTonePlayer : public TonePlayer {
public:
    void playTone(int frequencyHz, int durationMs) override { SoundPlayer::instance().playTone(frequencyHz, durationMs); }
};
}  // namespace

void setTonePlayer(TonePlayer* player) { installed = player; }

TonePlayer& tonePlayer() {
    static DeviceTonePlayer device;
    TonePlayer* p = installed.load();
    return p ? *p : device;
}

void playTone(int frequencyHz, int durationMs) { tonePlayer().playTone(frequencyHz, durationMs); }

void playAlertTones(int kind, int count) {
    const bool rising = kind == AlertMail || kind == AlertNews;
    // The end pitch is not played: rising gives 500, 540, 580, 620, 660 (75 ms of tone), falling
    // gives ten tones from 500 to 140.
    const int end = rising ? 700 : 100;
    const int step = rising ? 40 : -40;
    for (int i = 0; i < count; ++i)
        for (int f = 500; rising ? end - f > 0 : f - end > 0; f += step) playTone(f, 15);
}
