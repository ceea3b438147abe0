#pragma once
// The topping level's controller: slides the buns in one at a time, and each time a bun
// reports its topping moves the hint hand and the only draggable bottle one on. The fourth
// topped bun completes the level, which opens level 8 and shows the complete panel with an
// interstitial.
#include <cstdint>
#include <vector>

#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_7/showable.hpp"
#include "shell/level_completion.hpp"

namespace engine {
class SceneObject;
}

namespace Brimlow::Scene_7 {

class GameManager : public LevelCompletion {
public:
    static constexpr double kPanelDelay = 1.5;
    static constexpr int kBuns = 4;
    static constexpr int kUnlockValue = 8;
    static constexpr float kSlideSeconds = 1.0f;

    std::vector<engine::ObjRef> bunList;    // the buns in the order they are topped
    std::vector<engine::ObjRef> handlist;   // hint hand k points at bottle k
    std::vector<engine::ObjRef> bottleList; // only the current bottle's collider is on
    static engine::CompRef<GameManager> instance;
    int32_t count = 0; // buns topped

    GameManager() : LevelCompletion(kPanelDelay, true) {}
    ~GameManager() override;

    // A bun has its topping: it grows, and the next bun, hand and bottle come on.
    void OnMakingPizza(IShowable& showable);

    void OnFirstFrame() override;
    void OnDestroyed() override;

    static void Describe(engine::ClassBuilder<GameManager>& c);

private:
    engine::Routine OnCompleteCurrentLevel(int32_t currentLevel);
    // Slides bun `index` to x = 0 along its own row.
    void SlideIn(int32_t index);
    static engine::SceneObject* At(const std::vector<engine::ObjRef>& list, int32_t index);

    bool completeStarted_ = false; // the level's end runs once
};

} // namespace Brimlow::Scene_7
