#pragma once
// SVG rasters kept on disk between starts, so that a picture is rasterised once per size
// step and read back quickly afterwards. A file holds one raster: a small header (magic,
// version, width, height, the rasteriser's version, whether it is opaque, the SVG's length
// and hash) and then
// the pixels, row after row: R, G, B, A bytes, or B, G, R, A for an opaque raster written
// while the cache keeps those in that order (a window whose pixels are so copies them
// without converting each pixel). Its name is the SVG's hash and the raster width (and the
// height of a raster made at a drawn size, the picture stretched to it). Files
// are written under a temporary name and then renamed, so a crash never leaves a half
// file under the real name. A damaged, cut short or mismatched file is not used (and is
// replaced when the picture is rasterised again). A folder that cannot be made or written
// only means no cache. Past a size limit the files used longest ago are removed.
//
// Read and Write may be called from several threads at once. What went wrong is kept as
// notes for the owner to put on its log from its own thread.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

class RasterCache {
public:
    static constexpr uint64_t kDefaultLimit = 64ull << 20; // bytes of files kept at most

    RasterCache(std::filesystem::path folder, uint64_t limitBytes = kDefaultLimit);
    RasterCache(const RasterCache&) = delete;
    RasterCache& operator=(const RasterCache&) = delete;

    // The hash of an SVG's bytes that names its rasters.
    static uint64_t Hash(std::string_view bytes);
    // The file holding the raster `width` wide of the SVG of hash `hash`: of its own shape,
    // or with `height` > 0 stretched to `width` x `height`.
    std::filesystem::path FileOf(uint64_t hash, int width, int height = 0) const;

    // Opaque rasters written from now on keep their pixels in the order of `format` when it
    // is SDL_PIXELFORMAT_ARGB8888 or SDL_PIXELFORMAT_RGB888 (B, G, R, A bytes); any other
    // format keeps them RGBA32. Call before Read or Write are used on other threads.
    void KeepOpaqueAs(Uint32 format);
    // The format opaque rasters are written in: SDL_PIXELFORMAT_ARGB8888 or RGBA32.
    Uint32 OpaqueFormat() const { return opaqueFormat_; }

    // The raster of `svg` (its bytes and their Hash) `width` wide (and `height` high, see
    // FileOf), as a surface the caller frees (RGBA32, or ARGB8888 for an opaque raster kept
    // in that order); null when the folder holds none that fits.
    // `opaque`, when given, tells whether every pixel of it is opaque (kept in the file).
    SDL_Surface* Read(std::string_view svg, uint64_t hash, int width, int height = 0, bool* opaque = nullptr);
    // Where ReadInto puts a raster's pixels: given its width, height and the format of its
    // pixels in the file (RGBA32 or ARGB8888), memory for its rows in that format, `pitch`
    // bytes apart (set it), or null to give up.
    using Place = std::function<void*(int width, int height, Uint32 format, int& pitch)>;
    // The same, read straight into the memory `place` hands out (a texture's own, say);
    // false when the folder holds none that fits, `place` gave none, or the file ends
    // early (then the memory holds part of it).
    bool ReadInto(std::string_view svg, uint64_t hash, int width, int height, const Place& place,
                  bool* opaque = nullptr);
    // True when no pixel of `surface` lets anything under it show through.
    static bool Opaque(SDL_Surface* surface);
    // Keeps `surface`, that raster of `svg`, in the folder.
    void Write(std::string_view svg, uint64_t hash, int width, int height, SDL_Surface* surface);
    void Write(std::string_view svg, uint64_t hash, int width, SDL_Surface* surface) {
        Write(svg, hash, width, 0, surface);
    }

    // What went wrong since the last call, one line each, naming the file.
    std::vector<std::string> TakeNotes();
    // Rasters read back and written.
    uint64_t Hits() const;
    uint64_t Writes() const;

private:
    void Note(std::string line);
    void Prune(const std::filesystem::path& keep);

    std::filesystem::path folder_;
    uint64_t limit_;
    Uint32 opaqueFormat_ = SDL_PIXELFORMAT_RGBA32;
    mutable std::mutex mutex_;
    bool writable_ = true;
    bool counted_ = false; // total_ holds the folder's size
    uint64_t total_ = 0;
    uint64_t hits_ = 0;
    uint64_t writes_ = 0;
    uint64_t temps_ = 0; // temporary names handed out
    std::vector<std::string> notes_;
};

} // namespace frontend
