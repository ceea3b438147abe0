/*
 * Enters the tapping level's two component classes under their namespace-qualified names, and
 * gives the ClickType names the integer values 0 and 1.
 */
#include "levels/scene_4/register_scene_4.hpp"

#include "levels/scene_4/click_handler.hpp"
#include "levels/scene_4/game_manager.hpp"

namespace Brimlow {

void RegisterScene4(engine::ComponentRegistry& registry) {
    registry.Enum<ClickType>(
        {{"UPPER_BTN", static_cast<int>(ClickType::UPPER_BTN)}, {"LOWER_BTN", static_cast<int>(ClickType::LOWER_BTN)}});
    registry.Add<ClickHandler>("Brimlow::ClickHandler");
    registry.Add<Scene_4::GameManager>("Brimlow::Scene_4::GameManager");
}

} // namespace Brimlow
