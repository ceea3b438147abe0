#include "texture_cache.hpp"

#include "image_library.hpp"
#include "sdl_memory.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace frontend {

namespace {
constexpr uint64_t kKeepFrames = 300; // a texture not drawn for this many frames is freed
// ... or for this many while another texture of the same picture is drawn (the picture has
// changed size: a step raster after its size settled, an exact one it grew out of).
constexpr uint64_t kSupersededFrames = 30;
constexpr int kProbeWidth = 256; // an SVG that does not give its size is rasterised this wide once

bool EndsWith(const std::string& s, const char* tail) {
    std::string t(tail);
    if (s.size() < t.size()) return false;
    return std::equal(t.rbegin(), t.rend(), s.rbegin(), [](char a, char b) { return a == std::tolower(b); });
}

// The SVG reader draws what it can of a file cut short; a picture without the end of its
// <svg> element is damaged and is not drawn at all.
bool WholeSvg(const std::string& text) {
    const auto open = text.find("<svg");
    if (open == std::string::npos) return false;
    if (text.find("</svg>", open) != std::string::npos) return true;
    const auto last = text.find_last_not_of(" \t\r\n");
    return last != std::string::npos && last > 0 && text.compare(last - 1, 2, "/>") == 0 &&
           text.find('<', open + 1) == std::string::npos;
}

// Why SDL_image gave no picture: `what` and SDL's error, or that the library is missing.
std::string WhyNot(const char* what) {
    const ImageLibrary& images = ImageLibrary::Get();
    if (!images.Ok()) return std::string("cannot draw pictures without SDL_image (") + images.Error() + ")";
    return std::string(what) + " (" + SDL_GetError() + ")";
}

SDL_Surface* RasteriseSvg(const std::string& svg, int width, int height) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = ImageLibrary::Get().LoadSizedSvg(rw, width, height);
    SDL_RWclose(rw);
    if (s && (s->w <= 0 || s->h <= 0)) {
        SDL_FreeSurface(s);
        SDL_SetError("the picture has no size");
        return nullptr;
    }
    return s;
}

// The value of attribute `name` in the tag text `tag`, empty when it has none.
std::string_view Attribute(std::string_view tag, std::string_view name) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        bool starts =
            at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t' || tag[at - 1] == '\r');
        size_t eq = at + name.size();
        while (eq < tag.size() && tag[eq] == ' ') ++eq;
        if (!starts || eq + 1 >= tag.size() || tag[eq] != '=') continue;
        size_t q = eq + 1;
        while (q < tag.size() && tag[q] == ' ') ++q;
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) continue;
        size_t end = tag.find(tag[q], q + 1);
        if (end == std::string_view::npos) return {};
        return tag.substr(q + 1, end - q - 1);
    }
    return {};
}

// Reads numbers separated by spaces or commas; false when `text` holds anything else
// than `count` of them (a "px" after a lone number is allowed).
bool Numbers(std::string_view text, float* out, int count) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < count; ++i) {
        while (p < end && (*p == ' ' || *p == ',')) ++p;
        auto [next, ec] = std::from_chars(p, end, out[i]);
        if (ec != std::errc() || !std::isfinite(out[i])) return false;
        p = next;
    }
    if (count == 1 && end - p >= 2 && p[0] == 'p' && p[1] == 'x') p += 2;
    while (p < end && *p == ' ') ++p;
    return p == end;
}
} // namespace

std::optional<TextureCache::SvgShape> TextureCache::SvgSize(std::string_view svg) {
    size_t open = svg.find("<svg");
    if (open == std::string_view::npos) return std::nullopt;
    size_t close = svg.find('>', open);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view tag = svg.substr(open + 4, close - open - 4);
    float box[4] = {0, 0, 0, 0};
    bool hasBox = Numbers(Attribute(tag, "viewBox"), box, 4);
    float w = 0, h = 0;
    std::string_view wa = Attribute(tag, "width"), ha = Attribute(tag, "height");
    if (wa.empty())
        w = hasBox ? box[2] : 0;
    else if (!Numbers(wa, &w, 1))
        return std::nullopt;
    if (ha.empty())
        h = hasBox ? box[3] : 0;
    else if (!Numbers(ha, &h, 1))
        return std::nullopt;
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    return SvgShape{w, h, hasBox};
}

