/*
 * Keeps the checkout's tally: a scan arrives through GetItemData, is stored as a record and then
 * shown on whichever display parts are set. Other components reach the display through the static
 * instance, which is filled on the first frame and forgotten when the component goes.
 */
#include "levels/scene_1/inventory_handler.hpp"

#include "shell/instance_ref.hpp"

namespace Brimlow {

engine::CompRef<InventoryHandler> InventoryHandler::instance;

InventoryHandler::~InventoryHandler() { ForgetInstance(instance, this); }

void InventoryHandler::OnFirstFrame() {
    instance = RefAs<InventoryHandler>();
    item.clear();
}

void InventoryHandler::OnDestroyed() { ForgetInstance(instance, this); }

void InventoryHandler::GetItemData(const IGetable& getable) {
    // The record is a separate Item owned by the vector; only its name, price and picture are
    // filled.
    auto record = std::make_unique<Item>();
    record->productName = getable.GetName();
    record->productPrice = getable.GetPrice();
    record->productImage = getable.GetImage();
    item.push_back(std::move(record));

    information = "Product Name: " + getable.GetName() + "\n Product Price: " + std::to_string(getable.GetPrice());
    if (engine::Text* text = productText.Get()) text->text = information;

    // The sum goes on even without a total text: prices 3 and 5 make 8.
    totalPrice += getable.GetPrice();
    if (engine::Text* text = totalPriceText.Get()) text->text = "Total Amount: " + std::to_string(totalPrice);

    if (engine::SpriteRenderer* picture = image.Get()) picture->sprite = getable.GetImage();

    ++count;
    if (count >= kScansToComplete && OnCompleteCounterAction.HasSubscribers())
        OnCompleteCounterAction.Raise(kCompleteValue);
}

} // namespace Brimlow
