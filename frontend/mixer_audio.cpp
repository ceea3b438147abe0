#include "mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace frontend {

namespace {

constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256; // past this many sounds at once, new ones are dropped
// Frames per device period (11.6 ms at 44.1 kHz). A tap is heard about a period later, and
// closing the device waits out the period under way and two more while SDL lets the device
// drain, so a short period both answers sooner and closes sooner.
constexpr int kDeviceFrames = 512;
// How long the close waits for the fade-out to be mixed before closing anyway.
constexpr auto kLongestFade = std::chrono::milliseconds(100);
constexpr int kPlainPitch = 1000; // PitchKey(1)

// What OpenStoppableFile reads through: the file itself and the flag that ends reading.
struct StoppableFile {
    SDL_RWops* file;
    const std::atomic<bool>* stop;

    static StoppableFile& Of(SDL_RWops* rw) { return *static_cast<StoppableFile*>(rw->hidden.unknown.data1); }
    static Sint64 Size(SDL_RWops* rw) { return SDL_RWsize(Of(rw).file); }
    static Sint64 Seek(SDL_RWops* rw, Sint64 offset, int whence) { return SDL_RWseek(Of(rw).file, offset, whence); }
    static size_t Read(SDL_RWops* rw, void* to, size_t size, size_t n) {
        StoppableFile& f = Of(rw);
        if (f.stop->load(std::memory_order_relaxed)) {
            SDL_SetError("the sound is closing");
            return 0;
        }
        return SDL_RWread(f.file, to, size, n);
    }
    static size_t Write(SDL_RWops*, const void*, size_t, size_t) { return 0; }
    static int Close(SDL_RWops* rw) {
        StoppableFile* f = &Of(rw);
        int result = SDL_RWclose(f->file);
        delete f;
        SDL_FreeRW(rw);
        return result;
    }
};

int PitchKey(float pitch) {
    return static_cast<int>(std::lround(std::clamp(pitch, engine::kMinPitch, engine::kMaxPitch) * 1000));
}

float KeyedPitch(float pitch) { return static_cast<float>(PitchKey(pitch)) / 1000.0f; }

int MixVolume(float volume) {
    float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

} // namespace

SDL_RWops* OpenStoppableFile(const std::string& path, const std::atomic<bool>& stop) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return nullptr;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_RWclose(file);
        return nullptr;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = &StoppableFile::Size;
    rw->seek = &StoppableFile::Seek;
    rw->read = &StoppableFile::Read;
    rw->write = &StoppableFile::Write;
    rw->close = &StoppableFile::Close;
    rw->hidden.unknown.data1 = new StoppableFile{file, &stop};
    return rw;
}

std::vector<int16_t> ResampleForPitch(std::span<const int16_t> samples, int channels, double pitch, bool wrap) {
    size_t ch = channels > 0 ? static_cast<size_t>(channels) : 1;
    size_t frames = samples.size() / ch;
    if (frames == 0 || !(pitch > 0) || !std::isfinite(pitch)) return {samples.begin(), samples.end()};
    size_t outFrames = std::max<size_t>(1, static_cast<size_t>(std::lround(static_cast<double>(frames) / pitch)));
    // A loop must come out a whole number of frames long, so its step is fitted to that.
    double step = wrap ? static_cast<double>(frames) / static_cast<double>(outFrames) : pitch;
    std::vector<int16_t> out(outFrames * ch);
    for (size_t i = 0; i < outFrames; ++i) {
        double pos = static_cast<double>(i) * step;
        size_t a = std::min(static_cast<size_t>(pos), frames - 1);
        double f = std::clamp(pos - static_cast<double>(a), 0.0, 1.0);
        size_t b = a + 1 < frames ? a + 1 : (wrap ? 0 : frames - 1);
        for (size_t c = 0; c < ch; ++c) {
            double v = samples[a * ch + c] * (1 - f) + samples[b * ch + c] * f;
            out[i * ch + c] = static_cast<int16_t>(std::lround(v));
        }
    }
    return out;
}

