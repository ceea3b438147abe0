/*
 * Ties each of level 6's component classes to the full string name scene files use, so renaming a
 * class must leave its string unchanged.
 */
#include "levels/scene_6/register_scene6.hpp"

#include "levels/scene_6/bun_cutting_handler.hpp"
#include "levels/scene_6/drag_handler.hpp"
#include "levels/scene_6/game_manager.hpp"

namespace Brimlow {

void RegisterScene6(engine::ComponentRegistry& registry) {
    registry.Add<Scene_6::BunCuttingHandler>("Brimlow::Scene_6::BunCuttingHandler");
    registry.Add<Scene_6::DragHandler>("Brimlow::Scene_6::DragHandler");
    registry.Add<Scene_6::GameManager>("Brimlow::Scene_6::GameManager");
}

} // namespace Brimlow
