/*
 * Runs the topping level as a chain of reports: the first bun slides in at the first frame, and
 * each OnMakingPizza call advances count, which indexes buns, hands and bottles alike. Buns reach
 * the controller through the static instance, set at the first frame and given up on destruction.
 * The fourth report starts the delayed ending instead of another slide.
 */
#include "levels/scene_7/game_manager.hpp"

#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/tween.hpp"
#include "engine/world.hpp"
#include "shell/instance_ref.hpp"

namespace Brimlow::Scene_7 {

engine::CompRef<GameManager> GameManager::instance;

GameManager::~GameManager() { ForgetInstance(instance, this); }

void GameManager::OnDestroyed() { ForgetInstance(instance, this); }

void GameManager::OnFirstFrame() {
    instance = RefAs<GameManager>();
    SlideIn(0);
}

engine::SceneObject* GameManager::At(const std::vector<engine::ObjRef>& list, int32_t index) {
    // An index outside the list gives null, which callers skip, so a short list loses steps
    // instead of reading past its end.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].Get();
}

void GameManager::SlideIn(int32_t index) {
    engine::SceneObject* bun = At(bunList, index);
    if (!bun) return;
    engine::Vec3 p = bun->Position();
    engine::Tween::MoveTo(
        *bun,
        {{"position", engine::Vec3{0, p.y, p.z}}, {"time", kSlideSeconds}, {"easeType", engine::EaseType::linear}});
}

void GameManager::OnMakingPizza(IShowable& showable) {
    showable.ShowObject();
    // Raised first, so count now names the next step and count - 1 the finished one: after the
    // first report, hand and bottle 1 go on and 0 go off.
    ++count;
    if (count < kBuns) {
        if (engine::SceneObject* hand = At(handlist, count)) hand->SetActive(true);
        if (engine::SceneObject* hand = At(handlist, count - 1)) hand->SetActive(false);
        if (engine::SceneObject* bottle = At(bottleList, count))
            if (auto* collider = bottle->GetComponent<engine::Collider>()) collider->SetEnabled(true);
        if (engine::SceneObject* bottle = At(bottleList, count - 1))
            if (auto* collider = bottle->GetComponent<engine::Collider>()) collider->SetEnabled(false);
        SlideIn(count);
        return;
    }
    // However many reports come in, the reward is paid once.
    if (completeStarted_) return;
    completeStarted_ = true;
    StartRoutine(OnCompleteCurrentLevel(kUnlockValue));
}

engine::Routine GameManager::OnCompleteCurrentLevel(int32_t currentLevel) {
    co_await engine::WaitSeconds(4);
    // Only queued here, so UnlockLevel runs first: the unlock comes about 4 seconds after the last
    // topping, CompletePanel about 6.
    CallLater("CompletePanel", 2);
    UnlockLevel(currentLevel);
}

void GameManager::Describe(engine::ClassBuilder<GameManager>& c) {
    c.Field("bunList", &GameManager::bunList)
        .Field("handlist", &GameManager::handlist)
        .Field("bottleList", &GameManager::bottleList);
    DescribeCompletion(c);
}

} // namespace Brimlow::Scene_7