void FadeToSilence(std::span<int16_t> samples, int channels) {
    size_t ch = channels > 0 ? static_cast<size_t>(channels) : 1;
    size_t frames = samples.size() / ch;
    for (size_t i = 0; i < frames; ++i) {
        // A single frame is the last one: silent.
        double gain = frames > 1 ? 1.0 - static_cast<double>(i) / static_cast<double>(frames - 1) : 0.0;
        for (size_t c = 0; c < ch; ++c) {
            int16_t& s = samples[i * ch + c];
            s = static_cast<int16_t>(std::lround(s * gain));
        }
    }
}

MixerAudio::MixerAudio(std::filesystem::path assets, LogLine log, std::string library)
    : assets_(std::move(assets)), log_(std::move(log)), libraryName_(std::move(library)) {}

MixerAudio::~MixerAudio() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    stopping_.store(true);
    wake_.notify_all();
    if (loader_.joinable()) loader_.join(); // it stops between two jobs; a clip half read is given up
    if (shared_ == Device::Open) {
        const MixerFunctions& mix = Mix();
        FadeOut();
        mix.HaltChannel(-1); // before the fade's silence stops: nothing sounds after it
        mix.HaltMusic();
        mix.SetPostMix(nullptr, nullptr);
        voices_.clear();
        pitched_.clear();
        base_.clear();
        streams_.clear();
        finished_.clear();
        mix.CloseAudio();
    }
    finished_.clear();
    if (inited_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (library_) Mix().Quit();
    library_.reset();
}

std::string MixerAudio::OpenDevice(std::vector<std::string>& notes) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return std::string("no audio device (") + SDL_GetError() + "); the game runs without sound";
    inited_ = true;
    const MixerFunctions& mix = Mix();
    if (mix.OpenAudioDevice(44100, AUDIO_S16SYS, 2, kDeviceFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0)
        return std::string("no audio device (") + SDL_GetError() + "); the game runs without sound";
    Uint16 format = 0;
    mix.QuerySpec(&rate_, &format, &channels_);
    canPitch_ = format == AUDIO_S16SYS && channels_ > 0;
    if (!canPitch_) notes.push_back("the audio device does not take 16-bit samples; sounds play at their own pitch");
    mix.SetPostMix(&MixerAudio::PostMix, this);
    return {};
}

void MixerAudio::Work() {
    // SDL keeps per-thread data (its error message) for a thread it did not start until
    // that thread says it is done with it.
    struct ThreadData {
        ~ThreadData() { SDL_TLSCleanup(); }
    } threadData;
    {
        // Nothing is loaded until the game asks for it (after its first frame): the library
        // and the device would only compete with that frame for the processor.
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || load_; });
        if (quit_) return;
    }
    // The library and the device's format are written here before the game thread sees
    // the device open.
    std::vector<std::string> notes;
    std::string failure;
    auto library = std::make_unique<MixerLibrary>(libraryName_);
    bool closing = false;
    if (!library->Loaded()) {
        failure = "the sound library \"" + libraryName_ + "\" cannot be loaded (" + library->Fault() +
                  "); the game runs without sound";
    } else {
        library_ = std::move(library);
        std::lock_guard lock(mutex_);
        closing = quit_;
    }
    // A device opened only to be closed again costs its close for nothing.
    if (failure.empty() && !closing) failure = OpenDevice(notes);
    {
        std::lock_guard lock(mutex_);
        if (!failure.empty()) notes.insert(notes.begin(), failure);
        notes_ = std::move(notes);
        shared_ = failure.empty() && !closing ? Device::Open : Device::Failed;
    }
    done_.notify_all();
    if (shared_ != Device::Open) return;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
            if (quit_) return;
            job = queue_.front();
        }
        Loaded loaded = Read(job);
        {
            std::lock_guard lock(mutex_);
            queue_.pop_front();
            finished_.push_back(std::move(loaded));
        }
        done_.notify_all();
    }
}

