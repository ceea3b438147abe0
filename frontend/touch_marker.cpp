#include "touch_marker.hpp"

#include <algorithm>
#include <cmath>

#include "round_texture.hpp"

namespace frontend {

TouchMarker::~TouchMarker() {
    if (disc_) SDL_DestroyTexture(disc_);
}

void TouchMarker::Follow(const engine::InputState& in, double seconds) {
    if (in.pressed || in.held || in.released) at_ = in.pointer;
    held_ = in.held || in.pressed;
    if (held_ || in.released)
        sinceRelease_ = 0;
    else
        sinceRelease_ = std::min(kFade, sinceRelease_ + std::max(0.0, seconds));
}

float TouchMarker::Strength() const {
    if (held_) return 1;
    return static_cast<float>(std::clamp(1 - sinceRelease_ / kFade, 0.0, 1.0));
}

// A white disc, see-through in the middle, with a dark soft rim that shows on light and
// dark scenes alike.
SDL_Texture* TouchMarker::Disc() {
    if (disc_) return disc_;
    constexpr int kSide = 96;
    disc_ = MakeRoundTexture(renderer_, kSide, [](float r) {
        float edge = std::clamp((1 - r) * kSide / 2, 0.0f, 1.0f); // a pixel of smoothing at the rim
        bool rim = r > 0.78f;
        Uint8 shade = rim ? 60 : 255;
        float alpha = (rim ? 0.85f : 0.5f) * edge;
        return SDL_Color{shade, shade, static_cast<Uint8>(rim ? 80 : 255),
                         static_cast<Uint8>(std::lround(alpha * 255))};
    });
    return disc_;
}

void TouchMarker::Draw(const Letterbox& box) {
    float strength = Strength();
    if (strength <= 0) return;
    SDL_Texture* disc = Disc();
    if (!disc) return;
    // Let go, it shrinks a little as it fades.
    float side = kSize * box.Scale() * (held_ ? 1.0f : 0.8f + 0.2f * strength);
    engine::Vec2 c = box.DesignToOutput(at_);
    SDL_SetTextureAlphaMod(disc, static_cast<Uint8>(std::lround(strength * 255)));
    SDL_FRect dst{c.x - side / 2, c.y - side / 2, side, side};
    SDL_RenderCopyF(renderer_, disc, nullptr, &dst);
}

} // namespace frontend
