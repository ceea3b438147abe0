#include "levels/scene_9/cutting_handler.hpp"

#include "engine/world.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow::Scene_9 {

void CuttingHandler::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& vegetable = other.Object();
    const bool chilli = vegetable.Name() == kChilli;
    if (!chilli && vegetable.Name() != kOnion) return;

    // The level counts the cut (and plays its chime) before the chop sounds.
    if (onCompleteCurrentAction.HasSubscribers()) onCompleteCurrentAction.Raise();
    PlayEffectIfAny(kCutEffect);
    vegetable.SetActive(false);

    const size_t kind = chilli ? 0 : 1;
    if (kind < vegitables.size())
        if (const engine::SceneObject* piece = vegitables[kind].Get()) PlacePieces(*piece);
}

void CuttingHandler::PlacePieces(const engine::SceneObject& piece) {
    engine::World& world = GetWorld();
    engine::SceneObject* tray = world.Find(kTray);
    // Without a marker the pieces come out on the station itself rather than at the origin.
    const engine::SceneObject* marker = vegiPos.Get();
    const engine::Vec3 at = marker ? marker->Position() : Object().Position();
    for (int i = 0; i < kPiecesPerVegetable; ++i) {
        engine::SceneObject& copy = world.Instantiate(piece);
        copy.SetPosition(at);
        // A scene without a tray still gets its pieces, loose in the scene.
        if (tray) copy.SetParent(tray, true);
    }
}

} // namespace Brimlow::Scene_9