void MixerAudio::StartLoading() {
    {
        std::lock_guard lock(mutex_);
        if (load_) return;
        load_ = true;
    }
    // The loader starts only now: a thread made on the way to the first frame waits for the
    // other start-up threads' hold on the process's memory map.
    if (!loader_.joinable()) loader_ = std::thread([this] { Work(); });
    wake_.notify_all();
}

bool MixerAudio::Ready() {
    StartLoading();
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return shared_ != Device::Opening; });
    }
    Update();
    return open_;
}

void MixerAudio::WaitForLoads() {
    StartLoading();
    // What has been taken in may ask for more (a voice handed over from the stream).
    do {
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return shared_ == Device::Failed || (shared_ == Device::Open && queue_.empty()); });
        }
        Update();
    } while (device_ == Device::Open && !loading_.empty());
}

void MixerAudio::Update(bool startLoading) {
    if (startLoading) StartLoading();
    std::vector<std::string> notes;
    std::vector<Loaded> finished;
    Device device = Device::Opening;
    {
        std::lock_guard lock(mutex_);
        device = shared_;
        notes.swap(notes_);
        finished.swap(finished_);
    }
    if (device_ == Device::Opening && device != Device::Opening) {
        device_ = device;
        open_ = device == Device::Open;
        if (open_) channelVoice_.assign(static_cast<size_t>(Mix().AllocateChannels(kFirstChannels)), 0);
        if (!open_) loading_.clear();
    }
    for (const std::string& line : notes) Say(line);
    for (Loaded& loaded : finished) Adopt(std::move(loaded));
    StartWaiting();
    HandOver();
}

void MixerAudio::Say(const std::string& line) const {
    if (log_)
        log_(line);
    else
        std::fprintf(stderr, "brimlow: %s\n", line.c_str());
}

double MixerAudio::Clock() const {
    uint64_t now = SDL_GetTicks64();
    uint64_t held = pausedMs_ + (paused_ ? now - pauseStartedMs_ : 0);
    return static_cast<double>(now - held) / 1000.0;
}

MixerAudio::ChunkPtr MixerAudio::Wrap(std::span<const int16_t> samples) const {
    // The chunk only points at the samples; they stay with the cache or the voice.
    auto* bytes = reinterpret_cast<Uint8*>(const_cast<int16_t*>(samples.data()));
    const MixerFunctions& mix = Mix();
    return ChunkPtr(mix.QuickLoad_RAW(bytes, static_cast<Uint32>(samples.size() * sizeof(int16_t))),
                    ChunkFree{mix.FreeChunk});
}

MixerAudio::Loaded MixerAudio::Read(const Job& job) const {
    Loaded out{job, nullptr, nullptr, {}};
    std::filesystem::path full = assets_ / job.path;
    std::string name = "sound file \"" + full.string() + "\"";
    const MixerFunctions& mix = Mix();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        out.fault = name + ": missing; it stays silent";
    } else if (job.stream) {
        // Opened only: the stream decodes it as it plays.
        if (MusicPtr music{mix.LoadMUS(full.string().c_str()), MusicFree{mix.FreeMusic}}) {
            double length = mix.MusicDuration(music.get());
            if (!(length > 0))
                out.fault = name + ": holds no sound";
            else
                out.stream = std::make_unique<Stream>(Stream{std::move(music), length});
        } else {
            out.fault = name + ": cannot be read (" + SDL_GetError() + "); it stays silent";
        }
    } else if (Mix_Chunk* loaded = [&]() -> Mix_Chunk* {
                   SDL_RWops* rw = OpenStoppableFile(full.string(), stopping_);
                   return rw ? mix.LoadWAV_RW(rw, 1) : nullptr;
               }()) {
        ChunkPtr own(loaded, ChunkFree{mix.FreeChunk});
        if (loaded->alen < sizeof(int16_t) * static_cast<size_t>(channels_)) {
            out.fault = name + ": holds no sound";
        } else {
            out.sound = std::make_unique<Sound>();
            if (canPitch_) {
                // Kept as samples, so pitched copies can be made from them.
                out.sound->samples.resize(loaded->alen / sizeof(int16_t));
                std::memcpy(out.sound->samples.data(), loaded->abuf, out.sound->samples.size() * sizeof(int16_t));
                out.sound->chunk = Wrap(out.sound->samples);
            } else {
                out.sound->chunk = std::move(own);
            }
        }
    } else {
        out.fault = name + ": cannot be read (" + SDL_GetError() + "); it stays silent";
    }
    return out;
}