std::optional<float> TextureCache::SvgAspect(std::string_view svg) {
    std::optional<SvgShape> shape = SvgSize(svg);
    if (!shape) return std::nullopt;
    return shape->h / shape->w;
}

std::string TextureCache::SvgAtSize(std::string_view svg, int width, int height) {
    std::optional<SvgShape> shape = SvgSize(svg);
    if (!shape) return std::string(svg);
    const size_t open = svg.find("<svg");
    const size_t close = svg.find('>', open);
    // The root's own size, shape and fitting go; the drawn size and a stretching fit come
    // instead, with the root's size as its view box when it has none.
    std::string tag(svg.substr(open + 4, close - open - 4));
    for (const char* name : {"width", "height", "preserveAspectRatio"}) {
        std::string_view value = Attribute(tag, name);
        if (value.empty()) continue;
        const size_t valueAt = static_cast<size_t>(value.data() - tag.data());
        const size_t nameAt = tag.rfind(name, valueAt);
        tag.erase(nameAt, valueAt + value.size() + 1 - nameAt);
    }
    const bool selfClosed = !tag.empty() && tag.back() == '/';
    if (selfClosed) tag.pop_back();
    std::string out(svg.substr(0, open + 4));
    out += tag;
    out += " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" preserveAspectRatio=\"none\"";
    if (!shape->viewBox) {
        char box[96];
        std::snprintf(box, sizeof box, " viewBox=\"0 0 %g %g\"", static_cast<double>(shape->w),
                      static_cast<double>(shape->h));
        out += box;
    }
    if (selfClosed) out += '/';
    out += svg.substr(close);
    return out;
}

TextureCache::TextureCache(SDL_Renderer* renderer, std::filesystem::path assets, engine::Log& log)
    : renderer_(renderer), assets_(std::move(assets)), log_(log) {
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (SDL_Window* window = software_ ? SDL_RenderGetWindow(renderer_) : nullptr)
        windowFormat_ = SDL_GetWindowPixelFormat(window);
}

void TextureCache::UseRasterCache(std::filesystem::path folder) {
    disk_.reset();
    disk_.emplace(std::move(folder));
    disk_->KeepOpaqueAs(windowFormat_);
    TellDisk();
}

// Puts what went wrong with the raster cache on the log, each line once.
void TextureCache::TellDisk() {
    if (!disk_) return;
    for (std::string& line : disk_->TakeNotes()) log_.WarnOnce(line, line);
}

TextureCache::~TextureCache() {
    for (auto& [path, src] : sources_)
        for (Entry& e : src.rasters) Free(e);
}

int TextureCache::SizeStep(float pixels) {
    int step = 8;
    for (int k = 1; static_cast<float>(step) < pixels && step < kMaxSide; ++k)
        step = std::min(kMaxSide, static_cast<int>(std::lround(8 * std::pow(2.0, k / 4.0))));
    return step;
}

void TextureCache::Fail(const std::string& path, Source& src, const std::string& why) {
    src.failed = true;
    // Once per file for the whole log: the scene loader may have told of a missing one.
    const std::string file = (assets_ / path).string();
    log_.WarnOnce(file, file + ": " + why + "; it is not drawn");
}

void TextureCache::Free(Entry& e) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
    bytes_ -= e.bytes;
    e.bytes = 0;
}

