#pragma once
// The checkout display and scan counter: every scan shows the product's name, price and
// picture and the running total; from the fourth scan on, each scan announces that the
// shopping is complete.
#include <memory>
#include <string>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "levels/scene_1/item.hpp"

namespace Brimlow {

class InventoryHandler : public engine::Component {
public:
    engine::EventHook<int> OnCompleteCounterAction; // raised with kCompleteValue from the fourth scan on
    engine::CompRef<engine::Text> productText;      // the last scanned product
    engine::CompRef<engine::Text> totalPriceText;   // the running total
    engine::CompRef<engine::SpriteRenderer> image;  // the last scanned product's picture
    std::string information;                        // the last product text
    std::vector<std::unique_ptr<Item>> item;        // one record per scan
    int totalPrice = 0;                             // sum of the scanned prices
    int count = 0;                                  // scans registered
    static engine::CompRef<InventoryHandler> instance;

    // Scans from which the shopping counts as complete, and the value then announced.
    static constexpr int kScansToComplete = 4;
    static constexpr int kCompleteValue = 2;

    ~InventoryHandler() override;

    // Registers one scan of `getable`.
    void GetItemData(const IGetable& getable);

    void OnFirstFrame() override;
    void OnDestroyed() override;

    static void Describe(engine::ClassBuilder<InventoryHandler>& c) {
        c.Field("productText", &InventoryHandler::productText)
            .Field("totalPriceText", &InventoryHandler::totalPriceText)
            .Field("image", &InventoryHandler::image);
    }
};

} // namespace Brimlow
