/*
 * Listens for the tap component's completion event and answers by calling CompletePanel first,
 * then UnlockLevel with the raised value.
 */
#include "levels/scene_3/game_manager.hpp"

namespace Brimlow::Scene_3 {

void GameManager::OnFirstFrame() {
    if (RaycastHitScript* taps = raycastHitScript.Get())
        taps->OnCompleteCurrentAction.Subscribe(*this, [this](int32_t value) { OnCompleteCurrentLevel(value); });
}

void GameManager::OnCompleteCurrentLevel(int32_t currentLevel) {
    CompletePanel();
    UnlockLevel(currentLevel);
}

} // namespace Brimlow::Scene_3
