#pragma once
// The sound device: PulseAudio's simple API, else ALSA, on a thread of its
// own. With neither (no device, no server) everything is silent; nothing
// blocks longer than the sound itself.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SoundPlayer {
public:
    static SoundPlayer& instance();
    ~SoundPlayer();

    // Queues the tone and returns after its duration.
    void playTone(int frequencyHz, int durationMs);
    // Starts playing a RIFF WAVE file (PCM, 8 or 16 bits) and returns at once;
    // false when the file cannot be read as one.
    bool playWaveFile(const std::string& path);

    struct Pcm {
        int rate = 44100;
        int channels = 1;
        int bits = 16;
        std::vector<char> data;
    };
    // Reads a RIFF WAVE file's format and sample data.
    static bool readWave(const std::string& path, Pcm& out);
    static Pcm tone(int frequencyHz, int durationMs);

private:
    SoundPlayer();
    void run();
    bool play(const Pcm& pcm);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Pcm> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
