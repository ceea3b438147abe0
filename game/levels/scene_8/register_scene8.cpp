/*
 * Ties each of level 8's component classes, from the draggable things to the controller, to a full
 * string name, which must stay as scene files spell it.
 */
#include "levels/scene_8/register_scene8.hpp"

#include "levels/scene_8/bread_maker.hpp"
#include "levels/scene_8/drag_handler.hpp"
#include "levels/scene_8/game_manager.hpp"
#include "levels/scene_8/wood_board.hpp"

namespace Brimlow {

void RegisterScene8(engine::ComponentRegistry& registry) {
    registry.Add<Scene_8::DragHandler>("Brimlow::Scene_8::DragHandler");
    registry.Add<Scene_8::BreadMaker>("Brimlow::Scene_8::BreadMaker");
    registry.Add<Scene_8::WoodBoard>("Brimlow::Scene_8::WoodBoard");
    registry.Add<Scene_8::GameManager>("Brimlow::Scene_8::GameManager");
}

} // namespace Brimlow
