#include "renderer.hpp"

#include <algorithm>
#include <cmath>

#include "round_texture.hpp"

namespace frontend {

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(engine::Clamp01(v) * 255.0f)); }

engine::Color Times(engine::Color a, engine::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SDL_Color Rgba(engine::Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

SDL_Rect Round(const PixelRect& r) {
    int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    int x1 = static_cast<int>(std::lround(r.x + r.w)), y1 = static_cast<int>(std::lround(r.y + r.h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{};
    if (!SDL_IntersectRect(&a, &b, &out)) return {a.x, a.y, 0, 0};
    return out;
}

float Frac(float v) { return v - std::floor(v); }

engine::Vec2 Out(const engine::Camera& cam, const Letterbox& box, engine::Vec3 world) {
    engine::Vec3 s = cam.WorldToScreen(world);
    return box.DesignToOutput(engine::Vec2{s.x, s.y});
}

// One span of a wrapped picture along one axis: the part [a, b] of the sprite (fractions
// from its left or top) shows the part [s, t] of the picture.
struct Span {
    float a, b, s, t;
};
// The spans of an axis whose picture is shifted by `offset` (fractions, wrapping).
int Spans(float offset, Span out[2]) {
    float o = Frac(offset);
    if (o < 1e-4f || o > 1 - 1e-4f) {
        out[0] = {0, 1, 0, 1};
        return 1;
    }
    out[0] = {0, 1 - o, o, 1};
    out[1] = {1 - o, 1, 0, o};
    return 2;
}

// Cuts an unscaled copy of `src` to `dst`, mirrored as told, down to the part inside
// `screen`; false when nothing of it is inside.
bool CropToScreen(const SDL_Rect& screen, bool flipX, bool flipY, SDL_FRect& dst, SDL_Rect& src) {
    auto cut = [](float from, float size, int lo, int hi, int& at, int& length, bool flipped, float& to, float& drawn) {
        const int before = static_cast<int>(std::floor(std::max(0.0f, static_cast<float>(lo) - from)));
        const int after = static_cast<int>(std::floor(std::max(0.0f, from + size - static_cast<float>(hi))));
        if (before + after >= length) return false;
        at += flipped ? after : before;
        length -= before + after;
        to += static_cast<float>(before);
        drawn = static_cast<float>(length);
        return true;
    };
    return cut(dst.x, dst.w, screen.x, screen.x + screen.w, src.x, src.w, flipX, dst.x, dst.w) &&
           cut(dst.y, dst.h, screen.y, screen.y + screen.h, src.y, src.h, flipY, dst.y, dst.h);
}

// An opaque picture copied upright at full alpha covers what is under it: no blending.
SDL_BlendMode Blend(const TextureCache::Picture& pic, SDL_Color tint) {
    return pic.opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
}

// True when `r` (output pixels) comes within a pixel of `clip` (a copy at whole pixels
// may round out by that much).
bool Reaches(const SDL_FRect& r, const SDL_Rect& clip) {
    return r.x - 1 < static_cast<float>(clip.x + clip.w) && r.x + r.w + 1 > static_cast<float>(clip.x) &&
           r.y - 1 < static_cast<float>(clip.y + clip.h) && r.y + r.h + 1 > static_cast<float>(clip.y);
}

// The square about an image's pivot that holds it at any angle it is turned to (the
// pivot as a UiRect gives it: fractions from the bottom left).
SDL_FRect TurnedBounds(const SDL_FRect& r, engine::Vec2 pivot) {
    const float px = r.x + r.w * pivot.x, py = r.y + r.h * (1 - pivot.y);
    const float dx = std::max(std::fabs(px - r.x), std::fabs(r.x + r.w - px));
    const float dy = std::max(std::fabs(py - r.y), std::fabs(r.y + r.h - py));
    const float reach = std::sqrt(dx * dx + dy * dy) + 1; // a pixel more for rounding
    return {px - reach, py - reach, 2 * reach, 2 * reach};
}

} // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const std::filesystem::path& assets,
                             const std::filesystem::path& fontFile, engine::Log& log)
    : renderer_(renderer), textures_(renderer, assets, log), text_(renderer, fontFile, log) {
    // SDL blends a plain tile of the window's own layout (without alpha) at a given alpha in
    // its quick two-channels-at-once loop; a blended fill goes pixel by pixel, channel by channel.
    SDL_RendererInfo info{};
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (!window || SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0) return;
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (SDL_PixelFormatEnumToMasks(SDL_GetWindowPixelFormat(window), &bpp, &r, &g, &b, &a) && bpp == 32)
        tileFormat_ = SDL_MasksToPixelFormatEnum(32, r, g, b, 0);
}

SceneRenderer::~SceneRenderer() {
    if (softDot_) SDL_DestroyTexture(softDot_);
    for (PanelTile& t : tiles_) SDL_DestroyTexture(t.texture);
}

bool SceneRenderer::TiledPanel(const SDL_FRect& dst, SDL_Color color) {
    constexpr int kTileW = 256, kTileH = 128;
    constexpr size_t kMostColours = 8;
    constexpr float kLeastArea = 256.0f * 256.0f; // below this a fill costs little
    if (tileFormat_ == SDL_PIXELFORMAT_UNKNOWN || color.a == 0 || color.a == 255 || dst.w * dst.h < kLeastArea)
        return false;
    const Uint32 rgb = (Uint32{color.r} << 16) | (Uint32{color.g} << 8) | color.b;
    SDL_Texture* tile = nullptr;
    for (const PanelTile& t : tiles_)
        if (t.rgb == rgb) tile = t.texture;
    if (!tile) {
        if (tiles_.size() >= kMostColours) return false;
        tile = SDL_CreateTexture(renderer_, tileFormat_, SDL_TEXTUREACCESS_STATIC, kTileW, kTileH);
        SDL_PixelFormat* format = tile ? SDL_AllocFormat(tileFormat_) : nullptr;
        bool filled = false;
        if (format) {
            std::vector<Uint32> pixels(size_t{kTileW} * kTileH, SDL_MapRGB(format, color.r, color.g, color.b));
            filled = SDL_UpdateTexture(tile, nullptr, pixels.data(), kTileW * 4) == 0;
            SDL_FreeFormat(format);
        }
        if (!filled) {
            if (tile) SDL_DestroyTexture(tile);
            tileFormat_ = SDL_PIXELFORMAT_UNKNOWN; // fill from now on
            return false;
        }
        tiles_.push_back({rgb, tile});
    }
    // The pixels the fill would cover (SDL cuts a rectangle to whole pixels toward zero),
    // tile by tile, each copied unscaled.
    const int x0 = static_cast<int>(dst.x), y0 = static_cast<int>(dst.y);
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    for (int y = 0; y < h; y += kTileH) {
        for (int x = 0; x < w; x += kTileW) {
            const SDL_Rect src{0, 0, std::min(kTileW, w - x), std::min(kTileH, h - y)};
            const SDL_FRect to{static_cast<float>(x0 + x), static_cast<float>(y0 + y), static_cast<float>(src.w),
                               static_cast<float>(src.h)};
            list_.CopyPlainTile(tile, src, to, color);
        }
    }
    return true;
}

void SceneRenderer::Draw(const engine::World& world) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    engine::Vec2 out{static_cast<float>(w), static_cast<float>(h)};
    Draw(world, Letterbox(world.ScreenSize(), out, out));
}

void SceneRenderer::Draw(const engine::World& world, const Letterbox& box) {
    Collect(world, box);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // What an opaque picture over the whole output (a backdrop) hides is not drawn, nor is
    // the output cleared under it: in software each is a pass over every pixel.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const size_t from = list_.LastCover(w, h);
    if (from == DrawList::kNoCover) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    list_.Submit(renderer_, from == DrawList::kNoCover ? 0 : from, &plain_);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SceneRenderer::Collect(const engine::World& world, const Letterbox& box) {
    // Pictures not rasterised yet are gathered on the way and rasterised together, then
    // the frame is worked out again with them (a new scene's first frame, mostly).
    textures_.Gather();
    CollectOnce(world, box);
    if (textures_.RasteriseGathered()) CollectOnce(world, box);
    textures_.EndFrame();
    text_.EndFrame();
}

void SceneRenderer::CollectOnce(const engine::World& world, const Letterbox& box) {
    list_.Clear();
    SDL_Rect screen = Round(box.Viewport());
    if (screen.w <= 0 || screen.h <= 0) return;
    // Nothing spills onto the letterbox bars.
    list_.Clip(&screen);
    DrawWorld(world, box);
    DrawInterface(world, box);
    list_.Clip(nullptr);
}

void SceneRenderer::DrawWorld(const engine::World& world, const Letterbox& box) {
    const engine::Camera* cam = world.MainCamera();
    if (!cam) return;
    engine::Color bg = cam->background;
    SDL_Rect screen = Round(box.Viewport());
    SDL_FRect whole{static_cast<float>(screen.x), static_cast<float>(screen.y), static_cast<float>(screen.w),
                    static_cast<float>(screen.h)};
    list_.Fill(whole, {Byte(bg.r), Byte(bg.g), Byte(bg.b), 255}, SDL_BLENDMODE_NONE);

    std::vector<Item>& items = items_;
    items.clear();
    for (const auto& obj : world.Objects()) {
        if (!obj->ActiveInHierarchy()) continue;
        float depth = obj->Position().z;
        for (const auto& c : obj->Components()) {
            if (!c->Enabled()) continue;
            if (auto* s = dynamic_cast<const engine::SpriteRenderer*>(c.get()))
                items.push_back({s->sortingLayer, s->sortingOrder, depth, s, nullptr});
            else if (auto* p = dynamic_cast<const engine::ParticleSystem*>(c.get()); p && !p->Particles().empty())
                items.push_back({p->sortingLayer, p->sortingOrder, depth, nullptr, p});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.depth > b.depth;
    });
    for (const Item& it : items) {
        if (it.sprite)
            DrawSprite(*it.sprite, *cam, box);
        else
            DrawParticles(*it.particles, *cam, box);
    }
}

void SceneRenderer::DrawSprite(const engine::SpriteRenderer& sr, const engine::Camera& cam, const Letterbox& box) {
    if (sr.sprite.Empty() || sr.color.a <= 0) return;
    const engine::SceneObject& obj = sr.Object();
    float hx = sr.size.x / 2, hy = sr.size.y / 2;
    // The sprite's corners on the output: p0 bottom left, ex along its width, ey up its height.
    engine::Vec2 p0 = Out(cam, box, obj.TransformPoint({-hx, -hy, 0}));
    engine::Vec2 ex = Out(cam, box, obj.TransformPoint({hx, -hy, 0})) - p0;
    engine::Vec2 ey = Out(cam, box, obj.TransformPoint({-hx, hy, 0})) - p0;
    float w = ex.Length(), h = ey.Length();
    if (w < 0.01f || h < 0.01f) return;
    // A sprite wholly off the screen is neither rasterised nor copied.
    const PixelRect& view = box.Viewport();
    float x0 = std::min({p0.x, p0.x + ex.x, p0.x + ey.x, p0.x + ex.x + ey.x});
    float x1 = std::max({p0.x, p0.x + ex.x, p0.x + ey.x, p0.x + ex.x + ey.x});
    float y0 = std::min({p0.y, p0.y + ex.y, p0.y + ey.y, p0.y + ex.y + ey.y});
    float y1 = std::max({p0.y, p0.y + ex.y, p0.y + ey.y, p0.y + ex.y + ey.y});
    if (x1 < view.x || x0 > view.x + view.w || y1 < view.y || y0 > view.y + view.h) return;
    bool flipX = sr.flipX;
    // On the output y grows downward, so an unmirrored sprite has a negative cross product.
    bool flipY = sr.flipY != (ex.x * ey.y - ex.y * ey.x > 0);
    engine::Vec2 centre = p0 + (ex + ey) * 0.5f;
    Span us[2], vs[2];
    int nu = Spans(sr.textureOffset.x, us), nv = Spans(sr.textureOffset.y, vs);
    float dot = ex.x * ey.x + ex.y * ey.y;
    const bool rectangle = std::fabs(dot) <= 1e-3f * w * h;
    double angle = std::atan2(ex.y, ex.x) * engine::kRadToDeg;
    const bool upright = rectangle && std::fabs(angle) < 1e-3;
    TextureCache::Picture pic = textures_.Find(sr.sprite.path, {w, h});
    if (!pic.texture) return;
    SDL_Texture* tex = pic.texture;
    int tw = pic.w, th = pic.h;

    if (rectangle) {
        // A turned, scaled, maybe mirrored rectangle: copied piece by piece around its centre.
        // A picture rasterised at its drawn size is copied at that size, unscaled.
        if (pic.exact) {
            w = static_cast<float>(pic.w);
            h = static_cast<float>(pic.h);
        }
        SDL_Color tint = Rgba(sr.color);
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        if (upright) angle = 0;
        SDL_FRect whole{centre.x - w / 2, centre.y - h / 2, w, h};
        // The part of the picture each piece shows: columns from span i, rows from span j.
        auto column = [&](int i, int& x) {
            x = static_cast<int>(std::lround(us[i].s * static_cast<float>(tw)));
            return static_cast<int>(std::lround(us[i].t * static_cast<float>(tw))) - x;
        };
        auto row = [&](int j, int& y) {
            y = static_cast<int>(std::lround((1 - vs[j].t) * static_cast<float>(th)));
            return static_cast<int>(std::lround((1 - vs[j].s) * static_cast<float>(th))) - y;
        };
        for (int i = 0; i < nu; ++i) {
            for (int j = 0; j < nv; ++j) {
                // Spans along v run upward from the bottom; rows of the picture go down.
                float a0 = flipX ? 1 - us[i].b : us[i].a, a1 = flipX ? 1 - us[i].a : us[i].b;
                float b0 = flipY ? vs[j].a : 1 - vs[j].b, b1 = flipY ? vs[j].b : 1 - vs[j].a;
                SDL_Rect src{};
                src.w = column(i, src.x);
                src.h = row(j, src.y);
                if (src.w <= 0 || src.h <= 0) continue;
                SDL_FRect dst{whole.x + a0 * w, whole.y + b0 * h, (a1 - a0) * w, (b1 - b0) * h};
                if (pic.exact) {
                    // Whole pixels, so that every piece is copied unscaled: the pieces left of
                    // this one (right of it when mirrored) and those above it on the screen.
                    int left = 0, above = 0, unused = 0;
                    for (int k = 0; k < i; ++k) left += column(k, unused);
                    if (flipX) left = tw - left - src.w;
                    for (int k = 0; k < nv; ++k)
                        if (flipY ? k < j : k > j) above += row(k, unused);
                    dst = {whole.x + static_cast<float>(left), whole.y + static_cast<float>(above),
                           static_cast<float>(src.w), static_cast<float>(src.h)};
                }
                if (upright && flip == 0) {
                    list_.Copy(tex, &src, dst, tint, Blend(pic, tint));
                    continue;
                }
                // The renderer mirrors through a temporary copy of all it is given: of a picture
                // copied unscaled, only the part on the screen is given.
                if (upright && pic.exact && !CropToScreen(Round(view), flipX, flipY, dst, src)) continue;
                SDL_FPoint pivot{centre.x - dst.x, centre.y - dst.y};
                list_.CopyEx(tex, &src, dst, tint, angle, pivot, static_cast<SDL_RendererFlip>(flip));
            }
        }
        return;
    }
    // A skewed sprite (turned inside an unevenly scaled parent): two triangles per piece.
    SDL_Color col{Byte(sr.color.r), Byte(sr.color.g), Byte(sr.color.b), Byte(sr.color.a)};
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            SDL_Vertex v[4];
            float uu[2] = {us[i].a, us[i].b}, vv[2] = {vs[j].a, vs[j].b};
            float su[2] = {us[i].s, us[i].t}, sv[2] = {vs[j].s, vs[j].t};
            for (int k = 0; k < 4; ++k) {
                int a = k & 1, b = k >> 1;
                float fu = flipX ? 1 - uu[a] : uu[a];
                float fv = flipY ? 1 - vv[b] : vv[b];
                engine::Vec2 p = p0 + ex * fu + ey * fv;
                v[k] = {{p.x, p.y}, col, {su[a], 1 - sv[b]}};
            }
            list_.Quad(tex, v);
        }
    }
}

