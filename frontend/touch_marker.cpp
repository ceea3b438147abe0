#include "touch_marker.hpp"

#include <algorithm>
#include <cmath>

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
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSide; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / kSide * 2 - 1;
            float dy = (static_cast<float>(y) + 0.5f) / kSide * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float edge = std::clamp((1 - r) * kSide / 2, 0.0f, 1.0f); // a pixel of smoothing at the rim
            bool rim = r > 0.78f;
            Uint8 shade = rim ? 60 : 255;
            float alpha = (rim ? 0.85f : 0.5f) * edge;
            row[x] = SDL_MapRGBA(s->format, shade, shade, static_cast<Uint8>(rim ? 80 : 255),
                                 static_cast<Uint8>(std::lround(alpha * 255)));
        }
    }
    SDL_UnlockSurface(s);
    disc_ = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (disc_) SDL_SetTextureBlendMode(disc_, SDL_BLENDMODE_BLEND);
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
