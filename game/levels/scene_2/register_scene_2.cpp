/*
 * Hands level 2's component classes to the registry. LiftBagController and CalculateWeight live
 * directly in Brimlow, so their names carry no Scene_2 part, unlike the other two.
 */
#include "levels/scene_2/register_scene_2.hpp"

#include "levels/scene_2/calculate_weight.hpp"
#include "levels/scene_2/drag_handler.hpp"
#include "levels/scene_2/game_manager.hpp"
#include "levels/scene_2/lift_bag_controller.hpp"

namespace Brimlow {

void RegisterScene2(engine::ComponentRegistry& registry) {
    registry.Add<Scene_2::DragHandler>("Brimlow::Scene_2::DragHandler");
    registry.Add<Scene_2::GameManager>("Brimlow::Scene_2::GameManager");
    registry.Add<LiftBagController>("Brimlow::LiftBagController");
    registry.Add<CalculateWeight>("Brimlow::CalculateWeight");
}

} // namespace Brimlow
