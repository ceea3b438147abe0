#include "levels/scene_8/game_manager.hpp"

namespace Brimlow::Scene_8 {

void GameManager::OnFirstFrame() {
    if (WoodBoard* board = woodBoard.Get())
        board->onCompletedCurrentAction.Subscribe(*this, [this] { OnCompleteAction(); });
}

void GameManager::OnCompleteAction() {
    ++count;
    // Arrivals after the fifth keep counting, but the level ends (and pays) once.
    if (count < kArrivalsToFinish || completeStarted_) return;
    completeStarted_ = true;
    StartRoutine(OnCompleteCurrentLevel(kUnlockValue));
}

engine::Routine GameManager::OnCompleteCurrentLevel(int currentLevel) {
    co_await engine::WaitSeconds(kCompleteDelay);
    CompletePanel();
    UnlockLevel(currentLevel);
}

} // namespace Brimlow::Scene_8
