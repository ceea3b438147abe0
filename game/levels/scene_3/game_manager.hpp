#pragma once
// Level 3's controller: when the mixer reports the dough mixed, the level is complete and
// level 4 opens.
#include <cstdint>

#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "levels/scene_3/raycast_hit_script.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_3 {

class GameManager : public LevelCompletion {
public:
    static constexpr double kPanelDelay = 1.5;

    engine::CompRef<RaycastHitScript> raycastHitScript;

    GameManager() : LevelCompletion(kPanelDelay) {}

    void OnFirstFrame() override;
    // Pays the reward and shows the panel soon after, then opens levels up to `currentLevel`.
    void OnCompleteCurrentLevel(int32_t currentLevel);

    static void Describe(engine::ClassBuilder<GameManager>& c) {
        c.Field("raycastHitScript", &GameManager::raycastHitScript);
        DescribeCompletion(c);
        c.Method("OnCompleteCurrentLevel", &GameManager::OnCompleteCurrentLevel);
    }
};

} // namespace Brimlow::Scene_3
