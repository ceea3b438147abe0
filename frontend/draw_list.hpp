#pragma once
// One frame's drawing as a list of plain SDL operations: the scene renderer fills it from
// the world, then plays it into the renderer. The list keeps its storage from frame to
// frame, so a steady scene draws without allocating. Tests and benchmarks read it to see
// what was drawn, in which order.
#include <SDL.h>

#include <cstddef>
#include <span>
#include <vector>

namespace frontend {

struct DrawCommand {
    enum class Kind : unsigned char {
        Clip,     // clip to `clip`; an empty rectangle (w = 0) with `whole` set: no clip
        Fill,     // fill `dst` with `color` using `blend`
        Copy,     // copy `src` of `texture` (all of it without `hasSrc`) to `dst`, tinted by `color`, using `blend`
        CopyEx,   // the same, turned by `angle` degrees about `pivot` and flipped by `flip`, blended
        Geometry, // `texture` on the triangles of `vertexCount` vertices from `firstVertex`
    };
    Kind kind = Kind::Copy;
    bool hasSrc = false;
    bool whole = false;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color color{255, 255, 255, 255};
    SDL_Texture* texture = nullptr;
    SDL_Rect clip{};
    SDL_Rect src{};
    SDL_FRect dst{};
    SDL_FPoint pivot{};
    double angle = 0;
    int firstVertex = 0;
    int vertexCount = 0;
    // A copy of a tile of this one colour, at this alpha (the tint's); alpha 0: no such copy.
    SDL_Color plain{0, 0, 0, 0};
};

class PlainBlend;

class DrawList {
public:
    // Starts a new frame; the storage stays.
    void Clear() {
        commands_.clear();
        vertices_.clear();
    }
    void Clip(const SDL_Rect* clip);
    void Fill(const SDL_FRect& dst, SDL_Color color, SDL_BlendMode blend);
    void Copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color tint,
              SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
    void CopyEx(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color tint, double angle,
                SDL_FPoint pivot, SDL_RendererFlip flip);
    // A copy of a tile filled with `color` (without alpha), unscaled, at `color`'s alpha.
    void CopyPlainTile(SDL_Texture* tile, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color color);
    // A quad of four vertices drawn as the triangles 0-1-2 and 1-3-2.
    void Quad(SDL_Texture* texture, const SDL_Vertex (&v)[4]);

    // Plays the list into `renderer`, in order; from `from` on, with only the clips of the
    // commands before it (those are hidden, see LastCover). With `plain`, copies of plain
    // tiles into a software-drawn window are blended straight into its pixels (the same bits).
    void Submit(SDL_Renderer* renderer, size_t from = 0, PlainBlend* plain = nullptr) const;
    // The last command that writes every pixel of a `width` x `height` output, covering
    // whatever was drawn before it: an unblended fill or copy over whole pixels reaching past
    // every edge, the clip in force holding the whole output. kNoCover when none does.
    static constexpr size_t kNoCover = static_cast<size_t>(-1);
    size_t LastCover(int width, int height) const;

    std::span<const DrawCommand> Commands() const { return commands_; }
    std::span<const SDL_Vertex> Vertices() const { return vertices_; }
    size_t Capacity() const { return commands_.capacity(); }

private:
    std::vector<DrawCommand> commands_;
    std::vector<SDL_Vertex> vertices_;
};

} // namespace frontend
