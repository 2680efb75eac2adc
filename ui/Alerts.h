#pragma once
// Arrival alerts: tone sweeps and single tones. Tones go to a replaceable
// player; the standard one plays them on the sound device from a thread of
// its own and is silent when there is no device or sound server.

#include <cstdint>

enum AlertKind { AlertMail = 1, AlertNews = 2, AlertChat = 3 };

class TonePlayer {
public:
    virtual ~TonePlayer() = default;
    // Returns after the tone's duration.
    virtual void playTone(int frequencyHz, int durationMs) = 0;
};

// Installs a player (not owned); nullptr restores the sound device's.
void setTonePlayer(TonePlayer* player);
TonePlayer& tonePlayer();

void playTone(int frequencyHz, int durationMs);
// count times a sweep of 15 ms tones: mail and news rise from 500 Hz by 40 Hz
// towards 700, chat falls from 500 Hz by 40 Hz towards 100.
void playAlertTones(int kind, int count);
