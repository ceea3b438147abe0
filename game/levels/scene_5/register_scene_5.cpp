/*
 * Enters the oven level's three component classes in the registry, each under its full name; the
 * button's handler lives in the separate namespace Scene5_.
 */
#include "levels/scene_5/register_scene_5.hpp"

#include "levels/scene_5/click_handler.hpp"
#include "levels/scene_5/drag_handler.hpp"
#include "levels/scene_5/game_manager.hpp"

namespace Brimlow {

void RegisterScene5(engine::ComponentRegistry& registry) {
    registry.Add<Scene_5::DragHandler>("Brimlow::Scene_5::DragHandler");
    registry.Add<Scene5_::ClickHandler>("Brimlow::Scene5_::ClickHandler");
    registry.Add<Scene_5::GameManager>("Brimlow::Scene_5::GameManager");
}

} // namespace Brimlow
