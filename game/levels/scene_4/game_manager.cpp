#include "levels/scene_4/game_manager.hpp"

#include <string>

#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "shell/instance_ref.hpp"

namespace Brimlow::Scene_4 {

engine::CompRef<GameManager> GameManager::instance;

GameManager::~GameManager() { ForgetInstance(instance, this); }

void GameManager::OnCreate() {
    instance = RefAs<GameManager>();
    if (ClickHandler* handler = clickHandlers.Get())
        handler->onCompleteCurrentAction.Subscribe(*this, [this] { OnCompleteAction(); });
}

void GameManager::OnDestroyed() { ForgetInstance(instance, this); }

void GameManager::OnClick_Buttons(IClickable& clickable) {
    clickable.CheckClick();
    OnCompleteAction();
}

void GameManager::OnCheckClick() {
    // Only the first report of a press sees a multiple of six, so a press moves the hint once.
    if (count % kReportsPerPress != 0) return;
    ++countHand;
    if (countHand <= kLastHand) CallLater("WaitForHand", kHandDelay);
}

void GameManager::WaitForHand() {
    // One step on from the hand on screen: two hits within the delay still show every
    // object in turn, and no hand is left behind or looked up past the last object.
    if (shownHand_ >= kLastHand) return;
    size_t i = static_cast<size_t>(++shownHand_);
    if (i < clickObjs.size())
        if (engine::SceneObject* obj = clickObjs[i].Get())
            if (auto* collider = obj->GetComponent<engine::Collider>()) collider->SetEnabled(true);
    // A hint due after the level has ended stays hidden: nothing is left to tap.
    if (i < handsList.size() && !completeStarted_)
        if (engine::SceneObject* hand = handsList[i].Get()) hand->SetActive(true);
    if (i - 1 < handsList.size())
        if (engine::SceneObject* previous = handsList[i - 1].Get()) previous->SetActive(false);
}

void GameManager::OnCompleteAction() {
    ++count;
    GetWorld().Log().Debug(std::to_string(count));
    if (count < kReportsToFinish) return;
    if (static_cast<size_t>(kLastHand) < handsList.size())
        if (engine::SceneObject* hand = handsList[kLastHand].Get()) hand->SetActive(false);
    // Presses after the last one keep counting, but the reward is paid once.
    if (completeStarted_) return;
    completeStarted_ = true;
    StartRoutine(OnCompleteCurrentLevel(kUnlockValue));
}

engine::Routine GameManager::OnCompleteCurrentLevel(int currentLevel) {
    co_await engine::WaitSeconds(2);
    CallLater("CompletePanel", 5);
    UnlockLevel(currentLevel);
}

void GameManager::Describe(engine::ClassBuilder<GameManager>& c) {
    c.Field("clickHandlers", &GameManager::clickHandlers);
    DescribeCompletion(c);
    c.Field("handsList", &GameManager::handsList)
        .Field("clickObjs", &GameManager::clickObjs)
        .Method("OnCheckClick", &GameManager::OnCheckClick)
        .Method("WaitForHand", &GameManager::WaitForHand);
}

} // namespace Brimlow::Scene_4
