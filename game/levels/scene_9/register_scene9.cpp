/*
 * Adds the level's components to the registry, each paired with a string name. Scene files refer
 * to the string, so a class renamed in C++ must keep its old string here.
 */
#include "levels/scene_9/register_scene9.hpp"

#include "levels/scene_9/cutting_handler.hpp"
#include "levels/scene_9/drag_handler.hpp"
#include "levels/scene_9/game_manager.hpp"
#include "levels/scene_9/piece_scatter.hpp"

namespace Brimlow {

void RegisterScene9(engine::ComponentRegistry& registry) {
    registry.Add<Scene_9::CuttingHandler>("Brimlow::Scene_9::CuttingHandler");
    registry.Add<Scene_9::DragHandler>("Brimlow::Scene_9::DragHandler");
    registry.Add<Scene_9::GameManager>("Brimlow::Scene_9::GameManager");
    registry.Add<Scene_9::PieceScatter>("Brimlow::Scene_9::PieceScatter");
}

} // namespace Brimlow
