#pragma once
// On a cut vegetable piece: pieces are all placed at one point, so before its first frame
// each one steps a little aside and is tossed, and the pile spreads out over the tray floor
// instead of balancing in a column.
#include "engine/component.hpp"
#include "engine/registry.hpp"

namespace Brimlow::Scene_9 {

class PieceScatter : public engine::Component {
public:
    float spread = 0.3f; // largest sideways step, world units
    float toss = 1.5f;   // largest sideways and upward speed, units per second

    void OnFirstFrame() override;

    static void Describe(engine::ClassBuilder<PieceScatter>& c) {
        c.Field("spread", &PieceScatter::spread).Field("toss", &PieceScatter::toss);
    }
};

} // namespace Brimlow::Scene_9
