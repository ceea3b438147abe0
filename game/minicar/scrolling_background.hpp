#pragma once
// The road: its texture slides with the game clock, so it stands still while paused.
#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"

class ScrollingBackground : public engine::Component {
public:
    engine::CompRef<engine::SpriteRenderer> rend; // the road's own, fetched before the first frame
    float scrollSpeed = 10.5f;                    // texture offset per second of game time
    bool xAxis = false;                           // scroll along x; along y otherwise

    void OnFirstFrame() override;
    void OnFrame() override;

    static void Describe(engine::ClassBuilder<ScrollingBackground>& c) {
        c.Field("scrollSpeed", &ScrollingBackground::scrollSpeed).Field("xAxis", &ScrollingBackground::xAxis);
    }
};
