#pragma once
// Fitting the main camera to a background wider than the screen. `ScrollScript` sizes the
// camera so the background fills the screen's height; `ScrollingScript` (on the main
// camera's object) also pans sideways while the player drags on the background, within
// limits taken from the background's width. A drag that starts on an object tagged
// "MoveAble" does not pan.
#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

namespace Brimlow {

// The view shows 2 / 2.1 of the background's height, so its edges stay just off screen.
inline constexpr float kBackgroundHeightPerSize = 2.1f;

class ScrollScript : public engine::Component {
public:
    engine::CompRef<engine::SpriteRenderer> sprite; // the background picture

    void OnFirstFrame() override;

    static void Describe(engine::ClassBuilder<ScrollScript>& c) { c.Field("sprite", &ScrollScript::sprite); }
};

class ScrollingScript : public engine::Component {
public:
    engine::CompRef<engine::SpriteRenderer> sprite; // the background picture
    float boundX = 0;                               // world x of the background's right edge
    float cameraBoundX = 0;                         // half the view's width at the authored size
    bool isBackground = false;                      // the current drag may pan
    engine::Vec3 touchStart{};                      // world point under the pointer at the press

    // The camera's depth while panning, and how far inside each edge the view stops.
    static constexpr float kCameraDepth = -100;
    static constexpr float kLeftMargin = 1.7f;
    static constexpr float kRightMargin = 0.2f;

    // Decides from what lies under the pointer whether the drag may pan. Runs on every
    // press, before that drag's first panning frame.
    void ShowSpot();

    // The range of camera x that keeps the view on the background.
    float MinX() const { return cameraBoundX - boundX + kLeftMargin; }
    float MaxX() const { return boundX - cameraBoundX + kRightMargin; }

    void OnFirstFrame() override;
    void OnFrame() override;

    static void Describe(engine::ClassBuilder<ScrollingScript>& c) {
        c.Field("sprite", &ScrollingScript::sprite)
            .Field("isBackground", &ScrollingScript::isBackground)
            .Method("ShowSpot", &ScrollingScript::ShowSpot);
    }

private:
    engine::Vec3 PointerWorld() const;
};

} // namespace Brimlow
