#pragma once
// A see-through plain colour blended straight into the pixels of a software-drawn window,
// in place of SDL's copy of a plain tile at that alpha: the same sums on four pixels at a
// time, where SDL's blitter does two. The bits are those SDL's copy gives: each colour and
// alpha is checked once against SDL's own blit of a tile on every value a channel can hold,
// and one that does not match (SDL has other loops for some alphas) is left to SDL.
#include <SDL.h>

#include <vector>

namespace frontend {

class PlainBlend {
public:
    // Blends `color` (its alpha the copy's) over `rect` of `target`, a surface of 32-bit
    // pixels without alpha, as SDL's copy of a tile of that colour in the target's format
    // would. False (nothing drawn) when SDL would give other bits or the target does not
    // suit; `rect` must lie inside the target.
    bool Blend(SDL_Surface* target, const SDL_Rect& rect, SDL_Color color);

    // The sums alone, on `pixels` pixels of one row: each byte d of a pixel becomes
    // d + ((((s - d) * alpha) mod 2^16) >> 8) mod 2^8, s the byte of `rgb` (the colour as a
    // pixel of the row's format) in its place; the bytes set in `kept` stay as they are.
    static void BlendRow(Uint32* row, int pixels, Uint32 rgb, Uint8 alpha, Uint32 kept);

private:
    // Whether BlendRow gives SDL's bits for this format, colour and alpha.
    bool SameAsSdl(Uint32 format, Uint32 rgb, Uint8 alpha);

    struct Verdict {
        Uint32 format = 0;
        Uint32 rgb = 0;
        Uint8 alpha = 0;
        bool same = false;
    };
    std::vector<Verdict> verdicts_;
};

} // namespace frontend
