#pragma once
// The sound back end on SDL_mixer: every voice gets a mixer channel of its own; clips are
// loaded once per path from the assets folder and kept. SDL_mixer plays at one speed, so
// a pitch is made by resampling the clip once per (clip, pitch) and keeping that too; a
// pitch change on a sounding voice goes on from the same place in the clip.
//
// It fails soft: without an audio device, or for a file that cannot be read, it writes one
// log line and stays silent; the game runs the same (sources keep their own state).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/audio.hpp"

struct Mix_Chunk;

namespace frontend {

// Resamples interleaved 16-bit frames by linear interpolation so that, played at the
// original rate, they sound `pitch` times higher and last 1/pitch as long. With `wrap`
// the last frame leads back into the first (for loops).
std::vector<int16_t> ResampleForPitch(std::span<const int16_t> samples, int channels, double pitch, bool wrap);

class MixerAudio : public engine::AudioBackend {
public:
    using LogLine = std::function<void(const std::string&)>;

    // Opens the default audio device; `assets` is where clip paths start. Faults go to
    // `log` (standard error when none is given).
    explicit MixerAudio(std::filesystem::path assets, LogLine log = {});
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // True when a device is open and sound is heard.
    bool Ready() const { return open_; }

    int Play(const engine::AudioClip& clip, float volume, float pitch, bool loop) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    void SetPitch(int voice, float pitch) override;
    void SetPaused(bool paused) override;

    // The mixer channel a voice sounds on; -1 once it has ended or was never heard.
    int ChannelOf(int voice) const;

private:
    struct ChunkFree {
        void operator()(Mix_Chunk* c) const;
    };
    using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;
    // A clip in the device's format, at one pitch.
    struct Sound {
        std::vector<int16_t> samples;
        ChunkPtr chunk;
        size_t Frames(int channels) const { return samples.size() / static_cast<size_t>(channels); }
    };
    struct Voice {
        int channel = -1;
        std::string path;
        bool loop = false;
        float pitch = 1;
        double startClock = 0; // mixer clock (seconds) when the current chunk began
        double startAt = 0;    // where in the clip (seconds at pitch 1) it began
        double length = 0;     // the clip's length (seconds at pitch 1)
        // Set when the voice went on mid-clip after a pitch change: what it plays now.
        std::vector<int16_t> rest;
        ChunkPtr restChunk;
    };

    const Sound* Base(const std::string& path);
    const Sound* Pitched(const std::string& path, float pitch, bool loop);
    ChunkPtr Wrap(std::span<const int16_t> samples) const;
    int FreeChannel();
    void Sweep();
    bool Sounding(int id, const Voice& v) const;
    double Clock() const;
    void Say(const std::string& line) const;

    std::filesystem::path assets_;
    LogLine log_;
    bool open_ = false;
    bool paused_ = false;
    bool saidBusy_ = false;
    int rate_ = 44100;
    int channels_ = 2;
    bool canPitch_ = false; // the device takes 16-bit samples, which the resampler makes
    uint64_t pausedMs_ = 0; // time spent paused, kept off the mixer clock
    uint64_t pauseStartedMs_ = 0;

    std::map<std::string, std::unique_ptr<Sound>> base_; // null: the file failed (said once)
    std::map<std::tuple<std::string, int, bool>, std::unique_ptr<Sound>> pitched_;
    std::unordered_map<int, Voice> voices_;
    std::vector<int> channelVoice_; // the voice each channel was last given
    int nextVoice_ = 1;
};

} // namespace frontend
