/*
 * Stores rasterised pictures as files of a header and raw pixel rows, and reads them back when the
 * header still fits the request. Write fills a temporary file, renames it to the name from FileOf
 * and lets Prune bring the folder back under its limit. ReadInto checks the header and the file
 * size before it asks the caller for memory, and the rasteriser's version after the pixels; Read
 * wraps it with a surface of its own. The mutex guards the counters, the notes and the writable
 * state, while reading and writing pixels goes on outside it.
 */
#include "raster_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "image_library.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

namespace frontend {

namespace {
constexpr char kMagic[4] = {'B', 'K', 'R', 'C'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kLargestSide = 16384; // a header telling more is damaged
constexpr const char* kSuffix = ".rgba";
// The process id and a counter follow this in a temporary name, so Prune looks for it anywhere in
// the name, not at the end.
constexpr const char* kPart = ".part";

// Goes to and from the file as raw bytes, so field order and sizes are the file format. Six 4-byte
// fields and two 8-byte ones make 40 bytes without padding; a change of layout needs a new
// kVersion.
struct Header {
    char magic[4];
    uint32_t version;
    uint32_t width;
    uint32_t height;
    uint32_t rasteriser; // SDL_image's version: another one may draw other pixels
    uint32_t flags;      // kAlphaKnown, kOpaque, kBgra; 0 in files written before they were kept
    uint64_t length;     // of the SVG's bytes
    uint64_t hash;       // of the SVG's bytes
};
static_assert(sizeof(Header) == 40);
constexpr uint32_t kAlphaKnown = 1; // kOpaque tells whether every pixel is opaque
constexpr uint32_t kOpaque = 2;
constexpr uint32_t kBgra = 4; // an opaque raster's pixels are B, G, R, A bytes

// ReadInto takes 0 to mean that there is no rasteriser to compare with.
uint32_t RasteriserVersion() { return ImageLibrary::Get().Version(); }

// The flags stay 0 here; Write sets them once it has looked at the pixels.
Header HeaderOf(std::string_view svg, uint64_t hash, int width, int height) {
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.width = static_cast<uint32_t>(width);
    h.height = static_cast<uint32_t>(height);
    h.rasteriser = RasteriserVersion();
    h.length = svg.size();
    h.hash = hash;
    return h;
}

// Widened before multiplying, so sizes worked out from a header cannot overflow: the largest side
// gives 65536 bytes a row and 1 GiB in all.
uint64_t RowBytes(uint32_t width) { return uint64_t{width} * 4; }

// Reads exactly `size` bytes at `offset`; false when the file ends first or fails.
bool ReadAt(int fd, void* to, uint64_t size, uint64_t offset) {
    auto* out = static_cast<char*>(to);
    while (size > 0) {
        // pread may return fewer bytes than asked for, hence the loop. It takes its own offset and
        // leaves the file position alone.
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // 0 is the end of the file, which here means that bytes are missing.
        if (got <= 0) return false;
        out += got;
        size -= static_cast<uint64_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// Closes a file descriptor when it goes.
struct FileHandle {
    int fd;
    explicit FileHandle(int f) : fd(f) {}
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

bool EndsWith(const std::string& s, std::string_view tail) {
    // The length is compared first, as the subtraction would wrap for a name shorter than the
    // tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

RasterCache::RasterCache(std::filesystem::path folder, uint64_t limitBytes)
    : folder_(std::move(folder)), limit_(limitBytes) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_, ec)) {
        // This stops Write only; ReadInto still tries to open files.
        writable_ = false;
        Note(folder_.string() + ": cannot make the raster cache folder (" +
             (ec ? ec.message() : std::string("not a folder")) + "); pictures are rasterised at each start");
    }
}

uint64_t RasterCache::Hash(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull; // FNV-1a: the same on every run and build
    for (char c : bytes) {
        // Through unsigned char, so a byte of 0x80 or more is not sign-extended into the upper
        // bits where char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::filesystem::path RasterCache::FileOf(uint64_t hash, int width, int height) const {
    char name[64];
    // Hash 0x1f at width 200 gives 000000000000001f-200.rgba, and with height 100 it gives
    // 000000000000001f-200x100.rgba. The two forms keep a stretched raster apart from one of the
    // picture's own shape.
    if (height > 0)
        std::snprintf(name, sizeof name, "%016llx-%dx%d%s", static_cast<unsigned long long>(hash), width, height,
                      kSuffix);
    else
        std::snprintf(name, sizeof name, "%016llx-%d%s", static_cast<unsigned long long>(hash), width, kSuffix);
    return folder_ / name;
}

void RasterCache::Note(std::string line) {
    // The mutex is not recursive, so Note must not be called with it held; Write adds its own note
    // directly for that reason.
    std::lock_guard lock(mutex_);
    notes_.push_back(std::move(line));
}

std::vector<std::string> RasterCache::TakeNotes() {
    std::lock_guard lock(mutex_);
    return std::exchange(notes_, {});
}

uint64_t RasterCache::Hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
}

uint64_t RasterCache::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

namespace {
// True when every RGBA32 pixel of the rows is opaque.
bool OpaqueRows(const void* pixels, int pitch, int width, int height) {
    const auto* row = static_cast<const unsigned char*>(pixels);
    // Rows are pitch bytes apart, which may be more than width * 4; the padding is not looked at.
    for (int y = 0; y < height; ++y, row += pitch)
        for (int x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 0xff) return false;
    return true;
}
} // namespace

bool RasterCache::Opaque(SDL_Surface* surface) {
    if (!surface || !surface->format) return false;
    // Without an alpha channel only a colour key can let something show through.
    if (!SDL_ISPIXELFORMAT_ALPHA(surface->format->format)) return SDL_HasColorKey(surface) == SDL_FALSE;
    // Other formats with alpha are answered false unexamined. That costs at most a needless blend,
    // where a wrong true would hide what lies below.
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    return OpaqueRows(surface->pixels, surface->pitch, surface->w, surface->h);
}

void RasterCache::KeepOpaqueAs(Uint32 format) {
    opaqueFormat_ = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_ARGB8888
                                                                                           : SDL_PIXELFORMAT_RGBA32;
}

SDL_Surface* RasterCache::Read(std::string_view svg, uint64_t hash, int width, int height, bool* opaque) {
    SDL_Surface* s = nullptr;
    const bool read = ReadInto(
        svg, hash, width, height,
        [&](int w, int h, Uint32 format, int& pitch) -> void* {
            s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
            if (!s) return nullptr;
            pitch = s->pitch;
            return s->pixels;
        },
        opaque);
    // The surface may exist although the read failed later on, half filled or from another
    // rasteriser, so it is freed here.
    if (!read && s) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    return s;
}

bool RasterCache::ReadInto(std::string_view svg, uint64_t hash, int width, int height, const Place& place,
                           bool* opaque) {
    // Whose rasters these are is known once the rasteriser's library has opened, which may
    // still be going on at the first frame: the file is read meanwhile and its rasteriser
    // checked last. Without the rasteriser there is no telling, and nothing is told.
    const std::filesystem::path file = FileOf(hash, width, height);
    // Plain reads: the header, then the pixels in one go straight where they belong.
    FileHandle in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return false; // not rasterised at this size yet
    // Ends every refusal with false, and adds a note only when there is a rasteriser, since the
    // note promises a new raster.
    auto reject = [&](const char* why) {
        if (RasteriserVersion() == 0) return false;
        Note(file.string() + ": " + why + " raster cache file; the picture is rasterised again");
        return false;
    };
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) return reject("unreadable");
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    Header h{};
    if (size < sizeof h || !ReadAt(in.fd, &h, sizeof h, 0)) return reject("cut short");
    // These limits come before any arithmetic on the sizes, so the products and the casts to int
    // below stay in range. Unknown flags are refused, and so is kBgra without both other flags,
    // because only opaque rasters are written in that order.
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.width == 0 || h.height == 0 || h.width > kLargestSide ||
        h.height > kLargestSide || (h.flags & ~(kAlphaKnown | kOpaque | kBgra)) != 0 ||
        ((h.flags & kBgra) && (h.flags & (kAlphaKnown | kOpaque)) != (kAlphaKnown | kOpaque)))
        return reject("damaged");
    // Length and hash are compared with the SVG itself, not just with the file name. With height 0
    // the file's own height is accepted, as the caller did not ask for one.
    if (h.version != kVersion || h.width != static_cast<uint32_t>(width) || h.length != svg.size() || h.hash != hash ||
        (height > 0 && h.height != static_cast<uint32_t>(height)))
        return reject("mismatched");
    // The rasteriser is checked last, but a file of another one is still told as mismatched.
    auto rejectWhole = [&](const char* why) {
        const uint32_t rasteriser = RasteriserVersion();
        return reject(rasteriser != 0 && h.rasteriser != rasteriser ? "mismatched" : why);
    };
    const uint64_t rowBytes = RowBytes(h.width);
    const uint64_t pixels = rowBytes * h.height;
    // The size has to match exactly: a raster of 200 x 100 takes 40 + 800 * 100 = 80040 bytes.
    if (size < sizeof h + pixels) return rejectWhole("cut short");
    if (size > sizeof h + pixels) return rejectWhole("damaged");
    const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
    int pitch = 0;
    void* to = place(w, ht, (h.flags & kBgra) ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32, pitch);
    // No note here, because the file is not at fault when the caller gives no memory or rows that
    // are too narrow.
    if (!to || pitch < static_cast<int>(rowBytes)) return false;
    bool whole = true;
    // Rows without padding are read in one go. Otherwise each row is read to its own place and the
    // padding in the caller's memory stays untouched.
    if (static_cast<uint64_t>(pitch) == rowBytes) {
        whole = ReadAt(in.fd, to, pixels, sizeof h);
    } else {
        auto* row = static_cast<char*>(to);
        for (uint32_t y = 0; y < h.height && whole; ++y, row += pitch)
            whole = ReadAt(in.fd, row, rowBytes, sizeof h + rowBytes * y);
    }
    if (!whole) return rejectWhole("cut short");
    // The caller's memory is already filled by now, so after a false result its contents must not
    // be used.
    if (const uint32_t rasteriser = RasteriserVersion(); rasteriser == 0 || h.rasteriser != rasteriser)
        return reject("mismatched"); // told only when there is a rasteriser
    // Files with flags 0 do not record opacity, so their pixels are scanned. They are never in B,
    // G, R, A order, as kBgra requires kAlphaKnown.
    if (opaque) *opaque = (h.flags & kAlphaKnown) ? (h.flags & kOpaque) != 0 : OpaqueRows(to, pitch, w, ht);
    // Used now: the files used longest ago go first when the folder grows too large.
    ::futimens(in.fd, nullptr);
    std::lock_guard lock(mutex_);
    ++hits_;
    return true;
}

void RasterCache::Write(std::string_view svg, uint64_t hash, int width, int height, SDL_Surface* surface) {
    uint64_t temp = 0;
    {
        std::lock_guard lock(mutex_);
        if (!writable_) return;
        // Taken under the lock, so two threads writing the same raster get different temporary
        // files; the process id below does the same between processes.
        temp = temps_++;
    }
    SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return;
    const std::filesystem::path file = FileOf(hash, width, height);
    std::filesystem::path part = file;
    part += kPart + std::to_string(::getpid()) + "-" + std::to_string(temp);
    // The height comes from the surface because the argument may be 0. The width is the argument,
    // and that many pixels are written from each row, so the surface must be at least that wide.
    Header h = HeaderOf(svg, hash, width, rgba->h);
    const bool opaque = Opaque(rgba);
    // Only opaque rasters are swapped; the others stay RGBA32 whatever KeepOpaqueAs chose.
    const bool bgra = opaque && opaqueFormat_ == SDL_PIXELFORMAT_ARGB8888;
    h.flags = kAlphaKnown | (opaque ? kOpaque : 0) | (bgra ? kBgra : 0);
    bool ok = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(&h), sizeof h);
            const auto rowBytes = static_cast<size_t>(RowBytes(h.width));
            std::vector<unsigned char> swapped(bgra ? rowBytes : 0);
            const auto* row = static_cast<const unsigned char*>(rgba->pixels);
            for (int y = 0; y < rgba->h && out; ++y, row += rgba->pitch) {
                const unsigned char* bytes = row;
                if (bgra) {
                    // Red and blue change places: 10, 20, 30, 255 becomes 30, 20, 10, 255.
                    for (size_t x = 0; x < rowBytes; x += 4) {
                        swapped[x] = row[x + 2];
                        swapped[x + 1] = row[x + 1];
                        swapped[x + 2] = row[x];
                        swapped[x + 3] = row[x + 3];
                    }
                    bytes = swapped.data();
                }
                out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(rowBytes));
            }
            // Closed by hand, because buffered bytes may only fail to reach the disk now, and the
            // file must not be renamed if they do.
            out.close();
            ok = !out.fail();
        }
    }
    // Taken at once, since the calls below may change errno.
    const std::string why = ok ? std::string() : std::strerror(errno);
    if (rgba != surface) SDL_FreeSurface(rgba);
    std::error_code ec;
    // Measured before the rename replaces the file, so that its bytes can be taken off the total.
    const uint64_t old = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
    if (ok) std::filesystem::rename(part, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(part, ec);
        std::lock_guard lock(mutex_);
        // Another thread may have failed first and left its note; one is enough.
        if (!writable_) return;
        writable_ = false;
        notes_.push_back(folder_.string() + ": cannot write the raster cache (" + (ok ? ec.message() : why) +
                         "); pictures are rasterised at each start");
        return;
    }
    std::lock_guard lock(mutex_);
    ++writes_;
    if (counted_) {
        // Replacing a file of 80040 bytes by one of the same size leaves the total as it was. The
        // min keeps the unsigned subtraction from wrapping if the folder changed in the meantime.
        total_ = total_ - std::min(total_, old) + sizeof h + RowBytes(h.width) * h.height;
        if (total_ <= limit_) return;
    }
    // Reached by the first successful write, which has no total yet, and by each one that passes
    // the limit. The lock is still held, and Prune relies on that for total_ and counted_.
    Prune(file);
}

