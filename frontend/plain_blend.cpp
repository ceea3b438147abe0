/*
 * Blends one colour at one alpha over a rectangle of a 32-bit surface, with byte sums that have to
 * agree with SDL's own blit. Blend checks the target, maps the colour to a pixel of its format and
 * gets the mask of bytes to leave alone from UnusedBytes. SameAsSdl then runs BlendRow and an SDL
 * blit on the same trial row and remembers the outcome in verdicts_. The target's rows go through
 * BlendRow only when the two agree, so a false result leaves its pixels as they were.
 */
#include "plain_blend.hpp"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace frontend {

namespace {

// One byte of a pixel, by the sums of BlendRow.
Uint32 BlendByte(Uint32 d, Uint32 s, Uint32 alpha) {
    // Difference and product wrap at 16 bits and the sum at 8, so a darker colour needs no sign.
    // With d 200, s 100 and alpha 128, -100 becomes 65436, the product 52736 and its high byte
    // 206; 200 + 206 wraps to 150.
    const auto t = static_cast<Uint16>(static_cast<Uint16>(s - d) * alpha);
    return (d + (t >> 8u)) & 0xffu;
}

// The bytes of a 32-bit pixel of `format` that hold no colour.
bool UnusedBytes(Uint32 format, Uint32& kept) {
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (!SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a) || bpp != 32 || a != 0) return false;
    // With the colours in the low three bytes this is 0xff000000.
    kept = ~(r | g | b);
    // Whole bytes only: every colour channel a byte of its own.
    for (Uint32 mask : {r, g, b})
        if (mask != 0xffu && mask != 0xff00u && mask != 0xff0000u && mask != 0xff000000u) return false;
    return true;
}

} // namespace

void PlainBlend::BlendRow(Uint32* row, int pixels, Uint32 rgb, Uint8 alpha, Uint32 kept) {
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each byte in a 16-bit lane: the same sums, the same bits.
    Uint16 s[4], a[4];
    for (int k = 0; k < 4; ++k) {
        s[k] = static_cast<Uint16>((rgb >> (8 * k)) & 0xffu);
        // A multiplier of 0 makes the product 0, so a kept byte becomes d + 0 and needs no masking
        // afterwards.
        a[k] = ((kept >> (8 * k)) & 0xffu) != 0 ? Uint16{0} : Uint16{alpha};
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_setr_epi16(static_cast<short>(s[0]), static_cast<short>(s[1]), static_cast<short>(s[2]),
                                       static_cast<short>(s[3]), static_cast<short>(s[0]), static_cast<short>(s[1]),
                                       static_cast<short>(s[2]), static_cast<short>(s[3]));
    const __m128i a16 = _mm_setr_epi16(static_cast<short>(a[0]), static_cast<short>(a[1]), static_cast<short>(a[2]),
                                       static_cast<short>(a[3]), static_cast<short>(a[0]), static_cast<short>(a[1]),
                                       static_cast<short>(a[2]), static_cast<short>(a[3]));
    for (; i + 4 <= pixels; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + i);
        const __m128i d = _mm_loadu_si128(at);
        // The low 16 bits of each product are kept, as in BlendByte. After the shift a lane is at
        // most 255, so the pack below cannot saturate, and the 8-bit add wraps like the & 0xff
        // there.
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(s16, _mm_unpacklo_epi8(d, zero)), a16), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(s16, _mm_unpackhi_epi8(d, zero)), a16), 8);
        _mm_storeu_si128(at, _mm_add_epi8(d, _mm_packus_epi16(lo, hi)));
    }
#endif
    // Takes the up to three pixels left over, or the whole row without SSE2.
    for (; i < pixels; ++i) {
        const Uint32 d = row[i];
        Uint32 out = d & kept;
        for (Uint32 shift = 0; shift < 32; shift += 8)
            if (((kept >> shift) & 0xffu) == 0)
                out |= BlendByte((d >> shift) & 0xffu, (rgb >> shift) & 0xffu, alpha) << shift;
        row[i] = out;
    }
}

bool PlainBlend::SameAsSdl(Uint32 format, Uint32 rgb, Uint8 alpha) {
    for (const Verdict& v : verdicts_)
        if (v.format == format && v.rgb == rgb && v.alpha == alpha) return v.same;
    // SDL's copy of a tile of the colour at this alpha onto every value each byte can hold,
    // against the same done here.
    constexpr int kValues = 256;
    Uint32 kept = 0;
    bool same = UnusedBytes(format, kept);
    SDL_Surface* tile = same ? SDL_CreateRGBSurfaceWithFormat(0, kValues, 1, 32, format) : nullptr;
    SDL_Surface* probe = tile ? SDL_CreateRGBSurfaceWithFormat(0, kValues, 1, 32, format) : nullptr;
    // A null probe covers an unsuitable format and a failed allocation alike, and stops the chain
    // before tile is used.
    same = probe != nullptr && SDL_FillRect(tile, nullptr, rgb) == 0 &&
           SDL_SetSurfaceBlendMode(tile, SDL_BLENDMODE_BLEND) == 0 && SDL_SetSurfaceAlphaMod(tile, alpha) == 0 &&
           SDL_SetSurfaceColorMod(tile, 255, 255, 255) == 0;
    if (same) {
        Uint32 mine[kValues];
        auto* theirs = static_cast<Uint32*>(probe->pixels);
        // Each pixel repeats its index in all four bytes, so 0x80 gives 0x80808080. The comparison
        // thus covers the kept byte too.
        for (Uint32 v = 0; v < kValues; ++v) mine[v] = theirs[v] = v * 0x01010101u;
        same = SDL_BlitSurface(tile, nullptr, probe, nullptr) == 0;
        BlendRow(mine, kValues, rgb, alpha, kept);
        same = same && std::memcmp(mine, theirs, sizeof mine) == 0;
    }
    if (probe) SDL_FreeSurface(probe);
    if (tile) SDL_FreeSurface(tile);
    // Refusals are stored as well, so the trial is not repeated for them.
    verdicts_.push_back({format, rgb, alpha, same});
    return same;
}

bool PlainBlend::Blend(SDL_Surface* target, const SDL_Rect& rect, SDL_Color color) {
    if (!target || !target->format || target->format->BytesPerPixel != 4 || rect.w <= 0 || rect.h <= 0 || rect.x < 0 ||
        rect.y < 0 || rect.x + rect.w > target->w || rect.y + rect.h > target->h)
        return false;
    const Uint32 format = target->format->format;
    const Uint32 rgb = SDL_MapRGB(target->format, color.r, color.g, color.b);
    Uint32 kept = 0;
    if (!UnusedBytes(format, kept) || !SameAsSdl(format, rgb, color.a)) return false;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    // Read after locking, since SDL only promises valid pixels of such a surface while it is
    // locked.
    auto* pixels = static_cast<Uint8*>(target->pixels);
    for (int y = rect.y; y < rect.y + rect.h; ++y)
        BlendRow(reinterpret_cast<Uint32*>(pixels + static_cast<ptrdiff_t>(y) * target->pitch) + rect.x, rect.w, rgb,
                 color.a, kept);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

} // namespace frontend
