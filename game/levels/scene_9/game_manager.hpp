#pragma once
// Level 9's controller: counts the vegetables the cutting station reports and, at the second,
// finishes the level with level 10 open.
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_9/cutting_handler.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_9 {

class GameManager : public LevelCompletion {
public:
    static constexpr double kPanelDelay = 2;
    static constexpr double kCompleteWait = 4;
    static constexpr int kCutEffect = 3;
    static constexpr int kVegetables = 2;
    static constexpr int kUnlockValue = 10;

    engine::CompRef<CuttingHandler> cuttingHandler;
    engine::ObjRef Hand; // the station's hint hand, hidden once both vegetables are cut
    int count = 0;       // vegetables cut
    bool isDone = false; // the completion has started

    GameManager() : LevelCompletion(kPanelDelay) {}

    void OnFirstFrame() override;

    static void Describe(engine::ClassBuilder<GameManager>& c) {
        c.Field("cuttingHandler", &GameManager::cuttingHandler);
        DescribeCompletion(c);
        c.Field("Hand", &GameManager::Hand);
    }

private:
    void OnCompleteAction();
    engine::Routine OnCompleteCurrentLevel(int currentLevel);
};

} // namespace Brimlow::Scene_9
