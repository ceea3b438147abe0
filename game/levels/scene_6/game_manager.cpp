/*
 * Moves the buns through the cutting spot one after another. The first glides in at the start;
 * each finished bun reports its index, slides away and calls in the next. The index picks which
 * buns move, while a separate count of reports decides when the level ends.
 */
#include "levels/scene_6/game_manager.hpp"

#include <algorithm>

#include "engine/scene_object.hpp"
#include "engine/tween.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_6 {

namespace {

void MoveTo(engine::SceneObject& bun, engine::Vec3 position, float time, engine::EaseType ease) {
    engine::Tween::MoveTo(bun, {{"position", position}, {"time", time}, {"easeType", ease}});
}

// A marker that is not set gives the origin, so the buns would glide there.
engine::Vec3 PositionOf(const engine::ObjRef& marker) {
    engine::SceneObject* o = marker.Get();
    return o ? o->Position() : engine::Vec3{};
}

} // namespace

void GameManager::OnFirstFrame() {
    bunInitialPos = PositionOf(bunInitial);
    bunFinalPos = PositionOf(bunFinal);
    if (engine::SceneObject* first = Bun(0)) MoveTo(*first, bunInitialPos, kFirstBunTime, engine::EaseType::linear);
    // Takes the shorter of the list and four, so a short list is not read past its end.
    size_t handlers = std::min(bunCuttingHandlers.size(), static_cast<size_t>(kBunCount));
    for (size_t i = 0; i < handlers; ++i)
        if (BunCuttingHandler* bun = bunCuttingHandlers[i].Get())
            bun->OnCompleteCurrentBunAction.Subscribe(*this,
                                                      [this](int32_t done) { OnCompleteCurrentBunAction(done); });
}

void GameManager::OnCompleteCurrentBunAction(int32_t currentBun) {
    ++count;
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(kBunDoneEffect);
    // The slide is an offset from where the bun stands now, not a fixed target.
    if (engine::SceneObject* done = Bun(currentBun))
        MoveTo(*done, done->Position() + kSlideAway, kSlideAwayTime, engine::EaseType::easeInOutBack);
    // Bun 0 calls in bun 1, and so on; the last one, index 3, has no successor.
    if (currentBun < kBunCount - 1)
        if (engine::SceneObject* next = Bun(currentBun + 1))
            MoveTo(*next, bunInitialPos, kNextBunTime, engine::EaseType::linear);
    // The level completes once, with the fourth finished bun; a further report (an animation
    // ending twice) must not pay the reward a second time.
    if (count == kBunCount) {
        OnCompleteCurrentLevel(kUnlockValue);
        CallLater("CompletePanel", kCompletePanelDelay);
    }
}

void GameManager::OnCompleteCurrentLevel(int32_t currentLevel) { UnlockLevel(currentLevel); }

engine::SceneObject* GameManager::Bun(int32_t index) const {
    // The sign is tested before the cast, since a negative index would become a huge unsigned one.
    // Callers skip the move on null.
    if (index < 0 || static_cast<size_t>(index) >= bunList.size()) return nullptr;
    return bunList[static_cast<size_t>(index)].Get();
}

} // namespace Brimlow::Scene_6
