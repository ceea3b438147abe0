#pragma once
// Pictures of the assets folder as textures of one SDL renderer. An SVG is rasterised at
// exactly the size it is drawn while that size stays put, so it is copied unscaled (the
// software renderer scales through temporary surfaces of both sizes on every copy). While
// a picture keeps changing size (a scale tween) it is rasterised at size steps instead,
// rounded up, so that a picture growing or shrinking a little keeps its texture; once its
// size has held for a few frames it is rasterised at that exact size again. A PNG is read
// once. An SVG's shape comes from its root element's size. A frame's pictures can be
// gathered first and rasterised together on several threads (textures are still made on
// the caller's thread, as SDL wants). A missing or damaged file is told once on the log,
// naming the file, and then draws as nothing. Given a raster cache folder, an SVG's rasters are also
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

    // A texture to draw and its size in pixels. With `exact` it was made at the drawn size
    // (within a pixel): copied at w x h pixels it is copied unscaled. With `opaque` no pixel
    // of it lets anything under it show through, so an upright copy need not blend.
    struct Picture {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        bool exact = false;
        bool opaque = false;
    };
    // How a picture is sized: at the drawn size while it stays put, or always at size
    // steps (for what changes size every frame, such as particles).
    enum class Fit { Exact, Steps };
    // The picture of `path` (below the assets folder) for drawing `drawn` output pixels
    // wide and high; no texture when the file cannot be drawn. Exact when a texture is
    // held within a pixel of the drawn size in both directions.
    Picture Find(const std::string& path, engine::Vec2 drawn, Fit fit = Fit::Exact);
    SDL_Texture* Get(const std::string& path, engine::Vec2 drawn, Fit fit = Fit::Exact) {
        return Find(path, drawn, fit).texture;
    }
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
    // Frames a picture's drawn size must hold, after it changed, before it is rasterised
    // at that exact size.
    static constexpr uint64_t kSettleFrames = 10;
    // Height / width of an SVG from its root element's width and height (plain numbers or
    // pixels), each taken from the viewBox when it is missing; none when they do not say.
    static std::optional<float> SvgAspect(std::string_view svg);
    // The same root size, and whether the root has a viewBox.
    struct SvgShape {
        float w = 0, h = 0;
        bool viewBox = false;
    };
    static std::optional<SvgShape> SvgSize(std::string_view svg);
    // The SVG with its root sized `width` x `height` and the picture stretched to fill it
    // (the text unchanged when its root does not give its size).
    static std::string SvgAtSize(std::string_view svg, int width, int height);
    // How many times a picture was rasterised or read (for tests and benchmarks).
    uint64_t Loads() const { return loads_; }
    // How many SVG rasters the rasteriser drew (those read back from the raster cache are
    // not counted).
    uint64_t Rasterised() const { return rasterised_; }
    // The pixel bytes of the textures held now, and the most held at once.
    uint64_t Bytes() const { return bytes_; }
    uint64_t PeakBytes() const { return peakBytes_; }
    // The rasters held now: the picture and its raster width (0 for a PNG), by path, and
    // the height of a raster made at a drawn size (0 for a step raster: the picture's shape).
    struct Held {
        std::string path;
        int width = 0;
        int height = 0;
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
        int width = 0;          // the raster width asked of the rasteriser
        int askW = 0, askH = 0; // the exact size it was made for; 0: a size step or a PNG
        int useW = 0, useH = 0; // the texture's size
        SDL_Texture* texture = nullptr;
        uint64_t bytes = 0;
        uint64_t lastUsed = 0;
        bool opaque = false;
    };
    struct Source {
        bool read = false;
        bool failed = false;
        bool svg = false;
        std::string bytes;          // the SVG text
        uint64_t hash = 0;          // of the SVG text, naming its rasters in the raster cache
        float aspect = 1;           // height / width
        bool sized = false;         // its root gives its size, so it can be drawn stretched
        std::vector<Entry> rasters; // one per size drawn lately
        // Exact sizes asked lately, to tell a picture that holds its size from one that
        // keeps changing it.
        struct Asked {
            int w = 0, h = 0;
            uint64_t since = 0; // the first frame of the run asked at this size
            uint64_t last = 0;  // the last frame asked
        };
        std::vector<Asked> asked;
        uint64_t lastAsked = 0; // frames counted from 1; 0: never
        uint64_t prevAsked = 0; // the frame asked before lastAsked
    };
    struct Wanted {
        const std::string* path;
        Source* src;
        int width;
        int askW = 0, askH = 0; // the exact size asked for; 0: the whole raster
        SDL_Surface* surface = nullptr;
        std::string error;
        bool fromDisk = false;  // read back from the raster cache
        bool diskTried = false; // the raster cache was asked already
        bool opaque = false;
        SDL_Texture* target = nullptr; // made ahead for the raster to be copied into
    };
    Source& SourceOf(const std::string& path);
    static void Rasterise(Wanted& w, const std::filesystem::path& assets, RasterCache* disk);
    void TellDisk();
    Picture Want(const std::string& path, Source& src, int width, int askW, int askH, engine::Vec2 drawn);
    bool Settled(Source& src, int w, int h);
    void Keep(Wanted& w);
    bool TextureFromDisk(Wanted& w);
    void PrepareTarget(Wanted& w);
    SDL_Texture* TextureOf(SDL_Surface* raster, SDL_Texture* target);
    void Hold(const Wanted& w, SDL_Texture* t, int width, int height);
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
    bool software_ = false; // textures are plain memory, so rasters can be read into them
    // The window's pixel format (software renderer only): opaque rasters read back in it
    // are copied to the window without converting each pixel.
    Uint32 windowFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    std::vector<Wanted> wanted_;
    std::optional<RasterCache> disk_;
};

} // namespace frontend