SDL_Texture* SceneRenderer::SoftDot() {
    if (softDot_) return softDot_;
    softDot_ = MakeRoundTexture(renderer_, 64, [](float r) {
        // Solid in the middle, fading softly to the rim.
        float a = engine::Clamp01((1 - r) / 0.45f);
        a = a * a * (3 - 2 * a);
        return SDL_Color{255, 255, 255, Byte(a)};
    });
    return softDot_;
}

void SceneRenderer::DrawParticles(const engine::ParticleSystem& ps, const engine::Camera& cam, const Letterbox& box) {
    float perUnit = cam.orthographicSize > 0 ? box.Viewport().h / (2 * cam.orthographicSize) : 0;
    for (const auto& p : ps.Particles()) {
        float side = p.size * perUnit;
        if (side < 0.5f || p.color.a <= 0) continue;
        SDL_Texture* tex =
            ps.sprite.Empty() ? SoftDot() : textures_.Get(ps.sprite.path, {side, side}, TextureCache::Fit::Steps);
        if (!tex) continue;
        engine::Vec2 c = Out(cam, box, p.position);
        SDL_FRect dst{c.x - side / 2, c.y - side / 2, side, side};
        list_.Copy(tex, nullptr, dst, Rgba(p.color));
    }
}

void SceneRenderer::DrawInterface(const engine::World& world, const Letterbox& box) {
    // Roots by sorting order, then creation; the world's objects are in creation order.
    std::vector<const engine::InterfaceRoot*>& roots = roots_;
    roots.clear();
    for (const auto& obj : world.Objects())
        if (obj->ActiveInHierarchy())
            if (auto* r = obj->GetComponent<engine::InterfaceRoot>(); r && r->Enabled()) roots.push_back(r);
    std::stable_sort(roots.begin(), roots.end(),
                     [](auto* a, auto* b) { return a->SortingOrder() < b->SortingOrder(); });
    SDL_Rect screen = Round(box.Viewport());
    for (auto* r : roots) DrawElement(r->Object(), box, screen, true);
}

