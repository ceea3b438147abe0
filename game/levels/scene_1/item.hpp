#pragma once
// A product at the checkout. Passing it over the "scanner" beeps, registers it on the
// checkout display, lights the scanner, and sends the product up and over onto the tray,
// where it settles with a small random spread and stops pulsing or being draggable.
#include <cstdint>
#include <limits>
#include <string>

#include "engine/assets.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace engine {
class Collider;
}

namespace Brimlow {

// What the checkout reads from a scanned product.
class IGetable {
public:
    virtual ~IGetable() = default;
    virtual engine::Sprite GetImage() const = 0;
    virtual std::string GetName() const = 0;
    virtual int GetPrice() const = 0;
};

class Item : public engine::Component, public IGetable {
public:
    std::string productName;     // shown on the display
    int productPrice = 0;        // shown and added to the total
    engine::Sprite productImage; // shown on the display
    engine::ObjRef trayPos;      // where the product finally rests (x spread added at random)
    engine::ObjRef trayUpPos;    // the point it first rises to after the scan
    engine::ObjRef handScanner;  // hint hand from this product to the scanner

    // Seconds from the scan to the rise; the rise's and the settling's glide limits.
    static constexpr double kRiseDelay = 0.2;
    static constexpr float kRiseLimit = 2.0f;
    static constexpr double kSettleDelay = 0.5;
    static constexpr float kSettleLimit = 1.0f;
    // The largest random x offset on the tray, either way.
    static constexpr float kTraySpread = 1.0f;
    // Drawn like the tray's contents once it settles: the default layer, order 0.
    static constexpr int kTraySortingLayer = 0;
    static constexpr int kTraySortingOrder = 0;
    static constexpr int kScanEffect = 16;
    static constexpr int kSettleEffect = 3;
    // The scanner's child whose sprite is the scan light.
    static constexpr size_t kScannerLightChild = 4;

    engine::Sprite GetImage() const override { return productImage; }
    std::string GetName() const override { return productName; }
    int GetPrice() const override { return productPrice; }

    void OnTriggerEnter(engine::Collider& other) override;

    // The rise toward trayUpPos; each of its frames starts one MoveToNextPos.
    engine::Routine MoveToTrayPos();
    // One settling glide onto the tray, with its own random x spread.
    engine::Routine MoveToNextPos();

    static void Describe(engine::ClassBuilder<Item>& c) {
        c.Field("productName", &Item::productName)
            .Field("productPrice", &Item::productPrice)
            .Field("productImage", &Item::productImage)
            .Field("trayPos", &Item::trayPos)
            .Field("trayUpPos", &Item::trayUpPos)
            .Field("handScanner", &Item::handScanner);
    }

private:
    // The product has been used: it stops pulsing, scanning and being dragged, and the
    // settling sound is asked for.
    void SettleFrame();

    // Every settling glide asks for the settling sound in each of its frames; the sound
    // manager skips a busy source, so one request per frame sounds the same and keeps
    // hundreds of overlapping glides from flooding it.
    uint64_t settleEffectFrame_ = std::numeric_limits<uint64_t>::max();
};

} // namespace Brimlow
