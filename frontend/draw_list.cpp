/*
 * Records drawing requests as a list of commands and replays them later, in order, on an SDL
 * renderer. The recording methods append to commands_, and quads also add their corners to
 * vertices_. LastCover scans the list for the last command that hides everything drawn before it,
 * and Submit can start drawing from such an index. While replaying, Submit may hand a plain tile
 * to BlendPlainCopy, which writes to the window surface instead of going through the renderer.
 * Textures are kept as bare pointers, so they must outlive the replay.
 */
#include "draw_list.hpp"

#include <algorithm>
#include <cmath>

#include "plain_blend.hpp"

namespace frontend {

void DrawList::Clip(const SDL_Rect* clip) {
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawCommand::Kind::Clip;
    // A null clip means no clipping and is kept as a flag. Otherwise the rectangle is copied, so
    // the caller's need not survive the call.
    c.whole = clip == nullptr;
    if (clip) c.clip = *clip;
}

void DrawList::Fill(const SDL_FRect& dst, SDL_Color color, SDL_BlendMode blend) {
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawCommand::Kind::Fill;
    c.dst = dst;
    c.color = color;
    c.blend = blend;
}

void DrawList::Copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color tint,
                    SDL_BlendMode blend) {
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawCommand::Kind::Copy;
    c.texture = texture;
    c.blend = blend;
    c.hasSrc = src != nullptr;
    if (src) c.src = *src;
    c.dst = dst;
    c.color = tint;
}

void DrawList::CopyPlainTile(SDL_Texture* tile, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color color) {
    // The white tint leaves the tile's own colours alone and passes on only the alpha, for when
    // the renderer does the copy. The full colour goes into plain, which Submit checks for a
    // nonzero alpha before trying the direct blend.
    Copy(tile, &src, dst, SDL_Color{255, 255, 255, color.a}, SDL_BLENDMODE_BLEND);
    commands_.back().plain = color;
}

void DrawList::CopyEx(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color tint, double angle,
                      SDL_FPoint pivot, SDL_RendererFlip flip) {
    Copy(texture, src, dst, tint, SDL_BLENDMODE_BLEND);
    DrawCommand& c = commands_.back();
    // Copy has filled the shared fields. Changing the kind afterwards makes Submit use the
    // rotating call and keeps LastCover from counting this as a cover.
    c.kind = DrawCommand::Kind::CopyEx;
    c.angle = angle;
    c.pivot = pivot;
    c.flip = flip;
}

void DrawList::Quad(SDL_Texture* texture, const SDL_Vertex (&v)[4]) {
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawCommand::Kind::Geometry;
    c.texture = texture;
    // An index is stored, not a pointer, because vertices_ may reallocate as more quads are added.
    c.firstVertex = static_cast<int>(vertices_.size());
    c.vertexCount = 4;
    vertices_.insert(vertices_.end(), v, v + 4);
}

namespace {
bool Whole(float v) { return std::floor(v) == v; }

// A copy of a plain tile blended straight into the window's pixels, when the renderer draws
// them in software and the copy is unscaled at whole pixels; what is queued is drawn first.
// False: copy it through the renderer.
bool BlendPlainCopy(SDL_Renderer* renderer, PlainBlend& plain, const DrawCommand& c, const SDL_Rect* clip) {
    const SDL_FRect& d = c.dst;
    if (!Whole(d.x) || !Whole(d.y) || !Whole(d.w) || !Whole(d.h) ||
        (c.hasSrc && (static_cast<float>(c.src.w) != d.w || static_cast<float>(c.src.h) != d.h)))
        return false;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    SDL_RendererInfo info{};
    if (!window || SDL_GetRenderTarget(renderer) || SDL_GetRendererInfo(renderer, &info) != 0 ||
        (info.flags & SDL_RENDERER_SOFTWARE) == 0)
        return false;
    float sx = 0, sy = 0;
    SDL_RenderGetScale(renderer, &sx, &sy);
    SDL_Rect view{};
    SDL_RenderGetViewport(renderer, &view);
    // With scale 1 and the viewport at the origin, destination coordinates are also surface pixel
    // coordinates, which the code below relies on.
    if (sx != 1 || sy != 1 || view.x != 0 || view.y != 0) return false;
    // SDL may still hold earlier draws in its batch. Unflushed, they would land on top of the tile
    // blended here.
    if (SDL_RenderFlush(renderer) != 0) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    // The pixels SDL's copy would write: inside the output, the viewport and the clip.
    const SDL_Rect rect{static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.w), static_cast<int>(d.h)};
    const SDL_Rect output{0, 0, std::min(surface->w, view.w), std::min(surface->h, view.h)};
    SDL_Rect area{};
    // An empty intersection leaves no pixels to write, so the copy counts as done. A 16 wide tile
    // at x = -4 is cut to x = 0, width 12.
    if (!SDL_IntersectRect(&rect, &output, &area) || (clip && !SDL_IntersectRect(&area, clip, &area))) return true;
    return plain.Blend(surface, area, c.plain);
}
} // namespace

