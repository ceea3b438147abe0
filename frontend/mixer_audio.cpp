#include "mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace frontend {

namespace {

constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256; // past this many sounds at once, new ones are dropped

int PitchKey(float pitch) {
    return static_cast<int>(std::lround(std::clamp(pitch, engine::kMinPitch, engine::kMaxPitch) * 1000));
}

int MixVolume(float volume) {
    float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

} // namespace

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

void MixerAudio::ChunkFree::operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }

MixerAudio::MixerAudio(std::filesystem::path assets, LogLine log) : assets_(std::move(assets)), log_(std::move(log)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Say(std::string("no audio device (") + SDL_GetError() + "); the game runs without sound");
        return;
    }
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
        Say(std::string("no audio device (") + Mix_GetError() + "); the game runs without sound");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    Uint16 format = 0;
    Mix_QuerySpec(&rate_, &format, &channels_);
    canPitch_ = format == AUDIO_S16SYS && channels_ > 0;
    if (!canPitch_) Say("the audio device does not take 16-bit samples; sounds play at their own pitch");
    channelVoice_.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    voices_.clear();
    pitched_.clear();
    base_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    return ChunkPtr(Mix_QuickLoad_RAW(bytes, static_cast<Uint32>(samples.size() * sizeof(int16_t))));
}

const MixerAudio::Sound* MixerAudio::Base(const std::string& path) {
    if (auto it = base_.find(path); it != base_.end()) return it->second.get();
    std::filesystem::path full = assets_ / path;
    std::string name = "sound file \"" + full.string() + "\"";
    std::unique_ptr<Sound> sound;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        Say(name + ": missing; it stays silent");
    } else if (Mix_Chunk* loaded = Mix_LoadWAV(full.string().c_str())) {
        ChunkPtr own(loaded);
        if (loaded->alen < sizeof(int16_t) * static_cast<size_t>(channels_)) {
            Say(name + ": holds no sound");
        } else {
            sound = std::make_unique<Sound>();
            if (canPitch_) {
                // Kept as samples, so pitched copies can be made from them.
                sound->samples.resize(loaded->alen / sizeof(int16_t));
                std::memcpy(sound->samples.data(), loaded->abuf, sound->samples.size() * sizeof(int16_t));
                sound->chunk = Wrap(sound->samples);
            } else {
                sound->chunk = std::move(own);
            }
        }
    } else {
        Say(name + ": cannot be read (" + Mix_GetError() + "); it stays silent");
    }
    const Sound* result = sound.get();
    base_[path] = std::move(sound);
    return result;
}

const MixerAudio::Sound* MixerAudio::Pitched(const std::string& path, float pitch, bool loop) {
    const Sound* base = Base(path);
    int key = PitchKey(pitch);
    if (!base || key == 1000 || !canPitch_) return base;
    auto id = std::make_tuple(path, key, loop);
    if (auto it = pitched_.find(id); it != pitched_.end()) return it->second.get();
    auto sound = std::make_unique<Sound>();
    sound->samples = ResampleForPitch(base->samples, channels_, key / 1000.0, loop);
    sound->chunk = Wrap(sound->samples);
    return (pitched_[id] = std::move(sound)).get();
}

bool MixerAudio::Sounding(int id, const Voice& v) const {
    return v.channel >= 0 && static_cast<size_t>(v.channel) < channelVoice_.size() &&
           channelVoice_[static_cast<size_t>(v.channel)] == id && Mix_Playing(v.channel) != 0;
}

void MixerAudio::Sweep() {
    std::erase_if(voices_, [&](const auto& entry) { return !Sounding(entry.first, entry.second); });
}

int MixerAudio::FreeChannel() {
    for (size_t c = 0; c < channelVoice_.size(); ++c)
        if (Mix_Playing(static_cast<int>(c)) == 0) return static_cast<int>(c);
    int have = static_cast<int>(channelVoice_.size());
    if (have >= kMostChannels) return -1;
    int now = Mix_AllocateChannels(std::min(have * 2, kMostChannels));
    channelVoice_.resize(static_cast<size_t>(now), 0);
    return now > have ? have : -1;
}

int MixerAudio::Play(const engine::AudioClip& clip, float volume, float pitch, bool loop) {
    if (!open_ || clip.Empty()) return 0;
    Sweep();
    const Sound* sound = Pitched(clip.path, pitch, loop);
    const Sound* base = Base(clip.path);
    if (!sound || !sound->chunk) return 0;
    int channel = FreeChannel();
    if (channel < 0) {
        if (!saidBusy_) Say("every mixer channel is busy; sounds are dropped until one is free");
        saidBusy_ = true;
        return 0;
    }
    Mix_Volume(channel, MixVolume(volume));
    if (Mix_PlayChannel(channel, sound->chunk.get(), loop ? -1 : 0) < 0) {
        Say("\"" + clip.path + "\" cannot be played (" + Mix_GetError() + ")");
        return 0;
    }
    if (paused_) Mix_Pause(channel);
    int id = nextVoice_++;
    Voice& v = voices_[id];
    v.channel = channel;
    v.path = clip.path;
    v.loop = loop;
    v.pitch = canPitch_ ? static_cast<float>(PitchKey(pitch)) / 1000.0f : 1.0f;
    v.startClock = Clock();
    v.length = canPitch_ ? static_cast<double>(base->Frames(channels_)) / rate_ : 0.0;
    channelVoice_[static_cast<size_t>(channel)] = id;
    return id;
}

void MixerAudio::Stop(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (Sounding(voice, it->second)) Mix_HaltChannel(it->second.channel);
    voices_.erase(it);
}

void MixerAudio::SetVolume(int voice, float volume) {
    auto it = voices_.find(voice);
    if (it != voices_.end() && Sounding(voice, it->second)) Mix_Volume(it->second.channel, MixVolume(volume));
}

void MixerAudio::SetPitch(int voice, float pitch) {
    auto it = voices_.find(voice);
    if (!canPitch_ || it == voices_.end() || !Sounding(voice, it->second)) return;
    Voice& v = it->second;
    int key = PitchKey(pitch);
    float newPitch = static_cast<float>(key) / 1000.0f;
    if (key == PitchKey(v.pitch) || v.length <= 0) return;
    const Sound* sound = Pitched(v.path, newPitch, v.loop);
    if (!sound) return;

    // Go on from where the clip has got to, at the new speed.
    double now = Clock();
    double at = v.startAt + (now - v.startClock) * v.pitch;
    if (v.loop)
        at = std::fmod(at, v.length);
    else if (at >= v.length)
        return; // it is ending anyway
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
    if (!chunk) return;
    Mix_HaltChannel(v.channel); // before the old chunk goes
    v.rest = std::move(rest);
    v.restChunk = std::move(chunk);
    if (Mix_PlayChannel(v.channel, v.restChunk.get(), v.loop ? -1 : 0) < 0) {
        voices_.erase(it);
        return;
    }
    if (paused_) Mix_Pause(v.channel);
    v.pitch = newPitch;
    v.startAt = at;
    v.startClock = now;
}

void MixerAudio::SetPaused(bool paused) {
    if (!open_ || paused == paused_) return;
    uint64_t now = SDL_GetTicks64();
    if (paused) {
        Mix_Pause(-1);
        pauseStartedMs_ = now;
    } else {
        Mix_Resume(-1);
        pausedMs_ += now - pauseStartedMs_;
    }
    paused_ = paused;
}

int MixerAudio::ChannelOf(int voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && Sounding(voice, it->second) ? it->second.channel : -1;
}

} // namespace frontend
