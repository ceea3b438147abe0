/*
 * Renders a world into a surface in memory and saves that surface as a PNG. The canvas stacks a
 * surface, a software renderer over it and a scene that draws through the renderer; the writer
 * keeps one canvas between calls.
 */
#include "offscreen.hpp"

#include "image_library.hpp"

#include <cmath>

namespace frontend {

OffscreenCanvas::OffscreenCanvas(int width, int height, const std::filesystem::path& assets, engine::Log& log) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
        error_ = std::string("cannot make a ") + std::to_string(width) + "x" + std::to_string(height) +
                 " picture in memory (" + SDL_GetError() + ")";
        return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        error_ = std::string("cannot start the software renderer (") + SDL_GetError() + ")";
        return;
    }
    std::string why;
    std::filesystem::path font = TextPainter::FindFont(assets, why);
    // A missing font is only a warning; the scene is still made, with an empty font path.
    if (font.empty()) log.Warn(why);
    scene_ = std::make_unique<SceneRenderer>(renderer_, assets, font, log);
}

OffscreenCanvas::~OffscreenCanvas() {
    // Goes in reverse order of creation, as each layer uses the one below it.
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenCanvas::Draw(const engine::World& world) {
    if (!Ok()) return;
    scene_->Draw(world);
    // SDL may queue draw calls; presenting flushes them into the surface that SavePng and Pixel
    // read.
    SDL_RenderPresent(renderer_);
}

std::string OffscreenCanvas::SavePng(const std::filesystem::path& file) const {
    if (!Ok()) return error_;
    if (ImageLibrary::Get().SavePng(surface_, file.string().c_str()) != 0)
        return file.string() + ": cannot write the PNG (" + SDL_GetError() + ")";
    return {};
}

SDL_Color OffscreenCanvas::Pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    // Rows are `pitch` bytes apart, which may exceed the width times 4. With a pitch of 400, pixel
    // (3, 2) starts at byte 2 * 400 + 3 * 4 = 812.
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    SDL_Color c{};
    SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

std::string ScreenshotWriter::operator()(engine::World& world, const std::filesystem::path& file) {
    engine::Vec2 size = world.ScreenSize();
    int w = static_cast<int>(std::lround(size.x)), h = static_cast<int>(std::lround(size.y));
    // A changed screen size replaces the canvas. One whose surface failed reports width 0, so the
    // next call tries again.
    if (!canvas_ || canvas_->Width() != w || canvas_->Height() != h)
        canvas_ = std::make_unique<OffscreenCanvas>(w, h, assets_, world.Log());
    if (!canvas_->Ok()) return canvas_->Error();
    canvas_->Draw(world);
    return canvas_->SavePng(file);
}

} // namespace frontend
