#pragma once
// The design screen (the world's screen size, 1280x720) shown in a window of any shape:
// scaled evenly to fit and centred, with bars on the two sides that are too long.
#include "engine/math.hpp"

namespace frontend {

// A rectangle in output pixels, origin top left.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class Letterbox {
public:
    // `window` is the size that pointer events use, `output` the drawable size in pixels
    // (larger on high-density screens).
    Letterbox(engine::Vec2 design, engine::Vec2 window, engine::Vec2 output);

    engine::Vec2 Design() const { return design_; }
    // Where the design screen lies in the output, in output pixels.
    const PixelRect& Viewport() const { return viewport_; }
    // Output pixels per design pixel.
    float Scale() const { return scale_; }

    struct Point {
        engine::Vec2 design; // design pixels, origin bottom left, clamped to the screen
        bool inside = false; // false: the point lay on a bar and was clamped
    };
    // A point in window coordinates (origin top left) on the design screen.
    Point WindowToDesign(engine::Vec2 window) const;
    // A design rectangle (origin bottom left) in output pixels (origin top left).
    PixelRect DesignToOutput(engine::Vec2 min, engine::Vec2 max) const;
    engine::Vec2 DesignToOutput(engine::Vec2 design) const;

private:
    engine::Vec2 design_;
    engine::Vec2 pixelsPerWindowUnit_;
    PixelRect viewport_;
    float scale_ = 1;
};

} // namespace frontend
