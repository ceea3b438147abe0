#pragma once
// Level 3's taps: every press of the pointer is looked up in the physics world, and a press
// on the oil tap handle ("OilNut"), the water tap handle ("WaterNut") or the mixer
// ("MixerBottom") runs that step: pour, fade the liquid in, show the next hint hand and open
// the next step; or start the mixer, show the dough and, 5.5 seconds after the tap, report
// the mixing done through OnCompleteCurrentAction.
#include <cstdint>
#include <vector>

#include "engine/animation.hpp"
#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace Brimlow {

class RaycastHitScript : public engine::Component {
public:
    static constexpr int32_t kMixingDone = 4; // the value OnCompleteCurrentAction carries
    static constexpr int kTapEffect = 17;
    static constexpr float kPourFadeSeconds = 5;
    static constexpr double kTurnBackSeconds = 2;
    static constexpr double kResultDelay = 1.5;   // tap on the mixer to the shown dough
    static constexpr double kCompleteDelay = 4.0; // shown dough to the report

    engine::EventHook<int32_t> OnCompleteCurrentAction;
    engine::CompRef<engine::ParticleSystem> waterParticles;
    engine::CompRef<engine::ParticleSystem> oilParticles;
    engine::CompRef<engine::SpriteRenderer> oilSprite;   // the oil in the bowl
    engine::CompRef<engine::SpriteRenderer> waterSprite; // the water in the bowl
    std::vector<engine::ObjRef> handsList;               // hint hands; 1 and 2 are shown here
    engine::CompRef<engine::AnimationController> animator;
    std::vector<engine::ObjRef> mixingObj; // the mixing result; 0 and 1 are shown
    engine::ObjRef flourObj;               // carries the flour's Scene_3::DragHandler

    void OnFrame() override;
    // Looks up what the pointer went down on and runs its step.
    void ShowSpot();
    // Shows the mixing result and schedules WaitForCompelte.
    void wait();
    void WaitForCompelte();
    engine::Routine FillerSprite(float time, engine::CompRef<engine::SpriteRenderer> sprite);
    // Turns a tap handle back 2 seconds after its tap.
    engine::Routine ResetRotation(engine::ObjRef nut);

    static void Describe(engine::ClassBuilder<RaycastHitScript>& c) {
        c.Field("waterParticles", &RaycastHitScript::waterParticles)
            .Field("oilParticles", &RaycastHitScript::oilParticles)
            .Field("oilSprite", &RaycastHitScript::oilSprite)
            .Field("waterSprite", &RaycastHitScript::waterSprite)
            .Field("handsList", &RaycastHitScript::handsList)
            .Field("animator", &RaycastHitScript::animator)
            .Field("mixingObj", &RaycastHitScript::mixingObj)
            .Field("flourObj", &RaycastHitScript::flourObj)
            .Method("wait", &RaycastHitScript::wait)
            .Method("WaitForCompelte", &RaycastHitScript::WaitForCompelte);
    }

private:
    void OnOilNut(engine::SceneObject& nut);
    void OnWaterNut(engine::SceneObject& nut);
    void OnMixer(engine::SceneObject& mixer);
    // The common part of both taps: hide the tap's own hint, turn it a quarter, play the sound.
    void TurnNut(engine::SceneObject& nut);
};

} // namespace Brimlow
