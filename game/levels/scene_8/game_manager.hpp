#pragma once
// Level 8's controller: counts what reaches the wooden board and finishes the level at the
// fifth arrival, unlocking level 9.
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_8/wood_board.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_8 {

class GameManager : public LevelCompletion {
public:
    engine::CompRef<WoodBoard> woodBoard;
    int count = 0; // arrivals reported by the board

    static constexpr int kArrivalsToFinish = 5;
    static constexpr int kUnlockValue = 9;
    static constexpr double kCompleteDelay = 4;

    GameManager() : LevelCompletion(1.5) {}

    void OnFirstFrame() override;
    void OnCompleteAction();

    bool CompletionStarted() const { return completeStarted_; }

    static void Describe(engine::ClassBuilder<GameManager>& c) {
        c.Field("woodBoard", &GameManager::woodBoard);
        DescribeCompletion(c);
    }

private:
    engine::Routine OnCompleteCurrentLevel(int currentLevel);

    bool completeStarted_ = false; // the reward is paid once, however many arrivals follow
};

} // namespace Brimlow::Scene_8
