/*
 * Hands level 3's component classes to the registry; RaycastHitScript sits directly in Brimlow, so
 * its name has no Scene_3 part.
 */
#include "levels/scene_3/register_scene3.hpp"

#include "levels/scene_3/drag_handler.hpp"
#include "levels/scene_3/game_manager.hpp"
#include "levels/scene_3/raycast_hit_script.hpp"

namespace Brimlow {

void RegisterScene3(engine::ComponentRegistry& registry) {
    registry.Add<RaycastHitScript>("Brimlow::RaycastHitScript");
    registry.Add<Scene_3::DragHandler>("Brimlow::Scene_3::DragHandler");
    registry.Add<Scene_3::GameManager>("Brimlow::Scene_3::GameManager");
}

} // namespace Brimlow