void SceneRenderer::DrawElement(const engine::SceneObject& obj, const Letterbox& box, const SDL_Rect& clip, bool root) {
    if (!obj.ActiveInHierarchy()) return;
    if (!root && obj.GetComponent<engine::InterfaceRoot>()) return; // drawn in its own turn
    SDL_Rect childClip = clip;
    if (auto* ui = obj.GetComponent<engine::UiRect>()) {
        // Where the interface lays it out and hits it, scales of its parents included.
        engine::UiRect::Rect rect = ui->ScreenRect();
        list_.Clip(&clip);
        const auto* button = obj.GetComponent<engine::Button>();
        engine::Color tint = button ? button->Tint() : engine::Color{1, 1, 1, 1};
        if (auto* img = obj.GetComponent<engine::Image>(); img && img->Enabled()) {
            const engine::Sprite* look = button ? button->LookSprite() : nullptr;
            DrawImage(*img, look ? *look : img->sprite, rect, *ui, tint, box, clip);
        }
        if (auto* t = obj.GetComponent<engine::Text>(); t && t->Enabled() && !t->text.empty())
            text_.Draw(t->text, box.DesignToOutput(rect.min, rect.max), t->fontSize * box.Scale(), t->alignment,
                       Times(t->color, tint), list_);
        if (auto* sv = obj.GetComponent<engine::ScrollView>(); sv && sv->Enabled()) {
            // A scroll view shows its content only inside its viewport.
            engine::UiRect::Rect vr = sv->viewport ? sv->viewport->ScreenRect() : rect;
            childClip = Intersect(clip, Round(box.DesignToOutput(vr.min, vr.max)));
        }
    }
    for (const engine::SceneObject* child : obj.Children()) DrawElement(*child, box, childClip, false);
    list_.Clip(&clip);
}

