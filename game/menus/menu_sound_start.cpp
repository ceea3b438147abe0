#include "menus/menu_sound_start.hpp"

#include "engine/audio.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow {

void MenuSoundStart::OnFirstFrame() {
    SoundManager* sound = SoundManager::instance.Get();
    if (!sound) return;
    // The switches first, so music that is switched off starts silent.
    sound->CheckOnStart(soundBtnImage.Get(), musicBtnImage.Get());
    engine::AudioSource* music = sound->MusicSource.Get();
    if (music && !music->IsPlaying()) sound->PlayMusic();
}

} // namespace Brimlow
