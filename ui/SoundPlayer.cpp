/*
 * Plays tones and wave files one after another on a thread of its own. Callers put finished sample
 * buffers into queue_ under mutex_ and signal ready_; run takes one buffer at a time and play
 * sends it to PulseAudio or, failing that, to ALSA, as far as they are built in. playWaveFile
 * returns as soon as the sound is queued, while playTone also waits for the tone's length. If no
 * output works the sound is dropped silently.
 */
#include "ui/SoundPlayer.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#ifdef KESTO_HAVE_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif
#ifdef KESTO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

SoundPlayer& SoundPlayer::instance() {
    static SoundPlayer player;
    return player;
}

#ifdef KESTO_HAVE_ALSA
namespace {
// Without a sound card the library reports every failed open on standard
// error; a missing device is normal here and silence is the answer.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
}  // namespace
#endif

SoundPlayer::SoundPlayer() : thread_([this] { run(); }) {
#ifdef KESTO_HAVE_ALSA
    snd_lib_error_set_handler(&quietAlsa);
#endif
}

SoundPlayer::~SoundPlayer() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    ready_.notify_all();
    // The sound thread may sit in a device write; leave it rather than wait.
    thread_.detach();
}

// Fills in only the data, two bytes per sample, so Pcm's defaults must describe 16-bit mono. At a
// rate of 44100, say, 100 ms make 4410 samples and 8820 bytes, with ramps of 44 samples. A quarter
// of the length limits the ramps so that they cannot meet in a short tone.
SoundPlayer::Pcm SoundPlayer::tone(int frequencyHz, int durationMs) {
    Pcm pcm;
    const int samples = pcm.rate * durationMs / 1000;
    pcm.data.resize(static_cast<size_t>(samples) * 2);
    const int fade = std::min(samples / 4, pcm.rate / 1000);   // 1 ms ramps against clicks
    for (int i = 0; i < samples; ++i) {
        double amplitude = 0.3;
        if (fade > 0 && i < fade) amplitude *= static_cast<double>(i) / fade;
        if (fade > 0 && samples - i < fade) amplitude *= static_cast<double>(samples - i) / fade;
        auto v = static_cast<int16_t>(32767 * amplitude * std::sin(2 * M_PI * frequencyHz * i / pcm.rate));
        std::memcpy(&pcm.data[static_cast<size_t>(i) * 2], &v, 2);
    }
    return pcm;
}

void SoundPlayer::playTone(int frequencyHz, int durationMs) {
    if (frequencyHz > 0 && durationMs > 0) {
        std::lock_guard<std::mutex> hold(mutex_);
        // A tone that finds 64 sounds waiting is dropped, but the caller still waits. A frequency
        // of 0 queues nothing and so acts as a pause.
        if (queue_.size() < 64) queue_.push_back(tone(frequencyHz, durationMs));
    }
    ready_.notify_one();
    if (durationMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

// Walks the chunks up to the first data chunk, skipping unknown ones. When it returns false, out
// may be partly filled.
bool SoundPlayer::readWave(const std::string& path, Pcm& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The casts to unsigned char keep bytes above 127 from turning negative; the bytes 44 AC 00 00
    // give 44100.
    auto u32 = [](const char* p) { return static_cast<uint32_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8 | static_cast<unsigned char>(p[2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24); };
    auto u16 = [](const char* p) { return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8); };
    char header[12];
    if (!in.read(header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
    bool haveFormat = false;
    char chunk[8];
    while (in.read(chunk, 8)) {
        const uint32_t size = u32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end at byte 16; the upper bound limits the allocation.
            if (size < 16 || size > 1024) return false;
            std::vector<char> f(size);
            if (!in.read(f.data(), size)) return false;
            if (u16(f.data()) != 1) return false;   // PCM only
            out.channels = u16(f.data() + 2);
            out.rate = static_cast<int>(u32(f.data() + 4));
            out.bits = u16(f.data() + 14);
            // These limits also keep the frame size in play from being zero.
            if ((out.bits != 8 && out.bits != 16) || out.channels < 1 || out.channels > 8 || out.rate < 1000 || out.rate > 192000)
                return false;
            haveFormat = true;
            // Chunks are padded to an even length: one of 17 bytes is followed by one filler byte.
            if (size & 1) in.ignore(1);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || size > 256u * 1024 * 1024) return false;
            out.data.resize(size);
            in.read(out.data.data(), size);
            // A file cut short is played as far as it goes.
            out.data.resize(static_cast<size_t>(in.gcount()));
            return !out.data.empty();
        } else {
            in.ignore(size + (size & 1));
        }
    }
    return false;
}

bool SoundPlayer::playWaveFile(const std::string& path) {
    Pcm pcm;
    // Read before locking, so a slow disk does not hold up the sound thread.
    if (!readWave(path, pcm)) return false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        queue_.push_back(std::move(pcm));
    }
    ready_.notify_one();
    return true;
}

void SoundPlayer::run() {
    for (;;) {
        Pcm pcm;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            ready_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            pcm = std::move(queue_.front());
            queue_.pop_front();
        }
        // Outside the lock, so callers can queue more during playback.
        play(pcm);
    }
}

bool SoundPlayer::play(const Pcm& pcm) {
#ifdef KESTO_HAVE_PULSE
    {
        pa_sample_spec sampleFormat;
        sampleFormat.format = pcm.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        sampleFormat.rate = static_cast<uint32_t>(pcm.rate);
        sampleFormat.channels = static_cast<uint8_t>(pcm.channels);
        int error = 0;
        if (pa_simple* s = pa_simple_new(nullptr, "Kesto", PA_STREAM_PLAYBACK, nullptr, "alert", &sampleFormat, nullptr, nullptr, &error)) {
            // Without the drain, freeing the stream would cut off what is still buffered.
            bool ok = pa_simple_write(s, pcm.data.data(), pcm.data.size(), &error) >= 0 && pa_simple_drain(s, &error) >= 0;
            pa_simple_free(s);
            if (ok) return true;
        }
    }
#endif
#ifdef KESTO_HAVE_ALSA
    {
        snd_pcm_t* handle = nullptr;
        if (snd_pcm_open(&handle, "default", SND_PCM_STREAM_PLAYBACK, 0) == 0) {
            bool ok = snd_pcm_set_params(handle, pcm.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                                         SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(pcm.channels),
                                         static_cast<unsigned>(pcm.rate), 1, 200000) == 0;
            // 16-bit stereo has frames of 4 bytes; an incomplete one at the end is dropped by the
            // division.
            const size_t frameBytes = static_cast<size_t>(pcm.channels * pcm.bits / 8);
            snd_pcm_uframes_t frames = pcm.data.size() / frameBytes;
            const char* p = pcm.data.data();
            while (ok && frames > 0) {
                snd_pcm_sframes_t n = snd_pcm_writei(handle, p, frames);
                // A successful recovery returns 0, so nothing advances and the same frames are
                // written again.
                if (n < 0) n = snd_pcm_recover(handle, static_cast<int>(n), 1);
                if (n < 0) { ok = false; break; }
                frames -= static_cast<snd_pcm_uframes_t>(n);
                p += static_cast<size_t>(n) * frameBytes;
            }
            if (ok) snd_pcm_drain(handle);
            snd_pcm_close(handle);
            if (ok) return true;
        }
    }
#endif
    return false;
}
