#pragma once
// Level 8's wooden board: takes each loaf that reaches it, shows off for four seconds and
// then points back at the machine's button while loaves are still wanted. Every object
// that enters its trigger raises `onCompletedCurrentAction`.
#include "engine/animation.hpp"
#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace Brimlow::Scene_8 {

class WoodBoard : public engine::Component {
public:
    engine::EventHook<> onCompletedCurrentAction;
    engine::ObjRef hand4;                                  // from the loaf to the board
    engine::ObjRef hand3;                                  // at the machine's button
    engine::CompRef<engine::AnimationController> animator; // the board's own, fetched before the first frame
    int count = 0;                                         // loaves received

    static constexpr double kShowSeconds = 4;
    static constexpr int kLastLoafWithHint = 4;

    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    engine::Routine Wait();

    static void Describe(engine::ClassBuilder<WoodBoard>& c) {
        c.Field("hand4", &WoodBoard::hand4).Field("hand3", &WoodBoard::hand3);
    }
};

} // namespace Brimlow::Scene_8
