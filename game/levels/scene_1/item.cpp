/*
 * Runs a product's way from scan to tray. A trigger entry with the scanner registers the product
 * and starts the rise, whose frames each start a settling glide, so rise and glides overlap on the
 * same object. SettleFrame then switches off the product's behaviour after each settling step.
 */
#include "levels/scene_1/item.hpp"

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "levels/scene_1/checkout_glide.hpp"
#include "levels/scene_1/drag_handler.hpp"
#include "levels/scene_1/inventory_handler.hpp"
#include "shell/hint_components.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow {

void Item::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& scanner = other.Object();
    if (scanner.Name() != "scanner") return;
    PlayEffectIfAny(kScanEffect);
    // A scene without a checkout display still lets the product travel to the tray.
    if (InventoryHandler* inventory = InventoryHandler::instance.Get()) inventory->GetItemData(*this);
    StartRoutine(MoveToTrayPos());
    // The light is child index 4, so the scanner needs at least five children for the lookup.
    if (scanner.ChildCount() > kScannerLightChild)
        if (auto* light = scanner.Child(kScannerLightChild).GetComponent<engine::SpriteRenderer>())
            light->SetEnabled(true);
    if (engine::SceneObject* hand = handScanner.Get())
        if (auto* sprite = hand->GetComponentInChildren<engine::SpriteRenderer>()) sprite->SetEnabled(false);
}

engine::Routine Item::MoveToTrayPos() {
    co_await engine::WaitSeconds(kRiseDelay);
    float t = 0;
    for (;;) {
        // The reference is resolved again in every frame because the target may disappear between
        // frames; the rise then ends early.
        engine::SceneObject* up = trayUpPos.Get();
        if (!up) co_return;
        Scene_1::GlideStepToward(Object(), up->Position(), t);
        co_await engine::WaitOneFrame{};
        StartRoutine(MoveToNextPos());
        if (t > kRiseLimit) co_return;
    }
}

engine::Routine Item::MoveToNextPos() {
    // Drawn once, before the wait, so this glide keeps one rest point: a tray at x 5 and a draw of
    // 0.4 give 5.4 throughout.
    float randXPos = GetWorld().Rng().Range(-kTraySpread, kTraySpread);
    co_await engine::WaitSeconds(kSettleDelay);
    float t = 0;
    for (;;) {
        engine::SceneObject* tray = trayPos.Get();
        if (!tray) co_return;
        engine::Vec3 rest = tray->Position();
        Scene_1::GlideStepToward(Object(), {rest.x + randXPos, rest.y, rest.z}, t);
        if (auto* sprite = GetComponent<engine::SpriteRenderer>()) {
            sprite->sortingLayer = kTraySortingLayer;
            sprite->sortingOrder = kTraySortingOrder;
        }
        co_await engine::WaitOneFrame{};
        // Called after every step, not at the end of the glide, so dragging stops after the first
        // settling frame.
        SettleFrame();
        if (t > kSettleLimit) co_return;
    }
}

void Item::SettleFrame() {
    if (auto* pulse = GetComponent<ObjectsScalePingPong>()) pulse->SetEnabled(false);
    SetEnabled(false);
    if (auto* drag = GetComponent<Scene_1::DragHandler>()) drag->SetEnabled(false);
    uint64_t frame = GetWorld().Time().frame;
    // With three glides in frame 900, the first stores 900 and asks for the sound and the other
    // two return here. The initial maximum value lets the very first call through.
    if (frame == settleEffectFrame_) return;
    settleEffectFrame_ = frame;
    PlayEffectIfAny(kSettleEffect);
}

} // namespace Brimlow
