#pragma once
// Level 6's controller: brings the four buns to the cutting spot one after another. When a
// bun's cutting is done it slides away to the right while the next one moves in; the fourth
// finished bun completes the level with the unlock value 6.
#include <cstdint>
#include <vector>

#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "levels/scene_6/bun_cutting_handler.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_6 {

class GameManager : public LevelCompletion {
public:
    static constexpr double kPanelDelay = 1.5;       // CompletePanel to the shown panel
    static constexpr double kCompletePanelDelay = 2; // the fourth bun to CompletePanel
    static constexpr int32_t kUnlockValue = 6;
    static constexpr int32_t kBunCount = 4;
    static constexpr int kBunDoneEffect = 3;
    static constexpr float kFirstBunTime = 1.0f; // the first bun's way to the cutting spot
    static constexpr float kNextBunTime = 2.0f;  // every later bun's way there
    static constexpr float kSlideAwayTime = 1.0f;
    static constexpr engine::Vec3 kSlideAway{30, 0, 0}; // off the cutting spot, to the right

    std::vector<engine::ObjRef> bunList;                                // the buns in cutting order
    std::vector<engine::CompRef<BunCuttingHandler>> bunCuttingHandlers; // their handlers, same order
    engine::ObjRef bunInitial;                                          // marks the cutting spot
    engine::ObjRef bunFinal;                                            // marks where the cut buns go
    engine::Vec3 bunInitialPos{};
    engine::Vec3 bunFinalPos{};
    int32_t count = 0; // buns finished so far

    GameManager() : LevelCompletion(kPanelDelay) {}

    void OnFirstFrame() override;
    // The level's entry into the completion flow: opens levels up to `currentLevel`.
    void OnCompleteCurrentLevel(int32_t currentLevel);

    static void Describe(engine::ClassBuilder<GameManager>& c) {
        c.Field("bunList", &GameManager::bunList)
            .Field("bunCuttingHandlers", &GameManager::bunCuttingHandlers)
            .Field("bunInitial", &GameManager::bunInitial)
            .Field("bunFinal", &GameManager::bunFinal);
        DescribeCompletion(c);
        c.Method("OnCompleteCurrentLevel", &GameManager::OnCompleteCurrentLevel);
    }

private:
    // A bun's cutting has ended: count it, slide it away and bring in the next one.
    void OnCompleteCurrentBunAction(int32_t currentBun);
    // Entry `index` of bunList, or null when the list has no such (live) entry.
    engine::SceneObject* Bun(int32_t index) const;
};

} // namespace Brimlow::Scene_6
