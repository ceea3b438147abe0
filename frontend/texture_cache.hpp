#pragma once
// Pictures of the assets folder as textures of one SDL renderer. An SVG is rasterised at
// the size it is drawn, rounded up to a size step, so a sprite that grows or shrinks a
// little keeps its texture and one that grows a lot is rasterised sharp again. A PNG is
// read once. An SVG's shape comes from its root element's size, so each picture is
// rasterised once per size step it is drawn at. A frame's pictures can be gathered first
// and rasterised together on several threads (textures are still made on the caller's
// thread, as SDL wants). A missing or damaged file is told once on the log, naming the
// file, and then draws as nothing. Given a raster cache folder, an SVG's rasters are also
// kept there and read back on later starts instead of being rasterised again.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/log.hpp"
#include "engine/math.hpp"
#include "raster_cache.hpp"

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
    // Keeps SVG rasters in `folder` and reads them back from it (see RasterCache); without
    // this call every raster is drawn afresh.
    void UseRasterCache(std::filesystem::path folder);
    const RasterCache* Disk() const { return disk_ ? &*disk_ : nullptr; }
    // Frees the textures that were not drawn for a while; call once a frame.
    void EndFrame();

    // While gathering, Get answers a picture it does not hold yet with null and notes it;
    // RasteriseGathered makes every noted picture, several at once, and ends gathering.
    // Returns true when it made any (the caller draws the frame again to use them).
    void Gather() { gathering_ = true; }
    bool RasteriseGathered();

    // Raster widths come in steps of about a fifth: the smallest step at least `pixels`.
    static int SizeStep(float pixels);
    static constexpr int kMaxSide = 4096; // no raster side grows beyond this
    // Height / width of an SVG from its root element's width and height (plain numbers or
    // pixels), each taken from the viewBox when it is missing; none when they do not say.
    static std::optional<float> SvgAspect(std::string_view svg);
    // How many times a picture was rasterised or read (for tests and benchmarks).
    uint64_t Loads() const { return loads_; }
    // How many SVG rasters the rasteriser drew (those read back from the raster cache are
    // not counted).
    uint64_t Rasterised() const { return rasterised_; }
    // The pixel bytes of the textures held now, and the most held at once.
    uint64_t Bytes() const { return bytes_; }
    uint64_t PeakBytes() const { return peakBytes_; }
    // The rasters held now: the picture and its raster width (0 for a PNG), by path.
    struct Held {
        std::string path;
        int width = 0;
    };
    std::vector<Held> Rasters() const;
    // How many textures the cache holds now.
    size_t Live() const {
        size_t n = 0;
        for (const auto& [path, src] : sources_)
            for (const Entry& e : src.rasters) n += e.texture != nullptr;
        return n;
    }

private:
    struct Entry {
        int width = 0;
        SDL_Texture* texture = nullptr;
        uint64_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    struct Source {
        bool read = false;
        bool failed = false;
        bool svg = false;
        std::string bytes;          // the SVG text
        uint64_t hash = 0;          // of the SVG text, naming its rasters in the raster cache
        float aspect = 1;           // height / width
        std::vector<Entry> rasters; // one per size step drawn lately
    };
    struct Wanted {
        const std::string* path;
        Source* src;
        int width;
        SDL_Surface* surface = nullptr;
        std::string error;
        bool fromDisk = false; // read back from the raster cache
    };
    Source& SourceOf(const std::string& path);
    static void Rasterise(Wanted& w, const std::filesystem::path& assets, RasterCache* disk);
    void TellDisk();
    void Make(const std::string& path, Source& src, int width);
    void Keep(Wanted& w);
    void Fail(const std::string& path, Source& src, const std::string& why);
    void Free(Entry& e);

    SDL_Renderer* renderer_;
    std::filesystem::path assets_;
    engine::Log& log_;
    std::unordered_map<std::string, Source> sources_;
    uint64_t frame_ = 0;
    uint64_t loads_ = 0;
    uint64_t rasterised_ = 0;
    uint64_t bytes_ = 0;
    uint64_t peakBytes_ = 0;
    bool gathering_ = false;
    std::vector<Wanted> wanted_;
    std::optional<RasterCache> disk_;
};

} // namespace frontend
