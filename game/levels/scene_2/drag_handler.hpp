#pragma once
// A flour bag of level 2. It follows the pointer while held and stays where it is let go.
// When it enters the "wooden cart" it hides itself, shows the bag picture on the cart, hides
// its hint hand, brings up the steering control and counts the arrival in the settings
// store ("count", shared by both bags). The first arrival enables `col` and glides the
// camera to x = -3.72; the second raises `onCompleteAction` with 3 and starts the count over.
#include "engine/builtin.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "shell/drag.hpp"

namespace Brimlow::Scene_2 {

class DragHandler : public Drag::MainDragSprite {
public:
    engine::EventHook<int> onCompleteAction;      // raised with 3 when the second bag arrives
    engine::ObjRef cameraObj;                     // the camera, glided after the first arrival
    engine::CompRef<engine::PolygonCollider> col; // enabled by the first arrival
    engine::ObjRef hand;                          // this bag's hint hand, hidden on arrival
    engine::ObjRef Steering;                      // the steering control, shown on arrival

    static constexpr const char* kCartName = "wooden cart";
    static constexpr size_t kCartBagChild = 2;    // the bag picture on the cart
    static constexpr int kArrivalsToComplete = 2; // arrivals counted before the level ends
    static constexpr int kCompleteValue = 3;      // what the level reports: level 3 opens
    static constexpr float kFirstArrivalCameraX = -3.72f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPointerPress() override;
    void OnPointerRelease() override;
    engine::Routine BackToStartPos(engine::Vec3 startPos) override;
    void OnTriggerEnter(engine::Collider& other) override;

    // Glides `obj` sideways to `targetXPos` (see glide_to_x.hpp), not started.
    engine::Routine MoveToTargetPos(engine::ObjRef obj, float targetXPos);

    static void Describe(engine::ClassBuilder<DragHandler>& c) {
        c.Field("cameraObj", &DragHandler::cameraObj)
            .Field("col", &DragHandler::col)
            .Field("hand", &DragHandler::hand)
            .Field("Steering", &DragHandler::Steering);
    }

private:
    void ShowBagOnCart(const engine::SceneObject& cart) const;
};

} // namespace Brimlow::Scene_2
