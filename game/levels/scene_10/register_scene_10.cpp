/*
 * Hands the pizza level's component classes to the engine's registry, each paired with a string
 * that spells out its qualified C++ name; renaming a class does not change that string.
 */
#include "levels/scene_10/register_scene_10.hpp"

#include "levels/scene_10/drag_handler.hpp"
#include "levels/scene_10/game_manager.hpp"
#include "levels/scene_10/pizza_maker.hpp"
#include "levels/scene_10/pizza_props.hpp"

namespace Brimlow {

void RegisterScene10(engine::ComponentRegistry& registry) {
    registry.Add<Scene_10::DragHandler>("Brimlow::Scene_10::DragHandler");
    registry.Add<Scene_10::PizzaMaker>("Brimlow::Scene_10::PizzaMaker");
    registry.Add<Scene_10::PizzaProps>("Brimlow::Scene_10::PizzaProps");
    registry.Add<Scene_10::GameManager>("Brimlow::Scene_10::GameManager");
}

} // namespace Brimlow
