/*
 * Ties each of the topping level's component classes to a full string name; a class left out here
 * would have no entry under that name.
 */
#include "levels/scene_7/register_scene7.hpp"

#include "levels/scene_7/drag_handler.hpp"
#include "levels/scene_7/game_manager.hpp"
#include "levels/scene_7/pizza_maker.hpp"

namespace Brimlow {

void RegisterScene7(engine::ComponentRegistry& registry) {
    registry.Add<Scene_7::PizzaMaker>("Brimlow::Scene_7::PizzaMaker");
    registry.Add<Scene_7::DragHandler>("Brimlow::Scene_7::DragHandler");
    registry.Add<Scene_7::GameManager>("Brimlow::Scene_7::GameManager");
}

} // namespace Brimlow
