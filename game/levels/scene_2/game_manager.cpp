/*
 * Subscribes to the completion event of the listed bags, at most two, and passes the raised value
 * to UnlockLevel before calling CompletePanel.
 */
#include "levels/scene_2/game_manager.hpp"

namespace Brimlow::Scene_2 {

void GameManager::OnFirstFrame() {
    for (size_t i = 0; i < dragHandler.size() && i < kSubscribedBags; ++i)
        if (DragHandler* bag = dragHandler[i].Get())
            bag->onCompleteAction.Subscribe(*this, [this](int value) { OnCompleteCurrentLevel(value); });
}

void GameManager::OnCompleteCurrentLevel(int currentLevel) {
    UnlockLevel(currentLevel);
    CompletePanel();
}

} // namespace Brimlow::Scene_2
