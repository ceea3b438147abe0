/*
 * Turns the pizza's completion hook into the end of the level: after a wait it shows the panel and
 * then unlocks the level value.
 */
#include "levels/scene_10/game_manager.hpp"

#include "engine/world.hpp"
#include "levels/scene_10/pizza_props.hpp"

namespace Brimlow::Scene_10 {

void GameManager::OnFirstFrame() {
    PizzaProps::RestartLayerIfFull(GetWorld().Settings());
    if (PizzaMaker* maker = pizzaMaker.Get())
        maker->onCompleteCurrentAction.Subscribe(*this, [this] { OnPizzaBaked(); });
}

void GameManager::OnPizzaBaked() {
    if (completionStarted_) return;
    // Set before the routine starts, so a second raise during the 4-second wait is dropped.
    completionStarted_ = true;
    StartRoutine(OnCompleteCurrentLevel(kUnlockValue));
}

engine::Routine GameManager::OnCompleteCurrentLevel(int currentLevel) {
    co_await engine::WaitSeconds(kCompleteWait);
    CompletePanel();
    UnlockLevel(currentLevel);
}

} // namespace Brimlow::Scene_10
