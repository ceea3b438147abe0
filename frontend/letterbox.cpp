/*
 * Fits the design screen into the output with one scale and a centred viewport, both set by the
 * constructor. The conversions rest on these and flip y, which grows upwards in the design and
 * downwards in the window and output.
 */
#include "letterbox.hpp"

#include <algorithm>

namespace frontend {

Letterbox::Letterbox(engine::Vec2 design, engine::Vec2 window, engine::Vec2 output) : design_(design) {
    pixelsPerWindowUnit_ = {window.x > 0 ? output.x / window.x : 1, window.y > 0 ? output.y / window.y : 1};
    if (design.x <= 0 || design.y <= 0 || output.x <= 0 || output.y <= 0) {
        // Scale 0 marks an empty screen; WindowToDesign tests for it before dividing.
        scale_ = 0;
        viewport_ = {0, 0, 0, 0};
        return;
    }
    // The smaller ratio fits both sides: 1280x720 in 1920x1200 gives min(1.5, 1.67) = 1.5, so
    // 1920x1080 with bars of 60 above and below.
    scale_ = std::min(output.x / design.x, output.y / design.y);
    float w = design.x * scale_, h = design.y * scale_;
    viewport_ = {(output.x - w) / 2, (output.y - h) / 2, w, h};
}

Letterbox::Point Letterbox::WindowToDesign(engine::Vec2 window) const {
    if (scale_ <= 0) return {{0, 0}, false};
    float ox = window.x * pixelsPerWindowUnit_.x, oy = window.y * pixelsPerWindowUnit_.y;
    float x = (ox - viewport_.x) / scale_;
    float y = design_.y - (oy - viewport_.y) / scale_;
    bool inside = x >= 0 && x <= design_.x && y >= 0 && y <= design_.y;
    return {{std::clamp(x, 0.0f, design_.x), std::clamp(y, 0.0f, design_.y)}, inside};
}

engine::Vec2 Letterbox::DesignToOutput(engine::Vec2 d) const {
    return {viewport_.x + d.x * scale_, viewport_.y + (design_.y - d.y) * scale_};
}

PixelRect Letterbox::DesignToOutput(engine::Vec2 min, engine::Vec2 max) const {
    engine::Vec2 topLeft = DesignToOutput(engine::Vec2{min.x, max.y});
    return {topLeft.x, topLeft.y, (max.x - min.x) * scale_, (max.y - min.y) * scale_};
}

} // namespace frontend
