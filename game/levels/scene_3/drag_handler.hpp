#pragma once
// Level 3's flour: dragged into the bowl, where it dusts and fades the flour in; every
// release shows the mixer's hint hand, opens the mixer's collider and glides the flour back
// to where it started.
#include "engine/builtin.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "shell/drag.hpp"

namespace Brimlow::Scene_3 {

class DragHandler : public Drag::MainDragSprite {
public:
    static constexpr int kBowlEffect = 7;
    static constexpr float kFlourFadeSeconds = 2;

    engine::CompRef<engine::SpriteRenderer> floorSprite; // the flour in the bowl
    engine::ObjRef mixerHand;                            // its parent is the mixer's tappable part
    engine::Vec3 startPos{};                             // the position before the first frame
    engine::ObjRef Hand;                                 // the flour's own hint hand

    void OnFirstFrame() override;
    void OnPointerPress() override;
    void OnPointerRelease() override;
    engine::Routine BackToStartPos(engine::Vec3 target) override;
    void OnTriggerEnter(engine::Collider& other) override;
    engine::Routine FillerSprite(float time, engine::CompRef<engine::SpriteRenderer> sprite);

    static void Describe(engine::ClassBuilder<DragHandler>& c) {
        c.Base<Drag::MainDragSprite>()
            .Field("floorSprite", &DragHandler::floorSprite)
            .Field("mixerHand", &DragHandler::mixerHand)
            .Field("Hand", &DragHandler::Hand);
    }
};

} // namespace Brimlow::Scene_3
