#pragma once
// The one component that plays every sound: effect index k plays clip k on source k, so
// two effects never cut each other off; music has a source of its own. It also carries the
// music and sound switches, stored as "MusicOn" and "SoundOn".
#include <vector>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"

namespace Brimlow {

class SoundManager : public engine::Component {
public:
    std::vector<engine::CompRef<engine::AudioSource>> EffectsSource; // source k plays effect index k
    engine::CompRef<engine::AudioSource> MusicSource;
    std::vector<engine::AudioClip> audioClips; // clip k is effect index k
    engine::AudioClip musicClip;
    std::vector<engine::Sprite> musicBtnSprite; // 0: music on, 1: music off
    std::vector<engine::Sprite> soundBtnSprite; // 0: sound on, 1: sound off
    static engine::CompRef<SoundManager> instance;

    ~SoundManager() override;

    // Plays effect `index` unless its source is still sounding.
    void PlayEffect(int index);
    // Plays effect `index` in every case, overlapping what its source still plays.
    void PlayEffectComplete(int index);
    void StopEffect(int index);
    // Starts `musicClip` on `MusicSource` from the beginning.
    void PlayMusic();
    void MusicSettingBtn_OnClick(engine::Image* image);
    void SoundSettingBtn_OnClick(engine::Image* image);
    // Applies the stored switches to the two switch images and to the volumes.
    void CheckOnStart(engine::Image* soundImae, engine::Image* musicImage);

    void OnCreate() override;
    void OnDestroyed() override;

    static void Describe(engine::ClassBuilder<SoundManager>& c);

private:
    engine::AudioSource* Source(int index) const;
    bool PlayClip(int index);
    void Record(int index, const char* op, bool played);
    void SetEffectsVolume(float volume);
};

// Plays an effect through the sound manager when there is one; a scene started on its own
// (without the first scene's manager) stays silent instead of failing.
void PlayEffectIfAny(int index);

} // namespace Brimlow
