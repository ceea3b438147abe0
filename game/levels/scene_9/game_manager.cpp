/*
 * Counts the cuts the station reports, sounding a chime for each, and at kVegetables hides the
 * hint hand and starts the delayed ending. The subscription made at the first frame is what feeds
 * the count.
 */
#include "levels/scene_9/game_manager.hpp"

#include <string>

#include "engine/world.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_9 {

void GameManager::OnFirstFrame() {
    if (CuttingHandler* station = cuttingHandler.Get())
        station->onCompleteCurrentAction.Subscribe(*this, [this] { OnCompleteAction(); });
}

void GameManager::OnCompleteAction() {
    ++count;
    GetWorld().Log().Debug(std::to_string(count));
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(kCutEffect);
    if (count < kVegetables) return;
    if (engine::SceneObject* hand = Hand.Get()) hand->SetActive(false);
    // Cuts beyond the target get this far again; the flag keeps the ending to one run.
    if (isDone) return;
    isDone = true;
    StartRoutine(OnCompleteCurrentLevel(kUnlockValue));
}

engine::Routine GameManager::OnCompleteCurrentLevel(int currentLevel) {
    co_await engine::WaitSeconds(kCompleteWait);
    CompletePanel();
    UnlockLevel(currentLevel);
}

} // namespace Brimlow::Scene_9
