/*
 * Runs the level as a chain of reports and routines. A placement report raises the count, which
 * decides between gliding the next thing in and turning to the oven. The button's report starts
 * the door routine, the door starts the baking timer, and the timer ends in the unlock and the
 * delayed panel. The steps share the count, the presentation spot and a flag that lets the oven
 * start once.
 */
#include "levels/scene_5/game_manager.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/world.hpp"
#include "shell/smooth_glide.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_5 {

void GameManager::OnFirstFrame() {
    // Read once at the start, because the first thing moves when it is dragged while the later
    // ones still need its original spot.
    if (!dragHandler.empty())
        if (engine::SceneObject* first = dragHandler.front().Get()) startPos = first->Position();
    // All four report to the same callback, so it matters how many have been placed, not which.
    for (auto* handler : {&dragHandler1, &dragHandler2, &dragHandler3, &dragHandler4})
        if (DragHandler* h = handler->Get())
            h->OnCompleteCurrentAction.Subscribe(*this, [this] { OnCompleteCurrentAction(); });
    if (Scene5_::ClickHandler* button = clickHandler.Get())
        button->OnClickBtn.Subscribe(*this, [this] { OnClickBtn(); });
}

void GameManager::OnCompleteCurrentAction() {
    ++count;
    if (count < kPresented) {
        // The raised count is also the index of the next thing: after the first placement it is 1,
        // and entry 1 of the list glides in.
        StartRoutine(BackToStartPos(startPos, count));
        return;
    }
    // Once the oven runs, its button no longer works: no hint points at it then.
    if (!ovenStarted_)
        if (engine::SceneObject* h = hand.Get()) h->SetActive(true);
    for (auto& smoke : smokeParticles)
        if (engine::ParticleSystem* s = smoke.Get()) s->Play();
}

engine::Routine GameManager::BackToStartPos(engine::Vec3 spot, int index) {
    engine::ObjRef item;
    // An index outside the list leaves the reference empty instead of reading past the end.
    if (index >= 0 && static_cast<size_t>(index) < dragHandler.size()) item = dragHandler[static_cast<size_t>(index)];
    return SmoothGlide(item, spot, 1.0f, 1.0f);
}

void GameManager::OnClickBtn() {
    // A second report (another button, a second handler) must not bake and pay twice.
    if (ovenStarted_) return;
    // Set before the door starts to move, so a report during the swing or the baking is turned
    // away above.
    ovenStarted_ = true;
    StartRoutine(RotateToTarget());
}

engine::Routine GameManager::RotateToTarget() {
    float a = kDoorOpenAngle;
    // The angle is tested before each step; 171 degrees at 40 a second take about 4.3 seconds.
    while (a >= 0) {
        a -= kDoorSpeed * GetWorld().Time().Delta();
        if (engine::SceneObject* door = ovenDoor.Get()) door->SetEulerAngles({0, a, 0});
        co_await engine::WaitOneFrame{};
    }
    if (engine::Text* text = timerText.Get()) text->SetEnabled(true);
    StartRoutine(Timer(kBakeTime));
}

engine::Routine GameManager::Timer(float time) {
    float t = 0;
    while (t < time) {
        t += kBakeRate * GetWorld().Time().Delta();
        // The last step can overshoot: at t = 100.2 the clamp keeps the text at 100 % and the
        // alpha at 1. Rounding up makes 0.16 show as 1 %.
        float c = std::clamp(t, 0.0f, 100.0f);
        if (engine::Text* text = timerText.Get()) text->text = std::to_string(static_cast<int>(std::ceil(c))) + " %";
        if (engine::Image* bar = laodingProg.Get()) bar->fillAmount = t / 100;
        PlayEffectIfAny(kTickEffect);
        for (auto& picture : baked)
            if (engine::SceneObject* obj = picture.Get())
                if (auto* sprite = obj->GetComponent<engine::SpriteRenderer>()) sprite->color = {1, 1, 1, c / 100};
        co_await engine::WaitOneFrame{};
    }
    PlayEffectIfAny(kDingEffect);
    if (engine::Text* text = timerText.Get()) text->SetEnabled(false);
    if (engine::Image* bar = laodingProg.Get()) bar->SetEnabled(false);
    OnCompleteCurrentLevel(kUnlockValue);
    CallLater("CompletePanel", kCompletePanelDelay);
}

void GameManager::OnCompleteCurrentLevel(int currentLevel) { UnlockLevel(currentLevel); }

void GameManager::Describe(engine::ClassBuilder<GameManager>& c) {
    c.Field("timerText", &GameManager::timerText)
        .Field("ovenDoor", &GameManager::ovenDoor)
        .Field("dragHandler", &GameManager::dragHandler)
        .Field("baked", &GameManager::baked)
        .Field("dragHandler1", &GameManager::dragHandler1)
        .Field("dragHandler2", &GameManager::dragHandler2)
        .Field("dragHandler3", &GameManager::dragHandler3)
        .Field("dragHandler4", &GameManager::dragHandler4);
    DescribeCompletion(c);
    c.Field("smokeParticles", &GameManager::smokeParticles)
        .Field("laodingProg", &GameManager::laodingProg)
        .Field("hand", &GameManager::hand)
        .Field("clickHandler", &GameManager::clickHandler)
        .Method("OnCompleteCurrentLevel", &GameManager::OnCompleteCurrentLevel);
}

} // namespace Brimlow::Scene_5