void MixerAudio::Adopt(Loaded loaded) {
    loading_.erase(loaded.job);
    const std::string& path = loaded.job.path;
    if (!loaded.fault.empty()) {
        Say(loaded.fault);
        // A file that fails one way is not tried the other: it was said once, and stays silent.
        base_.try_emplace(path);
        streams_.try_emplace(path);
        return;
    }
    if (loaded.job.stream)
        streams_[path] = std::move(loaded.stream);
    else
        base_[path] = std::move(loaded.sound);
}

bool MixerAudio::ShortClip(const std::string& path) const {
    // A file whose size cannot be had is read on the spot, which says what is wrong with it.
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(assets_ / path, ec);
    return ec || size <= kLoadOnTheSpotBytes;
}

void MixerAudio::Ask(const Job& job) {
    if (!loading_.insert(job).second) return;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    wake_.notify_one();
}

void MixerAudio::Want(const Voice& v) {
    if (v.stream) {
        if (!streams_.contains(v.path)) Ask({v.path, true});
    } else if (!base_.contains(v.path)) {
        Ask({v.path, false});
    }
}

bool MixerAudio::StreamTaken() const {
    return std::any_of(voices_.begin(), voices_.end(), [](const auto& entry) { return entry.second.stream; });
}

const MixerAudio::Sound* MixerAudio::Base(const std::string& path) {
    if (auto it = base_.find(path); it != base_.end()) return it->second.get();
    Adopt(Read({path, false}));
    return base_[path].get();
}

const MixerAudio::Sound* MixerAudio::Pitched(const std::string& path, float pitch, bool loop) {
    const Sound* base = Base(path);
    int key = PitchKey(pitch);
    if (!base || key == kPlainPitch || !canPitch_) return base;
    auto id = std::make_tuple(path, key, loop);
    if (auto it = pitched_.find(id); it != pitched_.end()) return it->second.get();
    auto sound = std::make_unique<Sound>();
    sound->samples = ResampleForPitch(base->samples, channels_, key / 1000.0, loop);
    sound->chunk = Wrap(sound->samples);
    return (pitched_[id] = std::move(sound)).get();
}

bool MixerAudio::Sounding(int id, const Voice& v) const {
    if (v.waiting) return false;
    // Only one voice holds the stream, and a stopped one lets go of it at once.
    if (v.stream) return Mix().PlayingMusic() != 0;
    return v.channel >= 0 && static_cast<size_t>(v.channel) < channelVoice_.size() &&
           channelVoice_[static_cast<size_t>(v.channel)] == id && Mix().Playing(v.channel) != 0;
}

void MixerAudio::Sweep() {
    std::erase_if(voices_,
                  [&](const auto& entry) { return !entry.second.waiting && !Sounding(entry.first, entry.second); });
}

int MixerAudio::FreeChannel() {
    for (size_t c = 0; c < channelVoice_.size(); ++c)
        if (Mix().Playing(static_cast<int>(c)) == 0) return static_cast<int>(c);
    int have = static_cast<int>(channelVoice_.size());
    if (have >= kMostChannels) return -1;
    int now = Mix().AllocateChannels(std::min(have * 2, kMostChannels));
    channelVoice_.resize(static_cast<size_t>(now), 0);
    return now > have ? have : -1;
}

