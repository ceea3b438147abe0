#pragma once
// Drawing without a display: SDL's software renderer over a surface in memory, written
// out as PNG. Used for screenshots of headless runs and by the tests.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/world.hpp"
#include "renderer.hpp"

namespace frontend {

class OffscreenCanvas {
public:
    // A canvas of `width` x `height` pixels drawing the pictures of `assets`. `Ok()` is
    // false (and `Error()` says why) when SDL could not make it.
    OffscreenCanvas(int width, int height, const std::filesystem::path& assets, engine::Log& log);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    bool Ok() const { return renderer_ != nullptr; }
    const std::string& Error() const { return error_; }

    // Draws the world's current frame, letterboxed when the shapes differ.
    void Draw(const engine::World& world);
    // Writes the canvas as PNG; returns an error message, empty when written.
    std::string SavePng(const std::filesystem::path& file) const;
    // The colour at a pixel (origin top left).
    SDL_Color Pixel(int x, int y) const;
    int Width() const { return surface_ ? surface_->w : 0; }
    int Height() const { return surface_ ? surface_->h : 0; }
    SDL_Renderer* Renderer() const { return renderer_; }
    SceneRenderer& Scene() { return *scene_; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    std::string error_;
};

// What the headless runner's screenshot step calls: draws the world at its screen size
// and writes the PNG. The canvas is made at the first screenshot and kept for the run.
class ScreenshotWriter {
public:
    explicit ScreenshotWriter(std::filesystem::path assets) : assets_(std::move(assets)) {}
    // Returns an error message, empty when written.
    std::string operator()(engine::World& world, const std::filesystem::path& file);
    // Lets the canvas and its textures go (a later screenshot makes a new one).
    void Release() { canvas_.reset(); }

private:
    std::filesystem::path assets_;
    std::unique_ptr<OffscreenCanvas> canvas_;
};

} // namespace frontend
