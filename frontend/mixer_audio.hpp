#pragma once
// The sound back end on SDL_mixer: every voice gets a mixer channel of its own; clips are
// loaded once per path from the assets folder and kept. SDL_mixer plays at one speed, so
// a pitch is made by resampling the clip once per (clip, pitch) and keeping that too; a
// pitch change on a sounding voice goes on from the same place in the clip.
//
// Long clips (the music) are not read whole: a long clip played at its own pitch goes
// through the mixer's one music stream, which decodes it as it plays. Only one voice holds
// the stream; a second long clip at once, or a long clip at another pitch, is read whole as
// before. A streamed voice whose pitch changes is handed over to the clip read whole, from
// where it has got to. A stopped stream fades out over kStreamFadeMs; a voice waiting for
// the stream starts when that fade is over.
//
// It fails soft: without the sound library, without an audio device, or for a file that
// cannot be read, it writes one log line and stays silent; the game runs the same (sources
// keep their own state).
//
// Nothing of it is on the path to the first frame: the sound library is opened and the
// device opens on a loader thread of its own, which begins only when asked to (the window
// asks once its first frame is shown), and long clips are opened (or read and converted)
// there too. Short clips are read on the spot once the device is open, so effects are
// never late. A voice asked for before its clip (or the device) is ready waits: a loop
// starts from its beginning once the clip is in, however late, since it belongs to the
// source's state; a one-shot that would start more than kLatestStart after it was asked for
// is dropped, since the moment it belonged to has passed (a tap heard a beat later still
// reads as the tap, later not). Faults found by the loader are said on the game's thread,
// once each. When the back end closes, the loader stops between two jobs and gives up a
// clip half read; a library or device not yet opened is never opened. Closing an open
// device still takes SDL's drain (the period under way and two more, 22 to 34 ms), after
// the window has gone.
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
#include "mixer_library.hpp"

namespace frontend {

// Resamples interleaved 16-bit frames by linear interpolation so that, played at the
// original rate, they sound `pitch` times higher and last 1/pitch as long. With `wrap`
// the last frame leads back into the first (for loops).
std::vector<int16_t> ResampleForPitch(std::span<const int16_t> samples, int channels, double pitch, bool wrap);

// Fades interleaved 16-bit frames from full volume at the first frame to silence at the
// last, in a straight line, so that sound cut off after them does not click.
void FadeToSilence(std::span<int16_t> samples, int channels);

// Opens `path` for SDL to read, failing every read once `stop` is set (SDL's error then says
// so), so that a clip being read whole when the back end closes is given up at once. Null,
// with SDL's error set, when the file cannot be opened; closing the result frees it.
SDL_RWops* OpenStoppableFile(const std::string& path, const std::atomic<bool>& stop);

class MixerAudio : public engine::AudioBackend {
public:
    using LogLine = std::function<void(const std::string&)>;

    // Clips up to this size are read when first played; longer ones on the loader thread.
    static constexpr uintmax_t kLoadOnTheSpotBytes = 512 * 1024;
    // A one-shot whose clip is ready later than this after it was asked for is dropped.
    static constexpr double kLatestStart = 0.25;
    // A stopped stream fades out over this long, so that it does not click.
    static constexpr int kStreamFadeMs = 40;

    // Starts the loader thread, which opens the sound library `library` and the default
    // audio device once StartLoading is called; `assets` is where clip paths start. Faults
    // go to `log` (standard error when none is given), always from the thread that calls
    // the back end.
    explicit MixerAudio(std::filesystem::path assets, LogLine log = {}, std::string library = MixerLibrary::kFileName);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Lets the loader open the library and the device; until then voices asked for wait.
    void StartLoading();
    // True when a device is open and sound is heard; starts loading and waits for the
    // device to be opened.
    bool Ready();
    // Takes in what the loader has finished: says its faults and starts the voices that
    // waited for it (with `startLoading`, StartLoading first). The window calls it every
    // frame; Play does it too.
    void Update(bool startLoading = false);
    // Starts loading, waits until the loader has done everything it was given, then Update.
    void WaitForLoads();

