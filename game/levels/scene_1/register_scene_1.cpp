/*
 * Ties each component class of the level to the string by which it is looked up. The compiler does
 * not check these strings, so renaming a class must not change them unless the scene data changes
 * too.
 */
#include "levels/scene_1/register_scene_1.hpp"

#include "levels/scene_1/drag_handler.hpp"
#include "levels/scene_1/game_manager.hpp"
#include "levels/scene_1/inventory_handler.hpp"
#include "levels/scene_1/item.hpp"
#include "levels/scene_1/move_tray.hpp"
#include "levels/scene_1/pay_cash.hpp"

namespace Brimlow {

void RegisterScene1(engine::ComponentRegistry& registry) {
    registry.Add<Item>("Brimlow::Item");
    registry.Add<InventoryHandler>("Brimlow::InventoryHandler");
    registry.Add<PayCash>("Brimlow::PayCash");
    registry.Add<MoveTray>("Brimlow::MoveTray");
    // Scene_1 stays in this name because level 10 has its own DragHandler.
    registry.Add<Scene_1::DragHandler>("Brimlow::Scene_1::DragHandler");
    registry.Add<Scene_1::GameManager>("Brimlow::Scene_1::GameManager");
}

} // namespace Brimlow