bool MixerAudio::Start(int id, Voice& v) {
    if (!canPitch_) v.pitch = 1;
    const Sound* sound = Pitched(v.path, v.pitch, v.loop);
    const Sound* base = Base(v.path);
    if (!sound || !sound->chunk) return false;
    int channel = FreeChannel();
    if (channel < 0) {
        if (!saidBusy_) Say("every mixer channel is busy; sounds are dropped until one is free");
        saidBusy_ = true;
        return false;
    }
    const MixerFunctions& mix = Mix();
    mix.Volume(channel, MixVolume(v.volume));
    if (mix.PlayChannel(channel, sound->chunk.get(), v.loop ? -1 : 0) < 0) {
        Say("\"" + v.path + "\" cannot be played (" + SDL_GetError() + ")");
        return false;
    }
    if (paused_) mix.Pause(channel);
    v.waiting = false;
    v.channel = channel;
    v.startClock = Clock();
    v.startAt = 0;
    v.length = canPitch_ ? static_cast<double>(base->Frames(channels_)) / rate_ : 0.0;
    channelVoice_[static_cast<size_t>(channel)] = id;
    return true;
}

bool MixerAudio::StartStream(Voice& v) {
    const Stream& stream = *streams_.at(v.path);
    const MixerFunctions& mix = Mix();
    mix.VolumeMusic(MixVolume(v.volume));
    if (mix.PlayMusic(stream.music.get(), v.loop ? -1 : 0) < 0) {
        Say("\"" + v.path + "\" cannot be played (" + SDL_GetError() + ")");
        return false;
    }
    if (paused_) mix.PauseMusic();
    v.waiting = false;
    v.channel = -1;
    v.startClock = Clock();
    v.startAt = 0;
    v.length = stream.length;
    return true;
}

void MixerAudio::StartWaiting() {
    double now = Clock();
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (!v.waiting) {
            ++it;
            continue;
        }
        bool late = !v.loop && now - v.askedAt > kLatestStart;
        if (device_ == Device::Failed || late) {
            it = voices_.erase(it);
            continue;
        }
        if (device_ == Device::Opening) {
            ++it;
            continue;
        }
        bool started = false;
        if (v.stream) {
            auto known = streams_.find(v.path);
            // Starting the stream while the last one fades out would wait for that fade.
            if (known == streams_.end() || Mix().PlayingMusic() != 0) {
                ++it; // the loader has not got to it yet, or the stream is not free yet
                continue;
            }
            started = known->second && StartStream(v);
        } else {
            auto known = base_.find(v.path);
            if (known == base_.end()) {
                ++it;
                continue;
            }
            started = known->second && Start(it->first, v);
        }
        if (!started)
            it = voices_.erase(it);
        else
            ++it;
    }
}

void MixerAudio::HandOver() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        auto whole = base_.find(v.path);
        if (!v.handOver || whole == base_.end()) {
            ++it;
            continue;
        }
        v.handOver = false;
        if (!whole->second || !Sounding(it->first, v)) {
            ++it; // it goes on at its own pitch, or has ended meanwhile
            continue;
        }
        double at = v.startAt + (Clock() - v.startClock);
        if (v.loop) at = std::fmod(at, v.length);
        int channel = at < v.length ? FreeChannel() : -1;
        if (channel < 0) {
            ++it; // ending anyway, or no channel to go on in: it stays on the stream
            continue;
        }
        // The pitch it was given meanwhile is the one it goes on at.
        float pitch = v.pitch;
        v.stream = false;
        v.length = static_cast<double>(whole->second->Frames(channels_)) / rate_;
        Mix().HaltMusic(); // the same sound goes on in the channel from here
        if (!GoOn(v, at, pitch, channel)) {
            it = voices_.erase(it);
            continue;
        }
        channelVoice_[static_cast<size_t>(channel)] = it->first;
        ++it;
    }
}