    int Play(const engine::AudioClip& clip, float volume, float pitch, bool loop) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    void SetPitch(int voice, float pitch) override;
    void SetPaused(bool paused) override;

    // The mixer channel a voice sounds on; -1 once it has ended, was never heard or sounds
    // on the music stream.
    int ChannelOf(int voice) const;
    // True while a voice sounds on the music stream.
    bool Streams(int voice) const;
    // The bytes of sound held in memory: clips read whole and their pitched copies.
    size_t HeldBytes() const;

private:
    using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;
    using MusicPtr = std::unique_ptr<Mix_Music, MusicFree>;
    // A clip in the device's format, at one pitch.
    struct Sound {
        std::vector<int16_t> samples;
        ChunkPtr chunk;
        size_t Frames(int channels) const { return samples.size() / static_cast<size_t>(channels); }
    };
    // A long clip opened for the music stream.
    struct Stream {
        MusicPtr music;
        double length = 0; // seconds
    };
    struct Voice {
        bool waiting = false;  // asked for before its clip or the device was ready
        bool stream = false;   // plays (or will) on the music stream
        bool handOver = false; // streamed, its pitch changed: goes on from the clip read whole
        double askedAt = 0;    // mixer clock when it was asked for
        float volume = 1;      // kept for a waiting voice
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
    // What the loader is asked to do with a clip: read it whole, or open it for the stream.
    struct Job {
        std::string path;
        bool stream = false;
        auto operator<=>(const Job&) const = default;
    };
    // A clip as read by either thread: the sound (or stream), or null and the fault to say.
    struct Loaded {
        Job job;
        std::unique_ptr<Sound> sound;
        std::unique_ptr<Stream> stream;
        std::string fault;
    };
    enum Fade : int { kFadeNone, kFadeAsked, kFaded };

    void Work();
    std::string OpenDevice(std::vector<std::string>& notes);
    const MixerFunctions& Mix() const { return library_->Functions(); }
    Loaded Read(const Job& job) const;
    void Adopt(Loaded loaded);
    void Ask(const Job& job);
    void Want(const Voice& v);
    bool ShortClip(const std::string& path) const;
    bool StreamTaken() const;
    const Sound* Base(const std::string& path);
    const Sound* Pitched(const std::string& path, float pitch, bool loop);
    ChunkPtr Wrap(std::span<const int16_t> samples) const;
    int FreeChannel();
    void Sweep();
    void StartWaiting();
    void HandOver();
    bool Start(int id, Voice& v);
    bool StartStream(Voice& v);
    bool GoOn(Voice& v, double at, float newPitch, int channel);
    void StopStream(const Voice& v);
    bool Sounding(int id, const Voice& v) const;
    bool Audible() const;
    double Clock() const;
    void Say(const std::string& line) const;
    void FadeOut();
    static void PostMix(void* self, uint8_t* stream, int len);

    std::filesystem::path assets_;
    LogLine log_;
    std::string libraryName_;

    // Written by the loader before the device is seen open or failed, read only after.
    std::unique_ptr<MixerLibrary> library_;

    // Shared with the loader thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_; // the loader has work, or should end
    std::condition_variable done_; // the loader has finished something
    Device shared_ = Device::Opening;
    std::vector<std::string> notes_; // lines the loader wants said
    std::deque<Job> queue_;          // clips to read, the one being read first
    std::vector<Loaded> finished_;
    bool load_ = false; // StartLoading was called
    bool quit_ = false;
    std::atomic<bool> stopping_{false}; // a clip half read is abandoned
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

    std::map<std::string, std::unique_ptr<Sound>> base_;     // null: the file failed (said once)
    std::map<std::string, std::unique_ptr<Stream>> streams_; // null: the file failed
    std::set<Job> loading_;                                  // handed to the loader, not back yet
    std::map<std::tuple<std::string, int, bool>, std::unique_ptr<Sound>> pitched_;
    std::unordered_map<int, Voice> voices_;
    std::vector<int> channelVoice_; // the voice each channel was last given
    int nextVoice_ = 1;
};

} // namespace frontend
