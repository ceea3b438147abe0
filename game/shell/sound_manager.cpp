/*
 * Plays effects and music and applies the two stored on/off switches. Effect calls find source and
 * clip by one shared index and leave a journal entry whether or not anything sounded. The switches
 * act on volume alone, so a muted effect still plays and is recorded as played. The first manager
 * stays across scenes; creating it does not apply the stored switches, CheckOnStart does.
 */
#include "shell/sound_manager.hpp"

#include "engine/world.hpp"
#include "shell/instance_ref.hpp"
#include "shell/settings_keys.hpp"

namespace Brimlow {

engine::CompRef<SoundManager> SoundManager::instance;

SoundManager::~SoundManager() { ForgetInstance(instance, this); }

// The first manager claims the instance and is kept; one that arrives with a later scene destroys
// its own object, so the sources already in use stay in charge.
void SoundManager::OnCreate() {
    if (!instance) {
        instance = RefAs<SoundManager>();
        GetWorld().KeepAcrossScenes(Object());
    } else if (instance.Get() != this) {
        GetWorld().Destroy(Object());
    }
}

void SoundManager::OnDestroyed() { ForgetInstance(instance, this); }

// Callers must handle null: it comes back for an index outside the list as well as for an empty
// handle.
engine::AudioSource* SoundManager::Source(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= EffectsSource.size()) return nullptr;
    return EffectsSource[static_cast<size_t>(index)].Get();
}

bool SoundManager::PlayClip(int index) {
    // An index outside either array plays nothing rather than reading past its end.
    engine::AudioSource* source = Source(index);
    if (!source || static_cast<size_t>(index) >= audioClips.size()) return false;
    source->PlayOneShot(audioClips[static_cast<size_t>(index)]);
    return true;
}

void SoundManager::Record(int index, const char* op, bool played) {
    auto& world = GetWorld();
    world.Journal().Add("effects", {{"index", index}, {"op", op}, {"played", played}}, world.Time().unscaledTime);
}

void SoundManager::PlayEffect(int index) {
    engine::AudioSource* source = Source(index);
    // PlayClip runs only when the source is silent or missing, and returns false for a missing
    // one, so played is true only if this call started a sound.
    bool played = !(source && source->IsPlaying()) && PlayClip(index);
    Record(index, "PlayEffect", played);
}

void SoundManager::PlayEffectComplete(int index) { Record(index, "PlayEffectComplete", PlayClip(index)); }

void SoundManager::StopEffect(int index) {
    if (engine::AudioSource* source = Source(index)) source->Stop();
    // The flag tells whether a sound was started, so a stop is recorded as false even when it cut
    // something off.
    Record(index, "StopEffect", false);
}

void SoundManager::PlayMusic() {
    bool played = false;
    // Without a music clip there is nothing to start.
    if (engine::AudioSource* music = MusicSource.Get(); music && !musicClip.Empty()) {
        music->clip = musicClip;
        music->Play();
        played = true;
    }
    // Music has no place in the effect list, so its entries carry index -1.
    Record(-1, "PlayMusic", played);
}

void SoundManager::SetEffectsVolume(float volume) {
    for (auto& source : EffectsSource)
        if (engine::AudioSource* s = source.Get()) s->SetVolume(volume);
}

namespace {

// A list without that element leaves the image as it is, so the switches work even with no sprites
// set.
void ShowSprite(engine::Image* image, const std::vector<engine::Sprite>& sprites, size_t which) {
    if (image && which < sprites.size()) image->sprite = sprites[which];
}

} // namespace

void SoundManager::MusicSettingBtn_OnClick(engine::Image* image) {
    PlayEffect(0);
    auto& store = GetWorld().Settings();
    // A missing key reads as 1, so the first click stores 0, shows sprite 1 and sets the volume to
    // 0. A stored value other than 1 counts as off, and the click then stores 1.
    bool wasOn = store.GetInt(Keys::kMusicOn, 1) == 1;
    store.SetInt(Keys::kMusicOn, wasOn ? 0 : 1);
    ShowSprite(image, musicBtnSprite, wasOn ? 1 : 0);
    if (engine::AudioSource* music = MusicSource.Get()) music->SetVolume(wasOn ? 0.0f : 1.0f);
}

void SoundManager::SoundSettingBtn_OnClick(engine::Image* image) {
    // The click is started before the switch changes; its source 0 is among those SetEffectsVolume
    // sets below.
    PlayEffect(0);
    auto& store = GetWorld().Settings();
    bool wasOn = store.GetInt(Keys::kSoundOn, 1) == 1;
    store.SetInt(Keys::kSoundOn, wasOn ? 0 : 1);
    ShowSprite(image, soundBtnSprite, wasOn ? 1 : 0);
    SetEffectsVolume(wasOn ? 0.0f : 1.0f);
}

// Only reads the settings. The flags here hold the present state, while the click handlers hold
// the state before the click, so the 0 and 1 choices are the other way round.
void SoundManager::CheckOnStart(engine::Image* soundImae, engine::Image* musicImage) {
    auto& store = GetWorld().Settings();
    bool musicOn = store.GetInt(Keys::kMusicOn, 1) == 1;
    ShowSprite(musicImage, musicBtnSprite, musicOn ? 0 : 1);
    if (engine::AudioSource* music = MusicSource.Get()) music->SetVolume(musicOn ? 1.0f : 0.0f);
    bool soundOn = store.GetInt(Keys::kSoundOn, 1) == 1;
    ShowSprite(soundImae, soundBtnSprite, soundOn ? 0 : 1);
    SetEffectsVolume(soundOn ? 1.0f : 0.0f);
}

void SoundManager::Describe(engine::ClassBuilder<SoundManager>& c) {
    c.Field("EffectsSource", &SoundManager::EffectsSource)
        .Field("MusicSource", &SoundManager::MusicSource)
        .Field("audioClips", &SoundManager::audioClips)
        .Field("musicClip", &SoundManager::musicClip)
        .Field("musicBtnSprite", &SoundManager::musicBtnSprite)
        .Field("soundBtnSprite", &SoundManager::soundBtnSprite)
        .Method("PlayEffect", &SoundManager::PlayEffect)
        .Method("PlayEffectComplete", &SoundManager::PlayEffectComplete)
        .Method("StopEffect", &SoundManager::StopEffect)
        .Method("PlayMusic", &SoundManager::PlayMusic)
        .Method("MusicSettingBtn_OnClick", &SoundManager::MusicSettingBtn_OnClick)
        .Method("SoundSettingBtn_OnClick", &SoundManager::SoundSettingBtn_OnClick);
}

void PlayEffectIfAny(int index) {
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffect(index);
}

} // namespace Brimlow
