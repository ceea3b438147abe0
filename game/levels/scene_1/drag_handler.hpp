#pragma once
// A product's drag at the checkout. Until the camera pans, a held product follows the
// pointer only above the counter's edge (y = -1.7). Let go before it has touched the
// "tray", it glides back to where it started; once it has touched the tray, it stays
// where it is dropped.
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_1/move_tray.hpp"
#include "shell/drag.hpp"

namespace engine {
class Collider;
}

namespace Brimlow::Scene_1 {

class DragHandler : public Drag::MainDragSprite {
public:
    engine::ObjRef handStart;           // hint hand for dragging the product to the tray
    engine::Vec3 startPos{};            // the world position before the first frame
    engine::CompRef<MoveTray> moveTray; // the scene's tray, found before the first frame
    bool isTrigger = false;             // the product has touched the "tray"; never cleared
    bool isStart = false;               // the camera pan has started

    // Below this line a held product does not follow, until the pan starts.
    static constexpr float kDragFloorY = -1.7f;
    static constexpr int kBackEffect = 13;
    static constexpr int kTrayEffect = 3;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPointerPress() override;
    void OnPointerRelease() override;
    // Plays the glide-back sound now and returns the glide, not started.
    engine::Routine BackToStartPos(engine::Vec3 backTo) override;
    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::ClassBuilder<DragHandler>& c) { c.Field("handStart", &DragHandler::handStart); }
};

} // namespace Brimlow::Scene_1
