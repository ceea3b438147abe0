#pragma once
// Pictures of the assets folder as textures of one SDL renderer. An SVG is rasterised at
// the size it is drawn, rounded up to a size step, so a sprite that grows or shrinks a
// little keeps its texture and one that grows a lot is rasterised sharp again. A PNG is
// read once. A missing or damaged file is told once on the log, naming the file, and
// then draws as nothing.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/log.hpp"
#include "engine/math.hpp"

namespace frontend {

class TextureCache {
public:
    TextureCache(SDL_Renderer* renderer, std::filesystem::path assets, engine::Log& log);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of `path` (below the assets folder) for drawing `drawn` output pixels
    // wide and high; null when the file cannot be drawn.
    SDL_Texture* Get(const std::string& path, engine::Vec2 drawn);
    // Frees the textures that were not drawn for a while; call once a frame.
    void EndFrame();

    // Raster widths come in steps of about a fifth: the smallest step at least `pixels`.
    static int SizeStep(float pixels);
    static constexpr int kMaxSide = 4096; // no raster side grows beyond this
    // How many times a picture was rasterised or read (for tests and benchmarks).
    uint64_t Loads() const { return loads_; }
    // How many textures the cache holds now.
    size_t Live() const {
        size_t n = 0;
        for (const auto& entry : textures_) n += entry.second.texture != nullptr;
        return n;
    }

private:
    struct Source {
        bool read = false;
        bool failed = false;
        bool svg = false;
        std::string bytes; // the SVG text
        float aspect = 1;  // height / width
    };
    struct Entry {
        SDL_Texture* texture = nullptr;
        uint64_t lastUsed = 0;
    };
    Source& SourceOf(const std::string& path);
    SDL_Texture* Make(const std::string& path, Source& src, int width);
    void Fail(const std::string& path, Source& src, const std::string& why);

    SDL_Renderer* renderer_;
    std::filesystem::path assets_;
    engine::Log& log_;
    std::unordered_map<std::string, Source> sources_;
    std::map<std::pair<std::string, int>, Entry> textures_;
    uint64_t frame_ = 0;
    uint64_t loads_ = 0;
};

} // namespace frontend
