#include "texture_cache.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace frontend {

namespace {
constexpr uint64_t kKeepFrames = 300; // a texture not drawn for this many frames is freed
constexpr int kProbeWidth = 256;      // an SVG is rasterised this wide once to learn its shape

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

SDL_Surface* Rasterise(const std::string& svg, int width) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, 0);
    SDL_RWclose(rw);
    if (s && (s->w <= 0 || s->h <= 0)) {
        SDL_FreeSurface(s);
        SDL_SetError("the picture has no size");
        return nullptr;
    }
    return s;
}
} // namespace

TextureCache::TextureCache(SDL_Renderer* renderer, std::filesystem::path assets, engine::Log& log)
    : renderer_(renderer), assets_(std::move(assets)), log_(log) {}

TextureCache::~TextureCache() {
    for (auto& [key, e] : textures_)
        if (e.texture) SDL_DestroyTexture(e.texture);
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
    SDL_Surface* probe = Rasterise(src.bytes, kProbeWidth);
    ++loads_;
    if (!probe) {
        Fail(path, src, std::string("damaged SVG picture (") + IMG_GetError() + ")");
        return src;
    }
    src.aspect = static_cast<float>(probe->h) / static_cast<float>(probe->w);
    SDL_FreeSurface(probe);
    return src;
}

SDL_Texture* TextureCache::Make(const std::string& path, Source& src, int width) {
    SDL_Surface* surface = nullptr;
    ++loads_;
    if (src.svg) {
        surface = Rasterise(src.bytes, width);
        if (!surface) Fail(path, src, std::string("damaged SVG picture (") + IMG_GetError() + ")");
    } else {
        surface = IMG_Load((assets_ / path).string().c_str());
        if (!surface) Fail(path, src, std::string("cannot read the picture (") + IMG_GetError() + ")");
    }
    if (!surface) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (!t) {
        Fail(path, src, std::string("cannot make a texture (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

SDL_Texture* TextureCache::Get(const std::string& path, engine::Vec2 drawn) {
    if (path.empty()) return nullptr;
    Source& src = SourceOf(path);
    if (src.failed) return nullptr;
    int width = 0; // a PNG has one texture at its own size
    if (src.svg) {
        // Wide enough that neither side is drawn larger than rasterised.
        float need = std::max(std::fabs(drawn.x), std::fabs(drawn.y) / src.aspect);
        int widest = src.aspect > 1 ? static_cast<int>(static_cast<float>(kMaxSide) / src.aspect) : kMaxSide;
        width = std::min(SizeStep(need), std::max(1, widest));
    }
    Entry& e = textures_[{path, width}];
    if (!e.texture) e.texture = Make(path, src, width);
    e.lastUsed = frame_;
    return e.texture;
}

void TextureCache::EndFrame() {
    ++frame_;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace frontend