TextureCache::Source& TextureCache::SourceOf(const std::string& path) {
    Source& src = sources_[path];
    if (src.read) return src;
    src.read = true;
    src.svg = EndsWith(path, ".svg");
    if (!src.svg) return src;
    std::ifstream in(assets_ / path, std::ios::binary);
    if (!in) {
        Fail(path, src, "cannot read the picture (missing or unreadable)");
        return src;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    src.bytes = buf.str();
    if (!WholeSvg(src.bytes)) {
        Fail(path, src, "damaged SVG picture (no whole <svg> element: cut short or not a picture)");
        return src;
    }
    src.hash = RasterCache::Hash(src.bytes);
    if (std::optional<SvgShape> shape = SvgSize(src.bytes)) {
        src.aspect = shape->h / shape->w;
        src.sized = true;
        return src;
    }
    // Its root does not give its size: one small raster tells its shape.
    SDL_Surface* probe = RasteriseSvg(src.bytes, kProbeWidth, 0);
    ++loads_;
    ++rasterised_;
    if (!probe) {
        Fail(path, src, WhyNot("damaged SVG picture"));
        return src;
    }
    src.aspect = static_cast<float>(probe->h) / static_cast<float>(probe->w);
    SDL_FreeSurface(probe);
    return src;
}

void TextureCache::Rasterise(Wanted& w, const std::filesystem::path& assets, RasterCache* disk) {
    // SDL keeps its error text per thread, so it is read here.
    if (w.src->svg) {
        if (disk && !w.diskTried && (w.surface = disk->Read(w.src->bytes, w.src->hash, w.width, w.askH, &w.opaque))) {
            w.fromDisk = true;
            return;
        }
        // An exact raster is the picture stretched to the drawn size; a step raster keeps
        // the picture's own shape.
        w.surface = w.askH > 0 ? RasteriseSvg(SvgAtSize(w.src->bytes, w.width, w.askH), w.width, w.askH)
                               : RasteriseSvg(w.src->bytes, w.width, 0);
        if (!w.surface)
            w.error = WhyNot("damaged SVG picture");
        else if (disk)
            disk->Write(w.src->bytes, w.src->hash, w.width, w.askH, w.surface);
    } else {
        w.surface = ImageLibrary::Get().Load((assets / *w.path).string().c_str());
        if (!w.surface) w.error = WhyNot("cannot read the picture");
    }
    if (w.surface && !w.fromDisk) w.opaque = RasterCache::Opaque(w.surface);
}

bool TextureCache::RasteriseGathered() {
    gathering_ = false;
    if (wanted_.empty()) return false;
    // The largest first, so that the long ones start together and small ones fill in.
    std::stable_sort(wanted_.begin(), wanted_.end(), [](const Wanted& a, const Wanted& b) {
        return static_cast<float>(a.width) * static_cast<float>(a.width) * a.src->aspect >
               static_cast<float>(b.width) * static_cast<float>(b.width) * b.src->aspect;
    });
    // A few threads share the pictures; each takes the next one not yet taken. This thread
    // makes the texture of each as soon as it is done and frees its raster, so that no more
    // rasters wait in memory at once than there are threads rasterising.
    const size_t n = wanted_.size();
    RasterCache* disk = disk_ ? &*disk_ : nullptr;
    // What the raster cache holds goes straight into textures here, when they are plain
    // memory; the rest is rasterised.
    std::vector<size_t> toRasterise;
    for (size_t i = 0; i < n; ++i)
        if (wanted_[i].src->svg && !TextureFromDisk(wanted_[i])) {
            PrepareTarget(wanted_[i]);
            toRasterise.push_back(i);
        }
    // Other formats are read here first: SDL_image starts their decoders on first use
    // without a lock. Its SVG reader keeps no shared state.
    for (size_t i = 0; i < n; ++i)
        if (!wanted_[i].src->svg) {
            Rasterise(wanted_[i], assets_, disk);
            Keep(wanted_[i]);
        }
    const size_t helpers = std::min<size_t>({toRasterise.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
    if (helpers <= 1) {
        for (size_t i : toRasterise) {
            Rasterise(wanted_[i], assets_, disk);
            Keep(wanted_[i]);
        }
        wanted_.clear();
        return true;
    }
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable ready;
    std::vector<size_t> done; // rasterised, texture not made yet
    auto work = [&] {
        for (size_t k = next++; k < toRasterise.size(); k = next++) {
            Rasterise(wanted_[toRasterise[k]], assets_, disk);
            {
                std::lock_guard<std::mutex> hold(lock);
                done.push_back(toRasterise[k]);
            }
            ready.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    std::vector<size_t> keep;
    for (size_t left = toRasterise.size(); left > 0; left -= keep.size()) {
        {
            std::unique_lock<std::mutex> hold(lock);
            ready.wait(hold, [&] { return !done.empty(); });
            keep.swap(done);
            done.clear();
        }
        for (size_t i : keep) Keep(wanted_[i]);
    }
    for (std::thread& t : threads) t.join();
    wanted_.clear();
    // The threads' allocations went to heaps of their own, which would keep the pages
    // their rasters and scratch used; give those back (and what is free in the main heap).
    malloc_trim(0);
    return true;
}

// Makes the texture of a rasterised picture and keeps it among the picture's rasters.
void TextureCache::Keep(Wanted& w) {
    ++loads_;
    TellDisk();
    Source& src = *w.src;
    const std::string& path = *w.path;
    SDL_Surface* surface = w.surface;
    SDL_Texture* target = std::exchange(w.target, nullptr);
    w.surface = nullptr;
    if (!surface) {
        if (target) SDL_DestroyTexture(target);
        if (!src.failed) Fail(path, src, w.error);
        return;
    }
    if (src.svg && !w.fromDisk) ++rasterised_;
    SDL_Texture* t = TextureOf(surface, target);
    int width = surface->w, height = surface->h;
    SDL_FreeSurface(surface);
    if (!t) {
        Fail(path, src, std::string("cannot make a texture (") + SDL_GetError() + ")");
        return;
    }
    Hold(w, t, width, height);
}

// With the software renderer a texture is a second copy of its pixels in memory, so a large
// raster would be held twice while its texture is made. Its texture is made before it is
// rasterised instead, with the pages of its pixels (zeros yet) given back to the system at
// once; the raster is then copied in a band of rows at a time, the texture's pages taken as
// they are written and the raster's given back as soon as they are copied.
void TextureCache::PrepareTarget(Wanted& w) {
    if (!software_ || !w.src->svg || w.askW <= 0 || w.askH <= 0 || w.target) return;
    if (static_cast<size_t>(w.askW) * static_cast<size_t>(w.askH) * 4 < kPrefaultBytes) return;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w.askW, w.askH);
    void* pixels = nullptr;
    int pitch = 0;
    if (!t || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
        if (t) SDL_DestroyTexture(t);
        return;
    }
    ReleasePages(pixels, static_cast<char*>(pixels) + static_cast<size_t>(pitch) * static_cast<size_t>(w.askH));
    SDL_UnlockTexture(t);
    w.target = t;
}

// The texture of a raster: `target` (made by PrepareTarget) filled with its pixels when it
// has the raster's size, else a new one.
SDL_Texture* TextureCache::TextureOf(SDL_Surface* raster, SDL_Texture* target) {
    int tw = 0, th = 0;
    void* pixels = nullptr;
    int pitch = 0;
    const size_t rowBytes = static_cast<size_t>(raster->w) * 4;
    if (target && (SDL_QueryTexture(target, nullptr, nullptr, &tw, &th) != 0 || tw != raster->w || th != raster->h ||
                   raster->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(raster) ||
                   SDL_LockTexture(target, nullptr, &pixels, &pitch) != 0 || pitch < static_cast<int>(rowBytes))) {
        SDL_DestroyTexture(target);
        target = nullptr;
    }
    if (!target) return SDL_CreateTextureFromSurface(renderer_, raster);
    auto* to = static_cast<char*>(pixels);
    const auto* from = static_cast<const char*>(raster->pixels);
    constexpr size_t kBandBytes = size_t{256} << 10;
    const int band = std::max(1, static_cast<int>(kBandBytes / static_cast<size_t>(raster->pitch)));
    const char* released = from;
    for (int y = 0; y < raster->h; y += band) {
        const int rows = std::min(band, raster->h - y);
        char* out = to + static_cast<size_t>(pitch) * static_cast<size_t>(y);
        PopulatePages(out, out + static_cast<size_t>(pitch) * static_cast<size_t>(rows));
        const char* in = from + static_cast<size_t>(raster->pitch) * static_cast<size_t>(y);
        for (int r = 0; r < rows; ++r)
            std::memcpy(out + static_cast<size_t>(pitch) * static_cast<size_t>(r),
                        in + static_cast<size_t>(raster->pitch) * static_cast<size_t>(r), rowBytes);
        released = ReleasePages(released, in + static_cast<size_t>(raster->pitch) * static_cast<size_t>(rows));
    }
    SDL_UnlockTexture(target);
    return target;
}

// Reads the raster the cache folder holds for `w` straight into a new texture, when the
// renderer's textures are plain memory (the software renderer): no surface between, so the
// pixels are written once. False when there is no cache, no such raster, or another renderer.
bool TextureCache::TextureFromDisk(Wanted& w) {
    if (!disk_ || !software_ || w.diskTried) return false;
    w.diskTried = true; // once: a raster that is not there is rasterised instead
    SDL_Texture* t = nullptr;
    bool locked = false;
    Uint32 kept = SDL_PIXELFORMAT_UNKNOWN;
    void* pixels = nullptr;
    int pitch = 0;
    const bool read = disk_->ReadInto(
        w.src->bytes, w.src->hash, w.width, w.askH,
        [&](int width, int height, Uint32 format, int& rowPitch) -> void* {
            // B, G, R, A rows (opaque) are the window's own pixels when it is of that order.
            kept = format;
            const Uint32 as =
                format == SDL_PIXELFORMAT_ARGB8888 && windowFormat_ == SDL_PIXELFORMAT_RGB888 ? windowFormat_ : format;
            t = SDL_CreateTexture(renderer_, as, SDL_TEXTUREACCESS_STREAMING, width, height);
            locked = t && SDL_LockTexture(t, nullptr, &pixels, &rowPitch) == 0;
            pitch = rowPitch;
            return locked ? pixels : nullptr;
        },
        &w.opaque);
    // An opaque raster kept from before rasters were kept in the window's order: written
    // again in it, so that the next start copies it as it is.
    if (read && locked && w.opaque && kept == SDL_PIXELFORMAT_RGBA32 &&
        disk_->OpaqueFormat() == SDL_PIXELFORMAT_ARGB8888) {
        int width = 0, height = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &width, &height);
        if (SDL_Surface* rows =
                SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, SDL_PIXELFORMAT_RGBA32)) {
            disk_->Write(w.src->bytes, w.src->hash, w.width, w.askH, rows);
            SDL_FreeSurface(rows);
        }
    }
    if (locked) SDL_UnlockTexture(t);
    TellDisk();
    if (!read) {
        if (t) SDL_DestroyTexture(t);
        return false;
    }
    ++loads_;
    w.fromDisk = true;
    int width = 0, height = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &width, &height);
    Hold(w, t, width, height);
    return true;
}

// Keeps a picture's new texture among its rasters.
void TextureCache::Hold(const Wanted& w, SDL_Texture* t, int width, int height) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    Entry e;
    e.width = w.width;
    e.askW = w.askW;
    e.askH = w.askH;
    e.lastUsed = frame_;
    e.texture = t;
    e.useW = width;
    e.useH = height;
    e.opaque = w.opaque;
    e.bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    bytes_ += e.bytes;
    peakBytes_ = std::max(peakBytes_, bytes_);
    w.src->rasters.push_back(e);
}

