#pragma once
// The tray counts the products that enter it. From the fourth on, each entry pans the
// camera to the far end of the shop (announcing the pan, which frees the products' drag
// limit) and places the counter objects there.
#include <vector>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace engine {
class Collider;
}

namespace Brimlow {

class MoveTray : public engine::Component {
public:
    engine::EventHook<bool> onMoveTray;         // raised with true as the pan starts
    engine::CompRef<engine::Camera> mainCamera; // the camera to pan
    std::vector<engine::ObjRef> itemsToMove;    // the counter objects, the first four placed
    engine::ObjRef itemCounterPos;              // where they are placed
    int countItems = 0;                         // product entries so far

    static constexpr int kItemsToPan = 4;
    static constexpr double kPanDelay = 2.0;
    static constexpr double kPlaceDelay = 2.4;
    static constexpr float kPanX = 8.0f;
    static constexpr float kPanLimit = 2.0f;
    // The random x offsets of the counter objects.
    static constexpr float kPlaceMinX = -1.0f, kPlaceMaxX = 1.5f;
    static constexpr size_t kItemsPlaced = 4;

    void OnTriggerEnter(engine::Collider& other) override;
    engine::Routine MoveToTargetPos();
    void MoveItemsToTargetPos();

    static void Describe(engine::ClassBuilder<MoveTray>& c) {
        c.Field("mainCamera", &MoveTray::mainCamera)
            .Field("itemsToMove", &MoveTray::itemsToMove)
            .Field("itemCounterPos", &MoveTray::itemCounterPos)
            .Method("MoveItemsToTargetPos", &MoveTray::MoveItemsToTargetPos);
    }
};

} // namespace Brimlow
