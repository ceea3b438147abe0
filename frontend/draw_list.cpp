#include "draw_list.hpp"

namespace frontend {

void DrawList::Clip(const SDL_Rect* clip) {
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawCommand::Kind::Clip;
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

void DrawList::CopyEx(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color tint, double angle,
                      SDL_FPoint pivot, SDL_RendererFlip flip) {
    Copy(texture, src, dst, tint, SDL_BLENDMODE_BLEND);
    DrawCommand& c = commands_.back();
    c.kind = DrawCommand::Kind::CopyEx;
    c.angle = angle;
    c.pivot = pivot;
    c.flip = flip;
}

void DrawList::Quad(SDL_Texture* texture, const SDL_Vertex (&v)[4]) {
    DrawCommand& c = commands_.emplace_back();
    c.kind = DrawCommand::Kind::Geometry;
    c.texture = texture;
    c.firstVertex = static_cast<int>(vertices_.size());
    c.vertexCount = 4;
    vertices_.insert(vertices_.end(), v, v + 4);
}

void DrawList::Submit(SDL_Renderer* renderer) const {
    static constexpr int kQuad[6] = {0, 1, 2, 1, 3, 2};
    for (const DrawCommand& c : commands_) {
        switch (c.kind) {
            case DrawCommand::Kind::Clip: SDL_RenderSetClipRect(renderer, c.whole ? nullptr : &c.clip); break;
            case DrawCommand::Kind::Fill:
                SDL_SetRenderDrawBlendMode(renderer, c.blend);
                SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(renderer, &c.dst);
                break;
            case DrawCommand::Kind::Copy:
            case DrawCommand::Kind::CopyEx:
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