// True when the picture may be rasterised at exactly `w` x `h` now: it has just appeared
// (it was not drawn the frame before), or it has been asked at this size for a few frames
// on end. A picture changing size every frame keeps its step rasters meanwhile.
bool TextureCache::Settled(Source& src, int w, int h) {
    const uint64_t now = frame_ + 1;
    auto it =
        std::find_if(src.asked.begin(), src.asked.end(), [&](const Source::Asked& a) { return a.w == w && a.h == h; });
    if (it == src.asked.end()) {
        src.asked.push_back({w, h, now, now});
        it = src.asked.end() - 1;
    }
    it->last = now;
    const bool appeared = src.prevAsked == 0 || src.prevAsked + 1 < now;
    return appeared || now - it->since >= kSettleFrames;
}

// The raster `width` wide made for `askW` x `askH` (0: a step raster or a PNG), made now
// or noted for the gathered ones.
TextureCache::Picture TextureCache::Want(const std::string& path, Source& src, int width, int askW, int askH,
                                         engine::Vec2 drawn) {
    auto held = [&] {
        return std::find_if(src.rasters.begin(), src.rasters.end(),
                            [&](const Entry& e) { return e.width == width && e.askW == askW && e.askH == askH; });
    };
    auto it = held();
    if (it == src.rasters.end()) {
        if (gathering_) {
            bool noted = std::any_of(wanted_.begin(), wanted_.end(), [&](const Wanted& w) {
                return w.src == &src && w.width == width && w.askW == askW && w.askH == askH;
            });
            if (!noted) wanted_.push_back({&sources_.find(path)->first, &src, width, askW, askH, nullptr, {}, false});
            return {};
        }
        Wanted w{&path, &src, width, askW, askH, nullptr, {}, false};
        if (!TextureFromDisk(w)) {
            PrepareTarget(w);
            Rasterise(w, assets_, disk_ ? &*disk_ : nullptr);
            Keep(w);
        }
        it = held();
        if (it == src.rasters.end()) return {};
    }
    it->lastUsed = frame_;
    const bool exact =
        std::fabs(static_cast<float>(it->useW) - drawn.x) < 1 && std::fabs(static_cast<float>(it->useH) - drawn.y) < 1;
    return {it->texture, it->useW, it->useH, exact, it->opaque};
}

