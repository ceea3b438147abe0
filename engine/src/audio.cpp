/*
 * Tracks what a source is playing by the world's audio clock and hands the sound to a backend when
 * there is one. Each started clip becomes a voice with an end time, a backend id (0 for none) and
 * its current pitch. Nothing ticks the voices: ended ones are dropped when the source is next
 * queried or retuned.
 */
#include "engine/audio.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

namespace {

// Absorbs rounding in summed frame times, so a 0.5 s clip ends after 30 frames of 1/60 s.
constexpr double kTimeEpsilon = 1e-7;
// An infinite end is never reached, so a looping voice stays until it is stopped or replaced.
constexpr double kForever = std::numeric_limits<double>::infinity();

// std::clamp lets NaN through, so it is caught first.
float CleanVolume(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
float CleanPitch(float p) { return std::isnan(p) ? 1.0f : std::clamp(p, kMinPitch, kMaxPitch); }

// A clip without a usable length counts as 0 s: unless looped, it has ended by the next check.
double ClipSeconds(const AudioClip& c) { return std::isfinite(c.seconds) && c.seconds > 0 ? c.seconds : 0.0; }

} // namespace

double AudioSource::Now() const { return GetWorld().AudioTime(); }

// Const because the queries call it. It drops only the records and tells the backend nothing.
void AudioSource::Forget() const {
    double now = Now();
    std::erase_if(oneShots_, [&](const Voice& v) { return now + kTimeEpsilon >= v.end; });
    if (main_ && now + kTimeEpsilon >= main_->end) main_.reset();
}

void AudioSource::Warn(const std::string& what) {
    if (warned_) return;
    warned_ = true;
    GetWorld().Log().Warn("AudioSource on \"" + Object().Path() + "\": " + what);
}

bool AudioSource::MayPlay(const char* what) {
    if (ActiveAndEnabled()) return true;
    Warn(std::string(what) + " on a disabled or inactive source plays nothing");
    return false;
}

// A 3 s clip at pitch 2 started at 10 ends at 11.5. The end is kept without a backend too, so
// IsPlaying still works.
AudioSource::Voice AudioSource::Start(const AudioClip& c, bool looping) {
    float p = CleanPitch(pitch);
    float v = CleanVolume(volume);
    AudioBackend* backend = GetWorld().AudioBackendOrNull();
    int id = backend ? backend->Play(c, v, p, looping) : 0;
    return Voice{looping ? kForever : Now() + ClipSeconds(c) / p, id, p};
}

void AudioSource::Play() {
    if (!MayPlay("Play")) return;
    AudioBackend* backend = GetWorld().AudioBackendOrNull();
    // The old voice goes before the clip is checked, so Play with an empty clip still silences it.
    // One-shots play on.
    if (main_ && backend && main_->backend) backend->Stop(main_->backend);
    main_.reset();
    if (clip.Empty()) {
        Warn("Play without a clip");
        return;
    }
    main_ = Start(clip, loop);
}

void AudioSource::Stop() {
    AudioBackend* backend = GetWorld().AudioBackendOrNull();
    if (backend) {
        if (main_ && main_->backend) backend->Stop(main_->backend);
        for (const Voice& v : oneShots_)
            if (v.backend) backend->Stop(v.backend);
    }
    main_.reset();
    oneShots_.clear();
}

void AudioSource::PlayOneShot(const AudioClip& c) {
    if (!MayPlay("PlayOneShot")) return;
    if (c.Empty()) {
        Warn("PlayOneShot without a clip");
        return;
    }
    // Keeps the list from growing on a source that is never queried.
    Forget();
    oneShots_.push_back(Start(c, false));
}

bool AudioSource::IsPlaying() const {
    Forget();
    return main_.has_value() || !oneShots_.empty();
}

size_t AudioSource::SoundingOneShots() const {
    Forget();
    return oneShots_.size();
}

void AudioSource::SetVolume(float v) {
    volume = CleanVolume(v);
    AudioBackend* backend = GetWorld().AudioBackendOrNull();
    if (!backend) return;
    Forget();
    if (main_ && main_->backend) backend->SetVolume(main_->backend, volume);
    for (const Voice& voice : oneShots_)
        if (voice.backend) backend->SetVolume(voice.backend, volume);
}

void AudioSource::SetPitch(float p) {
    pitch = CleanPitch(p);
    Forget();
    double now = Now();
    AudioBackend* backend = GetWorld().AudioBackendOrNull();
    // With 4 s left at pitch 1, a change to 2 puts the end 2 s from now.
    auto retune = [&](Voice& v) {
        if (v.pitch == pitch) return;
        // What is left of the clip now plays at the new speed.
        if (std::isfinite(v.end)) v.end = now + (v.end - now) * v.pitch / pitch;
        v.pitch = pitch;
        if (backend && v.backend) backend->SetPitch(v.backend, pitch);
    };
    if (main_) retune(*main_);
    for (Voice& v : oneShots_) retune(v);
}

// Before the first frame started_ is false, which leaves the first start to OnFirstFrame.
void AudioSource::OnEnabled() {
    // Coming back after being disabled: a playOnStart source starts again, as it did
    // before its first frame.
    if (started_ && playOnStart) Play();
}

void AudioSource::OnFirstFrame() {
    started_ = true;
    if (playOnStart) Play();
}

void AudioSource::OnDisabled() { Stop(); }

void RegisterAudioComponents(ComponentRegistry& registry) { registry.Add<AudioSource>("AudioSource"); }

// Ids start at 1, leaving 0 to mean no voice.
int AudioRecorder::Play(const AudioClip& clip, float volume, float pitch, bool loop) {
    requests_.push_back({Op::Play, ++lastVoice_, clip.path, volume, pitch, loop});
    return lastVoice_;
}

} // namespace engine
