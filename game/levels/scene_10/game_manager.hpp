#pragma once
// The pizza level's controller: once the pizza has baked, the level ends with level 10 open.
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_10/pizza_maker.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_10 {

class GameManager : public LevelCompletion {
public:
    engine::CompRef<PizzaMaker> pizzaMaker; // the pizza whose bake ends the level

    static constexpr int kUnlockValue = 10;
    static constexpr double kCompleteWait = 4;
    static constexpr double kPanelDelay = 2;

    GameManager() : LevelCompletion(kPanelDelay) {}

    // Subscribes to the pizza's hook, and gives the toppings' "Layer" count room for a play.
    void OnFirstFrame() override;

    bool CompletionStarted() const { return completionStarted_; }

    static void Describe(engine::ClassBuilder<GameManager>& c) {
        c.Field("pizzaMaker", &GameManager::pizzaMaker);
        DescribeCompletion(c);
    }

private:
    void OnPizzaBaked();
    engine::Routine OnCompleteCurrentLevel(int currentLevel);

    bool completionStarted_ = false; // one reward per play, however often the hook is raised
};

} // namespace Brimlow::Scene_10
