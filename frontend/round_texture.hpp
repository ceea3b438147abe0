#pragma once
// Square textures drawn from a round shape: each pixel's colour comes from its distance to
// the centre, so discs and soft dots are made in one place.
#include <SDL.h>

#include <cmath>

namespace frontend {

// A `side` x `side` texture, blended, whose pixel at distance `r` from the centre (0 at the
// centre, 1 at the middle of an edge) is `shade(r)`; null when SDL cannot make it.
template <typename Shade>
SDL_Texture* MakeRoundTexture(SDL_Renderer* renderer, int side, Shade shade) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    const auto n = static_cast<float>(side);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < side; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1;
            float dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            SDL_Color c = shade(std::sqrt(dx * dx + dy * dy));
            row[x] = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
        }
    }
    SDL_UnlockSurface(s);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

} // namespace frontend
