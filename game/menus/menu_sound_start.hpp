#pragma once
// Sits in the main menu beside MainMenuScript: shows the stored sound switches on the two
// switch images (so a switched-off sound stays off after a restart) and starts the music
// the first time the menu opens; coming back to the menu leaves the running music alone.
#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"

namespace Brimlow {

class MenuSoundStart : public engine::Component {
public:
    engine::CompRef<engine::Image> soundBtnImage;
    engine::CompRef<engine::Image> musicBtnImage;

    void OnFirstFrame() override;

    static void Describe(engine::ClassBuilder<MenuSoundStart>& c) {
        c.Field("soundBtnImage", &MenuSoundStart::soundBtnImage).Field("musicBtnImage", &MenuSoundStart::musicBtnImage);
    }
};

} // namespace Brimlow
