#pragma once
// Level 2's controller: when the second bag reaches the cart it opens level 3, pays the
// reward and shows the complete panel 2 seconds later.
#include <vector>

#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "levels/scene_2/drag_handler.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_2 {

class GameManager : public LevelCompletion {
public:
    std::vector<engine::CompRef<DragHandler>> dragHandler; // the two bags; only the first two count

    static constexpr size_t kSubscribedBags = 2;
    static constexpr double kWaitForParticlesDelay = 2.0;

    GameManager() : LevelCompletion(kWaitForParticlesDelay) {}

    // Records progress and shows the complete panel at once.
    void OnCompleteCurrentLevel(int currentLevel);

    void OnFirstFrame() override;

    static void Describe(engine::ClassBuilder<GameManager>& c) {
        c.Field("dragHandler", &GameManager::dragHandler);
        DescribeCompletion(c);
        c.Method("OnCompleteCurrentLevel", &GameManager::OnCompleteCurrentLevel);
    }
};

} // namespace Brimlow::Scene_2
