/*
 * Waits for the inventory's completion event, then unlocks the level it passes and calls
 * CompletePanel by name after kCompletePanelDelay.
 */
#include "levels/scene_1/game_manager.hpp"

namespace Brimlow::Scene_1 {

void GameManager::OnFirstFrame() {
    InventoryHandler* inventory = inventoryHandler.Get();
    if (!inventory) return;
    inventory->OnCompleteCounterAction.Subscribe(*this, [this](int currentLevel) {
        UnlockLevel(currentLevel);
        CallLater("CompletePanel", kCompletePanelDelay);
    });
}

} // namespace Brimlow::Scene_1