size_t DrawList::LastCover(int width, int height) const {
    const SDL_Rect output{0, 0, width, height};
    bool clipHoldsAll = true;
    size_t last = kNoCover;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const DrawCommand& c = commands_[i];
        if (c.kind == DrawCommand::Kind::Clip) {
            SDL_Rect both{};
            // The clip holds the whole output when their intersection equals the output. For
            // 640x480, a clip at -10,-10 sized 700x500 passes, while one at 0,0 sized 640x479
            // fails.
            clipHoldsAll = c.whole || (SDL_IntersectRect(&c.clip, &output, &both) && SDL_RectEquals(&both, &output));
            continue;
        }
        // Only unblended drawing replaces what lies beneath regardless of alpha, and a narrower
        // clip would leave older pixels visible.
        if ((c.kind != DrawCommand::Kind::Fill && c.kind != DrawCommand::Kind::Copy) || c.blend != SDL_BLENDMODE_NONE ||
            !clipHoldsAll)
            continue;
        const SDL_FRect& d = c.dst;
        if (Whole(d.x) && Whole(d.y) && Whole(d.w) && Whole(d.h) && d.x <= 0 && d.y <= 0 &&
            d.x + d.w >= static_cast<float>(width) && d.y + d.h >= static_cast<float>(height))
            last = i;
    }
    return last;
}

void DrawList::Submit(SDL_Renderer* renderer, size_t from, PlainBlend* plain) const {
    // Two triangles, 0-1-2 and 1-3-2, share the edge between corners 1 and 2, so corners 0 and 3
    // must be opposite each other.
    static constexpr int kQuad[6] = {0, 1, 2, 1, 3, 2};
    const SDL_Rect* clip = nullptr;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const DrawCommand& c = commands_[i];
        // Skipped commands still have their clips applied, since the last one stays in force for
        // the drawing that follows.
        if (i < from && c.kind != DrawCommand::Kind::Clip) continue;
        switch (c.kind) {
            case DrawCommand::Kind::Clip:
                clip = c.whole ? nullptr : &c.clip;
                SDL_RenderSetClipRect(renderer, clip);
                break;
            case DrawCommand::Kind::Fill:
                SDL_SetRenderDrawBlendMode(renderer, c.blend);
                SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(renderer, &c.dst);
                break;
            case DrawCommand::Kind::Copy:
            case DrawCommand::Kind::CopyEx:
                if (plain && c.plain.a != 0 && c.kind == DrawCommand::Kind::Copy &&
                    BlendPlainCopy(renderer, *plain, c, clip))
                    break;
                // Tint, alpha and blend mode stay on the texture between draws, so they are set
                // before each copy, or an earlier command's values would carry over.
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_SetTextureBlendMode(c.texture, c.blend);
                if (c.kind == DrawCommand::Kind::Copy)
                    SDL_RenderCopyF(renderer, c.texture, c.hasSrc ? &c.src : nullptr, &c.dst);
                else
                    SDL_RenderCopyExF(renderer, c.texture, c.hasSrc ? &c.src : nullptr, &c.dst, c.angle, &c.pivot,
                                      c.flip);
                break;
            case DrawCommand::Kind::Geometry:
                // The vertices carry the tint.
                SDL_SetTextureColorMod(c.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(c.texture, 255);
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                SDL_RenderGeometry(renderer, c.texture, vertices_.data() + c.firstVertex, c.vertexCount, kQuad, 6);
                break;
        }
    }
}

} // namespace frontend