TextureCache::Picture TextureCache::Find(const std::string& path, engine::Vec2 drawn, Fit fit) {
    if (path.empty()) return {};
    Source& src = SourceOf(path);
    if (src.failed) return {};
    drawn = {std::fabs(drawn.x), std::fabs(drawn.y)};
    if (!src.svg) return Want(path, src, 0, 0, 0, drawn); // one texture at its own size
    const uint64_t now = frame_ + 1;
    if (src.lastAsked != now) {
        src.prevAsked = src.lastAsked;
        src.lastAsked = now;
    }
    if (fit == Fit::Exact) {
        // Held within a pixel of the drawn size: drawn at its own size.
        for (Entry& e : src.rasters)
            if (std::fabs(static_cast<float>(e.useW) - drawn.x) < 1 &&
                std::fabs(static_cast<float>(e.useH) - drawn.y) < 1) {
                e.lastUsed = frame_;
                return {e.texture, e.useW, e.useH, true, e.opaque};
            }
        // Rasterised at the drawn size, stretched to it when drawn out of its own shape.
        const int w = std::max(1, static_cast<int>(std::lround(drawn.x)));
        const int h = std::max(1, static_cast<int>(std::lround(drawn.y)));
        if (src.sized && w <= kMaxSide && h <= kMaxSide && Settled(src, w, h)) return Want(path, src, w, w, h, drawn);
    }
    // Wide enough that neither side is drawn larger than rasterised.
    float need = std::max(drawn.x, drawn.y / src.aspect);
    int widest = src.aspect > 1 ? static_cast<int>(static_cast<float>(kMaxSide) / src.aspect) : kMaxSide;
    int width = std::min(SizeStep(need), std::max(1, widest));
    return Want(path, src, width, 0, 0, drawn);
}

void TextureCache::EndFrame() {
    const uint64_t now = frame_ + 1;
    for (auto& [path, src] : sources_) {
        const bool drawn =
            std::any_of(src.rasters.begin(), src.rasters.end(), [&](const Entry& e) { return e.lastUsed == frame_; });
        auto old = [&](Entry& e) {
            const uint64_t idle = now - e.lastUsed;
            if (idle <= kKeepFrames && !(drawn && idle > kSupersededFrames)) return false;
            Free(e);
            return true;
        };
        src.rasters.erase(std::remove_if(src.rasters.begin(), src.rasters.end(), old), src.rasters.end());
        // Sizes not asked this frame start their run again when next asked.
        std::erase_if(src.asked, [&](const Source::Asked& a) { return a.last < now; });
    }
    ++frame_;
}

std::vector<TextureCache::Held> TextureCache::Rasters() const {
    std::vector<Held> out;
    for (const auto& [path, src] : sources_)
        for (const Entry& e : src.rasters) out.push_back({path, e.width, e.askH});
    return out;
}

} // namespace frontend