int MixerAudio::Play(const engine::AudioClip& clip, float volume, float pitch, bool loop) {
    Update();
    if (device_ == Device::Failed || clip.Empty()) return 0;
    auto known = base_.find(clip.path);
    if (known != base_.end() && !known->second) return 0; // it failed before and was said then
    bool whole = device_ == Device::Open && known != base_.end();
    bool longClip = !whole && !ShortClip(clip.path);
    if (!whole && device_ == Device::Open && !longClip) {
        if (!Base(clip.path)) return 0;
        whole = true;
    }
    if (device_ == Device::Open) Sweep(); // a stream that has ended is free again
    int id = nextVoice_++;
    Voice& v = voices_[id];
    v.path = clip.path;
    v.loop = loop;
    v.volume = volume;
    v.pitch = KeyedPitch(pitch);
    v.askedAt = Clock();
    if (!whole) {
        // A long clip not read whole streams, at its own pitch and when the stream is free.
        v.stream = longClip && PitchKey(v.pitch) == kPlainPitch && !StreamTaken();
        v.waiting = true;
        Want(v);
        StartWaiting(); // a stream opened before starts now
        return id;
    }
    if (!Start(id, v)) {
        voices_.erase(id);
        return 0;
    }
    return id;
}

void MixerAudio::StopStream(const Voice& v) {
    const MixerFunctions& mix = Mix();
    // A stream heard fades out; a held or silent one has nothing to click.
    if (paused_ || MixVolume(v.volume) == 0)
        mix.HaltMusic();
    else
        mix.FadeOutMusic(kStreamFadeMs);
}

void MixerAudio::Stop(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (Sounding(voice, it->second)) {
        if (it->second.stream)
            StopStream(it->second);
        else
            Mix().HaltChannel(it->second.channel);
    }
    voices_.erase(it);
}

void MixerAudio::SetVolume(int voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    if (!Sounding(voice, it->second)) return;
    if (it->second.stream)
        Mix().VolumeMusic(MixVolume(volume));
    else
        Mix().Volume(it->second.channel, MixVolume(volume));
}

bool MixerAudio::GoOn(Voice& v, double at, float newPitch, int channel) {
    // Go on from `at` in the clip (seconds at pitch 1), at the new speed.
    const Sound* sound = Pitched(v.path, newPitch, v.loop);
    if (!sound) return false;
    size_t frames = sound->Frames(channels_);
    size_t from = std::min(static_cast<size_t>(at * rate_ / newPitch), frames - 1) * static_cast<size_t>(channels_);
    std::vector<int16_t> rest;
    ChunkPtr chunk;
    if (v.loop) {
        // The loop turned to start here, so every later round is the same circle.
        rest.reserve(sound->samples.size());
        rest.insert(rest.end(), sound->samples.begin() + static_cast<std::ptrdiff_t>(from), sound->samples.end());
        rest.insert(rest.end(), sound->samples.begin(), sound->samples.begin() + static_cast<std::ptrdiff_t>(from));
        chunk = Wrap(rest);
    } else {
        chunk = Wrap(std::span<const int16_t>(sound->samples).subspan(from));
    }
    if (!chunk) return false;
    const MixerFunctions& mix = Mix();
    mix.HaltChannel(channel); // before the old chunk goes
    v.rest = std::move(rest);
    v.restChunk = std::move(chunk);
    mix.Volume(channel, MixVolume(v.volume));
    if (mix.PlayChannel(channel, v.restChunk.get(), v.loop ? -1 : 0) < 0) return false;
    if (paused_) mix.Pause(channel);
    v.channel = channel;
    v.pitch = newPitch;
    v.startAt = at;
    v.startClock = Clock();
    return true;
}

