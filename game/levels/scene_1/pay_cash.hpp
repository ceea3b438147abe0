#pragma once
// Paying: once the shopping is complete the cash glides onto the counter.
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_1/inventory_handler.hpp"

namespace Brimlow {

class PayCash : public engine::Component {
public:
    engine::ObjRef cashObj;                             // the cash
    engine::ObjRef cashTargetPos;                       // where it lands on the counter
    engine::CompRef<InventoryHandler> inventoryHandler; // the handler on this object

    static constexpr double kPayDelay = 0.2;
    static constexpr float kPayLimit = 2.0f;

    void OnFirstFrame() override;
    engine::Routine MoveToCounterPos();

    static void Describe(engine::ClassBuilder<PayCash>& c) {
        c.Field("cashObj", &PayCash::cashObj).Field("cashTargetPos", &PayCash::cashTargetPos);
    }
};

} // namespace Brimlow
