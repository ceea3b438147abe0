#include "engine/audio.hpp"

#include <algorithm>
#include <limits>

#include "engine/world.hpp"

namespace engine {

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr float kMinPitch = 0.01f; // a pitch of 0 would make a clip last for ever

} // namespace

double AudioSource::Now() const { return GetWorld().Time().unscaledTime; }

void AudioSource::Forget() const {
    double now = Now();
    std::erase_if(oneShots_, [now](const Voice& v) { return v.end <= now; });
}

void AudioSource::Play() {
    AudioBackend* out = GetWorld().Audio();
    if (mainPlaying_ && out && main_.backend) out->Stop(main_.backend);
    mainPlaying_ = false;
    if (clip.Empty()) return;
    float p = std::max(pitch, kMinPitch);
    double length = loop ? kForever : clip.seconds / p;
    main_ = {Now() + length, out ? out->Play(clip, volume, p, loop) : 0};
    mainPlaying_ = true;
}

void AudioSource::Stop() {
    if (AudioBackend* out = GetWorld().Audio()) {
        if (mainPlaying_ && main_.backend) out->Stop(main_.backend);
        for (const Voice& v : oneShots_)
            if (v.backend) out->Stop(v.backend);
    }
    mainPlaying_ = false;
    oneShots_.clear();
}

void AudioSource::PlayOneShot(const AudioClip& c) {
    if (c.Empty()) return;
    Forget();
    float p = std::max(pitch, kMinPitch);
    AudioBackend* out = GetWorld().Audio();
    oneShots_.push_back({Now() + c.seconds / p, out ? out->Play(c, volume, p, false) : 0});
}

bool AudioSource::IsPlaying() const {
    Forget();
    bool mainSounding = mainPlaying_ && main_.end > Now();
    return mainSounding || !oneShots_.empty();
}

size_t AudioSource::SoundingOneShots() const {
    Forget();
    return oneShots_.size();
}

void AudioSource::SetVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    if (AudioBackend* out = GetWorld().Audio()) {
        if (mainPlaying_ && main_.backend) out->SetVolume(main_.backend, volume);
        for (const Voice& s : oneShots_)
            if (s.backend) out->SetVolume(s.backend, volume);
    }
}

void AudioSource::SetPitch(float p) {
    // What still has to sound is stretched or shrunk by the change of speed.
    float oldPitch = std::max(pitch, kMinPitch);
    pitch = p;
    float newPitch = std::max(pitch, kMinPitch);
    double now = Now();
    auto rescale = [&](Voice& v) {
        if (v.end != kForever && v.end > now) v.end = now + (v.end - now) * oldPitch / newPitch;
    };
    if (mainPlaying_) rescale(main_);
    for (Voice& v : oneShots_) rescale(v);
    if (AudioBackend* out = GetWorld().Audio()) {
        if (mainPlaying_ && main_.backend) out->SetPitch(main_.backend, newPitch);
        for (const Voice& v : oneShots_)
            if (v.backend) out->SetPitch(v.backend, newPitch);
    }
}

void AudioSource::OnFirstFrame() {
    if (playOnStart) Play();
}

void AudioSource::OnDisabled() { Stop(); }

void AudioSource::OnDestroyed() { Stop(); }

void RegisterAudioComponents(ComponentRegistry& registry) { registry.Add<AudioSource>("AudioSource"); }

} // namespace engine
