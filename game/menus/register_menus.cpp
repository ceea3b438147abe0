/*
 * Adds the menu components to the registry, including the typewriter text and the sound starter,
 * each under its qualified class name. Those strings are the link to the scene files, so they must
 * match them exactly.
 */
#include "menus/register_menus.hpp"

#include "menus/level_selection.hpp"
#include "menus/main_menu.hpp"
#include "menus/menu_sound_start.hpp"
#include "menus/panning.hpp"
#include "menus/type_on_show.hpp"

namespace Brimlow {

void RegisterMenus(engine::ComponentRegistry& registry) {
    registry.Add<MainMenuScript>("Brimlow::MainMenuScript");
    registry.Add<MenuSoundStart>("Brimlow::MenuSoundStart");
    registry.Add<LevelSelection>("Brimlow::LevelSelection");
    registry.Add<ScrollSanp>("Brimlow::ScrollSanp");
    registry.Add<ScrollScript>("Brimlow::ScrollScript");
    registry.Add<ScrollingScript>("Brimlow::ScrollingScript");
    registry.Add<TypeOnShow>("Brimlow::TypeOnShow");
}

} // namespace Brimlow
