#pragma once
// One of level 6's buns. When the "Knife" touches it the bun is cut once: its collider goes
// off, both halves show, the knife hides while the bun plays its cutting animation, and the
// knife sound plays. The animation's end event (OnCompleteCutAnim) reports the bun done
// through OnCompleteCurrentBunAction, brings the knife back and hides the top half.
#include <cstdint>

#include "engine/animation.hpp"
#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"

namespace Brimlow::Scene_6 {

class BunCuttingHandler : public engine::Component {
public:
    static constexpr int kCutEffect = 12;
    static constexpr const char* kKnifeName = "Knife";
    static constexpr const char* kCuttingFlag = "isCutting";

    int32_t currentBun = 0; // this bun's index in the manager's bunList
    engine::EventHook<int32_t> OnCompleteCurrentBunAction;
    engine::CompRef<engine::AnimationController> animator; // kept for the scene; the bun's own controller is used
    engine::CompRef<engine::Collider> other;               // the knife's collider, from the cutting contact

    void OnTriggerEnter(engine::Collider& contact) override;
    // Called by the end event of the bun's cutting animation.
    void OnCompleteCutAnim();

    static void Describe(engine::ClassBuilder<BunCuttingHandler>& c) {
        c.Field("currentBun", &BunCuttingHandler::currentBun)
            .Field("animator", &BunCuttingHandler::animator)
            .Method("OnCompleteCutAnim", &BunCuttingHandler::OnCompleteCutAnim);
    }

private:
    // Enables or disables the sprite renderer of child `index`, when there is one.
    void SetChildSprite(size_t index, bool enabled);
    void SetKnifeSprite(bool enabled);
};

} // namespace Brimlow::Scene_6
