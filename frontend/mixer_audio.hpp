#pragma once
// The sound back end on SDL_mixer: every voice gets a mixer channel of its own; clips are
// loaded once per path from the assets folder and kept. SDL_mixer plays at one speed, so
// a pitch is made by resampling the clip once per (clip, pitch) and keeping that too; a
// pitch change on a sounding voice goes on from the same place in the clip.
//
// It fails soft: without an audio device, or for a file that cannot be read, it writes one
// log line and stays silent; the game runs the same (sources keep their own state).
//
// Nothing of it waits on the path to the first frame: the device opens on a loader thread
// of its own, and long clips (the music) are read and converted there too. Short clips are
// read on the spot once the device is open, so effects are never late. A voice asked for
// before its clip (or the device) is ready waits: a loop starts from its beginning once the
// clip is in, however late, since it belongs to the source's state; a one-shot that would
// start more than kLatestStart after it was asked for is dropped, since the moment it
// belonged to has passed (a tap heard a beat later still reads as the tap, later not).
// Faults found by the loader are said on the game's thread, once each, as before.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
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

// Fades interleaved 16-bit frames from full volume at the first frame to silence at the
// last, in a straight line, so that sound cut off after them does not click.
void FadeToSilence(std::span<int16_t> samples, int channels);

class MixerAudio : public engine::AudioBackend {
public:
    using LogLine = std::function<void(const std::string&)>;

    // Clips up to this size are read when first played; longer ones on the loader thread.
    static constexpr uintmax_t kLoadOnTheSpotBytes = 512 * 1024;
    // A one-shot whose clip is ready later than this after it was asked for is dropped.
    static constexpr double kLatestStart = 0.25;

    // Starts opening the default audio device on the loader thread; `assets` is where clip
    // paths start. Faults go to `log` (standard error when none is given), always from the
    // thread that calls the back end.
    explicit MixerAudio(std::filesystem::path assets, LogLine log = {});
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // True when a device is open and sound is heard; waits for the device to be opened.
    bool Ready();
    // Takes in what the loader has finished: says its faults and starts the voices that
    // waited for it. The window calls it every frame; Play does it too.
    void Update();
    // Waits until the loader has done everything it was given, then Update.
    void WaitForLoads();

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
        bool waiting = false; // asked for before its clip or the device was ready
        double askedAt = 0;   // mixer clock when it was asked for
        float volume = 1;     // kept for a waiting voice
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

    enum class Device { Opening, Open, Failed };
    // A clip as read by either thread: the sound, or null and the fault to say.
    struct Loaded {
        std::string path;
        std::unique_ptr<Sound> sound;
        std::string fault;
    };
    enum Fade : int { kFadeNone, kFadeAsked, kFaded };

    void Work();
    std::string OpenDevice(std::vector<std::string>& notes);
    Loaded Read(const std::string& path) const;
    void Adopt(Loaded loaded);
    void Ask(const std::string& path);
    bool ShortClip(const std::string& path) const;
    const Sound* Base(const std::string& path);
    const Sound* Pitched(const std::string& path, float pitch, bool loop);
    ChunkPtr Wrap(std::span<const int16_t> samples) const;
    int FreeChannel();
    void Sweep();
    void StartWaiting();
    bool Start(int id, Voice& v);
    bool Sounding(int id, const Voice& v) const;
    double Clock() const;
    void Say(const std::string& line) const;
    void FadeOut();
    static void PostMix(void* self, uint8_t* stream, int len);

    std::filesystem::path assets_;
    LogLine log_;

    // Shared with the loader thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_; // the loader has work, or should end
    std::condition_variable done_; // the loader has finished something
    Device shared_ = Device::Opening;
    std::vector<std::string> notes_; // lines the loader wants said
    std::deque<std::string> queue_;  // clips to read, the one being read first
    std::vector<Loaded> finished_;
    bool quit_ = false;
    std::thread loader_;
    bool inited_ = false; // the loader started SDL's audio (read once it has ended)

    // Fading out before the device closes, with the mixer's thread.
    std::mutex fadeMutex_;
    std::condition_variable faded_;
    std::atomic<int> fade_{kFadeNone};

    Device device_ = Device::Opening; // the game thread's view
    bool open_ = false;
    bool paused_ = false;
    bool saidBusy_ = false;
    // The device's format: written by the loader before the device is seen open, read
    // only after.
    int rate_ = 44100;
    int channels_ = 2;
    bool canPitch_ = false; // the device takes 16-bit samples, which the resampler makes
    uint64_t pausedMs_ = 0; // time spent paused, kept off the mixer clock
    uint64_t pauseStartedMs_ = 0;

    std::map<std::string, std::unique_ptr<Sound>> base_; // null: the file failed (said once)
    std::set<std::string> loading_;                      // handed to the loader, not back yet
    std::map<std::tuple<std::string, int, bool>, std::unique_ptr<Sound>> pitched_;
    std::unordered_map<int, Voice> voices_;
    std::vector<int> channelVoice_; // the voice each channel was last given
    int nextVoice_ = 1;
};

} // namespace frontend