// Counts the folder's files and, past the limit, removes those used longest ago (never
// `keep`, just written, nor another writer's temporary file of the last minutes).
void RasterCache::Prune(const std::filesystem::path& keep) {
    struct Found {
        std::filesystem::path path;
        std::filesystem::file_time_type time;
        uint64_t size;
    };
    std::vector<Found> files;
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    // Counted afresh, which also corrects any drift caused by files that others added or removed.
    total_ = 0;
    for (auto it = std::filesystem::directory_iterator(folder_, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        // Separate from ec, so a file that cannot be examined is skipped without ending the walk
        // through the folder.
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        const std::string name = it->path().filename().string();
        const auto time = it->last_write_time(fe);
        const uint64_t size = it->file_size(fe);
        if (fe) continue;
        // Added before the checks below: foreign files, `keep` and fresh temporary ones count
        // towards the limit although they are not removed.
        total_ += size;
        const bool part = name.find(kPart) != std::string::npos;
        if (!part && !EndsWith(name, kSuffix)) continue; // not ours
        // An older temporary file is taken as left behind and may be removed like a raster.
        if (it->path() == keep || (part && now - time < std::chrono::minutes(10))) continue;
        files.push_back({it->path(), time, size});
    }
    counted_ = true;
    if (total_ <= limit_) return;
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
    for (const Found& f : files) {
        if (total_ <= limit_) break;
        // Only a file really removed is subtracted. With a limit of 100, a total of 130 and files
        // of 20, two go (110, then 90) and the loop stops.
        if (std::filesystem::remove(f.path, ec)) total_ -= std::min(total_, f.size);
    }
}

} // namespace frontend
