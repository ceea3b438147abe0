#pragma once
// Level 9's cutting station: a chilli or an onion that enters its trigger is cut. The station
// tells the level first, then sounds the chop, hides the vegetable and drops five pieces of it
// into the tray, where the pieces settle with their own physics.
#include <vector>

#include "engine/animation.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"

namespace Brimlow::Scene_9 {

class CuttingHandler : public engine::Component {
public:
    static constexpr int kCutEffect = 8;
    static constexpr int kPiecesPerVegetable = 5;
    static constexpr const char* kChilli = "Chilli";
    static constexpr const char* kOnion = "Onion";
    static constexpr const char* kTray = "Tray_Front";

    engine::EventHook<> onCompleteCurrentAction; // raised once per vegetable cut
    std::vector<engine::ObjRef> vegitables;      // piece templates: 0 chilli, 1 onion
    engine::ObjRef vegiPos;                      // where the pieces appear
    engine::CompRef<engine::AnimationController> animator;

    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::ClassBuilder<CuttingHandler>& c) {
        c.Field("vegitables", &CuttingHandler::vegitables)
            .Field("vegiPos", &CuttingHandler::vegiPos)
            .Field("animator", &CuttingHandler::animator);
    }

private:
    void PlacePieces(const engine::SceneObject& piece);
};

} // namespace Brimlow::Scene_9
