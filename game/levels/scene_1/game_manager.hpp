#pragma once
// Level 1's controller: when the shopping is complete it opens level 2 and, 3 seconds
// later, pays the reward and shows the complete panel 1.5 seconds after that.
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "levels/scene_1/inventory_handler.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_1 {

class GameManager : public LevelCompletion {
public:
    engine::CompRef<InventoryHandler> inventoryHandler; // the checkout

    static constexpr double kCompletePanelDelay = 3.0;
    static constexpr double kWaitForParticlesDelay = 1.5;

    GameManager() : LevelCompletion(kWaitForParticlesDelay) {}

    void OnFirstFrame() override;

    static void Describe(engine::ClassBuilder<GameManager>& c) {
        c.Field("inventoryHandler", &GameManager::inventoryHandler);
        DescribeCompletion(c);
    }
};

} // namespace Brimlow::Scene_1