void SceneRenderer::DrawImage(const engine::Image& img, const engine::Sprite& sprite, const engine::UiRect::Rect& rect,
                              const engine::UiRect& ui, engine::Color tint, const Letterbox& box,
                              const SDL_Rect& clip) {
    engine::Color c = Times(img.color, tint);
    if (c.a <= 0) return;
    float fill = img.filled ? engine::Clamp01(img.fillAmount) : 1.0f;
    if (fill <= 0) return;
    PixelRect out = box.DesignToOutput(rect.min, rect.max);
    if (out.w < 0.01f || out.h < 0.01f) return;
    SDL_FRect dst{out.x, out.y, out.w * fill, out.h};
    if (sprite.Empty()) {
        // An image without a picture is a plain coloured panel.
        if (!TiledPanel(dst, Rgba(c))) list_.Fill(dst, Rgba(c), SDL_BLENDMODE_BLEND);
        return;
    }
    const float angle = ui.Object().EulerAngles().z;
    const bool turned = !(std::fabs(angle) < 1e-3f || std::fabs(angle - 360) < 1e-3f);
    // An image wholly outside its clip (off the screen, or out of its scroll view: a panel
    // waiting to fly in) is neither rasterised nor copied.
    if (!Reaches(turned ? TurnedBounds(dst, ui.Pivot()) : dst, clip)) return;
    TextureCache::Picture pic = textures_.Find(sprite.path, {out.w, out.h});
    if (!pic.texture) return;
    SDL_Texture* tex = pic.texture;
    SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(static_cast<float>(pic.w) * fill))), pic.h};
    if (pic.exact) {
        // Rasterised at its drawn size: copied at that size, unscaled.
        dst.w = static_cast<float>(src.w);
        dst.h = static_cast<float>(src.h);
    }
    if (!turned) {
        list_.Copy(tex, &src, dst, Rgba(c), Blend(pic, Rgba(c)));
        return;
    }
    // A turned image (a spinning wheel) turns about its pivot; the screen's y grows down.
    const float fullW = pic.exact ? static_cast<float>(pic.w) : out.w;
    const float fullH = pic.exact ? static_cast<float>(pic.h) : out.h;
    SDL_FPoint pivot{fullW * ui.Pivot().x, fullH * (1 - ui.Pivot().y)};
    list_.CopyEx(tex, &src, dst, Rgba(c), -angle, pivot, SDL_FLIP_NONE);
}

} // namespace frontend
