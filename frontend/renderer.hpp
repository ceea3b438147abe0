#pragma once
// Draws one frame of the world with an SDL renderer, on screen or off screen: the camera's
// background, the sprites and particles in sorting order, then the interface roots. It
// only reads the world; nothing changes state while drawing.
//
// Sprites and particle systems go in sorting layer order, then sorting order, then depth
// (larger z is farther and drawn first), then creation order. The interface follows, in
// the order its pointer hits go: roots by sorting order, then creation; in a root, a
// parent before its children. A button tints (and may swap) the image on its object.
#include <SDL.h>

#include <filesystem>
#include <vector>

#include "draw_list.hpp"
#include "engine/builtin.hpp"
#include "engine/particles.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "letterbox.hpp"
#include "plain_blend.hpp"
#include "text_painter.hpp"
#include "texture_cache.hpp"

namespace frontend {

class SceneRenderer {
public:
    // `fontFile` empty: texts are not drawn (the caller has told why).
    SceneRenderer(SDL_Renderer* renderer, const std::filesystem::path& assets, const std::filesystem::path& fontFile,
                  engine::Log& log);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws the world's current state letterboxed into the renderer's output.
    void Draw(const engine::World& world, const Letterbox& box);
    // The same, for an output that is its own window (off screen).
    void Draw(const engine::World& world);

    // Works out the frame's drawing into Frame() without drawing it (Draw does both).
    void Collect(const engine::World& world, const Letterbox& box);
    // What the last frame drew, in order.
    const DrawList& Frame() const { return list_; }

    TextureCache& Textures() { return textures_; }

private:
    struct Item {
        int layer = 0;
        int order = 0;
        float depth = 0;
        const engine::SpriteRenderer* sprite = nullptr;
        const engine::ParticleSystem* particles = nullptr;
    };
    void CollectOnce(const engine::World& world, const Letterbox& box);
    void DrawWorld(const engine::World& world, const Letterbox& box);
    void DrawSprite(const engine::SpriteRenderer& sprite, const engine::Camera& cam, const Letterbox& box);
    void DrawParticles(const engine::ParticleSystem& system, const engine::Camera& cam, const Letterbox& box);
    void DrawInterface(const engine::World& world, const Letterbox& box);
    void DrawElement(const engine::SceneObject& obj, const Letterbox& box, const SDL_Rect& clip, bool root);
    void DrawImage(const engine::Image& image, const engine::Sprite& sprite, const engine::UiRect::Rect& rect,
                   const engine::UiRect& ui, engine::Color tint, const Letterbox& box, const SDL_Rect& clip);
    SDL_Texture* SoftDot();
    // A large see-through plain panel as copies of a tile of its colour, where that blends
    // quicker than a fill and looks the same; false: fill it.
    bool TiledPanel(const SDL_FRect& dst, SDL_Color color);

    SDL_Renderer* renderer_;
    TextureCache textures_;
    TextPainter text_;
    SDL_Texture* softDot_ = nullptr;
    // Software drawing into a window: the window's pixel layout without alpha, in which a
    // see-through copy of a plain tile blends several times quicker than a blended fill
    // (SDL_PIXELFORMAT_UNKNOWN: panels are filled).
    Uint32 tileFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    struct PanelTile {
        Uint32 rgb = 0;
        SDL_Texture* texture = nullptr;
    };
    std::vector<PanelTile> tiles_; // a few colours at most
    PlainBlend plain_;             // blends the tiles' copies straight into the window's pixels
    // Kept across frames so that drawing a steady scene does not allocate.
    DrawList list_;
    std::vector<Item> items_;
    std::vector<const engine::InterfaceRoot*> roots_;
};

} // namespace frontend