void MixerAudio::SetPitch(int voice, float pitch) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    if (v.waiting) {
        v.pitch = KeyedPitch(pitch); // it starts at the pitch it has by then
        if (v.stream && PitchKey(v.pitch) != kPlainPitch && canPitch_) {
            // The stream plays at one speed: this one is read whole instead.
            v.stream = false;
            Want(v);
        }
        return;
    }
    // A voice that is not waiting was started on an open device, whose format is known.
    if (!canPitch_ || !Sounding(voice, v)) return;
    int key = PitchKey(pitch);
    float newPitch = static_cast<float>(key) / 1000.0f;
    if (v.stream) {
        // The stream plays at one speed: it goes on as it is until the clip is read whole,
        // then from there at the pitch asked for last.
        v.pitch = newPitch;
        v.handOver = key != kPlainPitch;
        if (v.handOver && !base_.contains(v.path)) Ask({v.path, false});
        HandOver();
        return;
    }
    if (key == PitchKey(v.pitch) || v.length <= 0) return;
    double at = v.startAt + (Clock() - v.startClock) * v.pitch;
    if (v.loop)
        at = std::fmod(at, v.length);
    else if (at >= v.length)
        return; // it is ending anyway
    if (!GoOn(v, at, newPitch, v.channel)) voices_.erase(it);
}

void MixerAudio::SetPaused(bool paused) {
    // While the device opens the pause is kept, and what starts later starts held.
    if (device_ == Device::Failed || paused == paused_) return;
    uint64_t now = SDL_GetTicks64();
    if (paused) {
        if (open_) Mix().Pause(-1);
        if (open_) Mix().PauseMusic();
        pauseStartedMs_ = now;
    } else {
        if (open_) Mix().Resume(-1);
        if (open_) Mix().ResumeMusic();
        pausedMs_ += now - pauseStartedMs_;
    }
    paused_ = paused;
}

int MixerAudio::ChannelOf(int voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && !it->second.stream && Sounding(voice, it->second) ? it->second.channel : -1;
}

bool MixerAudio::Streams(int voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.stream && Sounding(voice, it->second);
}

size_t MixerAudio::HeldBytes() const {
    size_t bytes = 0;
    auto add = [&](const auto& cache) {
        for (const auto& entry : cache)
            if (entry.second) bytes += entry.second->samples.size() * sizeof(int16_t);
    };
    add(base_);
    add(pitched_);
    return bytes;
}

bool MixerAudio::Audible() const {
    if (paused_) return false; // held voices are silent
    const MixerFunctions& mix = Mix();
    for (size_t c = 0; c < channelVoice_.size(); ++c) {
        int channel = static_cast<int>(c);
        if (mix.Playing(channel) != 0 && mix.Volume(channel, -1) > 0) return true;
    }
    return mix.PlayingMusic() != 0 && mix.VolumeMusic(-1) > 0;
}

void MixerAudio::FadeOut() {
    // Sound cut off mid-wave clicks. Only sound being heard can: held voices are silent.
    if (!canPitch_ || !Audible()) return;
    std::unique_lock lock(fadeMutex_);
    fade_.store(kFadeAsked);
    faded_.wait_for(lock, kLongestFade, [&] { return fade_.load() == kFaded; });
}

void MixerAudio::PostMix(void* self, uint8_t* stream, int len) {
    // On the mixer's thread, after every voice is mixed: the last period fades out, the
    // ones after it are silent until the device closes.
    auto* audio = static_cast<MixerAudio*>(self);
    int state = audio->fade_.load(std::memory_order_acquire);
    if (state == kFadeNone || len <= 0) return;
    std::span<int16_t> samples(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t));
    if (state == kFaded) {
        std::fill(samples.begin(), samples.end(), int16_t{0});
        return;
    }
    FadeToSilence(samples, audio->channels_);
    {
        std::lock_guard lock(audio->fadeMutex_);
        audio->fade_.store(kFaded);
    }
    audio->faded_.notify_all();
}

} // namespace frontend
