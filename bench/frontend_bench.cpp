// Front-end benchmark: one picture of a 200-sprite scene drawn by the scene renderer on
// SDL's software renderer at 1280x720 ("Sprites200/ours"), beside a bare SDL loop copying
// the same textures to the same places in the same order ("Sprites200/baseline"). Both
// sides draw once before timing and must give the same picture (edge pixels aside).
//
// Then every real scene mid-play ("DrawFrame/<Scene>/ours": the front end works out and
// draws the frame) against a bare loop of the SDL calls that frame made, with the same
// textures, rectangles, tints and clips in the same order, leaving out what the front end
// leaves out under an opaque full-screen picture ("DrawFrame/<Scene>/baseline"),
// and a plain copy of one 1280x720 frame of memory for scale ("DrawFrame/FrameCopy").
// "DrawCollect/<Scene>" is the front end's own work alone: the draw list without drawing.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "engine/builtin.hpp"
#include "engine/world.hpp"
#include "offscreen.hpp"
#include "played_scenes.hpp"

namespace {

constexpr int kSprites = 200;
constexpr int kW = 1280, kH = 720;
constexpr float kPerUnit = kH / 10.0f; // the camera shows 10 world units of height

engine::ComponentRegistry& Reg() {
    static engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        engine::RegisterEngineComponents(reg);
        return reg;
    }();
    return r;
}

const char* const kArt[] = {"art/bun.svg", "art/star.svg", "art/quarters.svg", "art/button.svg", "art/magenta.png"};

// Sprite i: spread over the screen, of several sizes, some turned, tinted and see-through.
struct SpriteSeed {
    engine::Vec3 pos;
    float size, turn;
    engine::Color color;
    int order;
    const char* art;
};
SpriteSeed SeedOf(int i) {
    float col = static_cast<float>(i % 20), row = static_cast<float>(i / 20);
    return {{-8.5f + 0.9f * col, -4.5f + 1.0f * row, static_cast<float>(i % 3)},
            0.8f + 0.15f * static_cast<float>(i % 5),
            (i % 4 == 0) ? 15.0f * static_cast<float>(i % 7) : 0.0f,
            {1, 1 - 0.05f * static_cast<float>(i % 9), 1, i % 6 == 0 ? 0.6f : 1.0f},
            (i * 7) % 5,
            kArt[i % 5]};
}

struct Scene {
    engine::World world{Reg(), engine::WorldConfig{BRIMLOW_BENCH_ART}};
    frontend::OffscreenCanvas canvas{kW, kH, BRIMLOW_BENCH_ART, world.Log()};
    Scene() {
        auto& cam = world.CreateObject("Main Camera");
        cam.SetPosition({0, 0, -10});
        cam.AddComponent<engine::Camera>()->orthographicSize = 5;
        for (int i = 0; i < kSprites; ++i) {
            SpriteSeed s = SeedOf(i);
            auto& o = world.CreateObject("Sprite" + std::to_string(i));
            o.SetPosition(s.pos);
            o.SetEulerAngles({0, 0, s.turn});
            auto* r = o.AddComponent<engine::SpriteRenderer>();
            r->sprite = {s.art};
            r->size = {s.size, s.size};
            r->color = s.color;
            r->sortingOrder = s.order;
        }
        world.Frame(1.0 / 60);
    }
};

// What the bare loop copies: a texture, its place and turn, its tint, in drawing order.
struct Copy {
    SDL_Texture* texture;
    SDL_FRect dst;
    double angle;
    SDL_Color tint;
    SDL_BlendMode blend;
};

std::vector<Copy> BareCopies(Scene& s) {
    std::vector<int> order(kSprites);
    for (int i = 0; i < kSprites; ++i) order[i] = i;
    // Sorting order, then the farther first, then creation order.
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        SpriteSeed x = SeedOf(a), y = SeedOf(b);
        if (x.order != y.order) return x.order < y.order;
        return x.pos.z > y.pos.z;
    });
    std::vector<Copy> out;
    for (int i : order) {
        SpriteSeed sd = SeedOf(i);
        float side = sd.size * kPerUnit;
        frontend::TextureCache::Picture pic = s.canvas.Scene().Textures().Find(sd.art, {side, side});
        // A picture held at its drawn size is copied at its own size, as the front end does.
        float w = pic.exact ? static_cast<float>(pic.w) : side, h = pic.exact ? static_cast<float>(pic.h) : side;
        float cx = kW / 2.0f + sd.pos.x * kPerUnit, cy = kH / 2.0f - sd.pos.y * kPerUnit;
        auto byte = [](float v) { return static_cast<Uint8>(std::lround(v * 255)); };
        SDL_Color tint{byte(sd.color.r), byte(sd.color.g), byte(sd.color.b), byte(sd.color.a)};
        // An opaque picture copied upright at full alpha needs no blending, as in the front end.
        SDL_BlendMode blend = pic.opaque && sd.turn == 0 && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        out.push_back({pic.texture, {cx - w / 2, cy - h / 2, w, h}, -sd.turn, tint, blend});
    }
    return out;
}

void DrawBare(SDL_Renderer* r, const std::vector<Copy>& copies, engine::Color bg) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawColor(r, static_cast<Uint8>(std::lround(bg.r * 255)), static_cast<Uint8>(std::lround(bg.g * 255)),
                           static_cast<Uint8>(std::lround(bg.b * 255)), 255);
    SDL_RenderFillRect(r, nullptr);
    for (const Copy& c : copies) {
        SDL_SetTextureColorMod(c.texture, c.tint.r, c.tint.g, c.tint.b);
        SDL_SetTextureAlphaMod(c.texture, c.tint.a);
        SDL_SetTextureBlendMode(c.texture, c.blend);
        SDL_RenderCopyExF(r, c.texture, nullptr, &c.dst, c.angle, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(r);
}

std::vector<Uint32> Pixels(const frontend::OffscreenCanvas& c) {
    std::vector<Uint32> out;
    for (int y = 0; y < kH; y += 2)
        for (int x = 0; x < kW; x += 2) {
            SDL_Color p = c.Pixel(x, y);
            out.push_back(static_cast<Uint32>(p.r) << 16 | static_cast<Uint32>(p.g) << 8 | p.b);
        }
    return out;
}

// Both sides give the same picture, but for pixels on sprite edges that fall the other way
// (the front end places sprites from their transformed corners): under 2% of them.
bool SamePicture(Scene& s, const std::vector<Copy>& copies) {
    s.canvas.Draw(s.world);
    std::vector<Uint32> ours = Pixels(s.canvas);
    DrawBare(s.canvas.Renderer(), copies, s.world.MainCamera()->background);
    std::vector<Uint32> bare = Pixels(s.canvas);
    size_t differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) differ += ours[i] != bare[i];
    return differ * 50 < ours.size();
}

void Counters(benchmark::State& state) {
    state.counters["sprites"] = kSprites;
    state.counters["pixels"] = kW * kH;
}

void Sprites200_ours(benchmark::State& state) {
    Scene s;
    if (!s.canvas.Ok()) return state.SkipWithError(s.canvas.Error().c_str());
    if (!SamePicture(s, BareCopies(s))) return state.SkipWithError("the two sides draw different pictures");
    for (auto _ : state) s.canvas.Draw(s.world);
    Counters(state);
}

void Sprites200_baseline(benchmark::State& state) {
    Scene s;
    if (!s.canvas.Ok()) return state.SkipWithError(s.canvas.Error().c_str());
    std::vector<Copy> copies = BareCopies(s);
    if (!SamePicture(s, copies)) return state.SkipWithError("the two sides draw different pictures");
    engine::Color bg = s.world.MainCamera()->background;
    for (auto _ : state) DrawBare(s.canvas.Renderer(), copies, bg);
    Counters(state);
}

// The calls one frame made, as plain data the bare loop plays back.
struct BareFrame {
    std::vector<frontend::DrawCommand> commands;
    std::vector<SDL_Vertex> vertices;
    bool clear = true;
};

void PlayBare(SDL_Renderer* r, const BareFrame& f) {
    static constexpr int kQuad[6] = {0, 1, 2, 1, 3, 2};
    SDL_RenderSetClipRect(r, nullptr);
    if (f.clear) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    for (const frontend::DrawCommand& c : f.commands) {
        using Kind = frontend::DrawCommand::Kind;
        const SDL_Rect* src = c.hasSrc ? &c.src : nullptr;
        switch (c.kind) {
            case Kind::Clip: SDL_RenderSetClipRect(r, c.whole ? nullptr : &c.clip); break;
            case Kind::Fill:
                SDL_SetRenderDrawBlendMode(r, c.blend);
                SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(r, &c.dst);
                break;
            case Kind::Copy:
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_SetTextureBlendMode(c.texture, c.blend);
                SDL_RenderCopyF(r, c.texture, src, &c.dst);
                break;
            case Kind::CopyEx:
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                SDL_RenderCopyExF(r, c.texture, src, &c.dst, c.angle, &c.pivot, c.flip);
                break;
            case Kind::Geometry:
                SDL_SetTextureColorMod(c.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(c.texture, 255);
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                SDL_RenderGeometry(r, c.texture, f.vertices.data() + c.firstVertex, c.vertexCount, kQuad, 6);
                break;
        }
    }
    SDL_RenderSetClipRect(r, nullptr);
    SDL_RenderPresent(r);
}

void FrameCounters(benchmark::State& state, const frontend::DrawList& list, const engine::World& world) {
    state.counters["draws"] = static_cast<double>(list.Commands().size());
    state.counters["objects"] = static_cast<double>(world.LiveObjectCount());
}

// Plays the scene to mid-play, draws it once (textures made, texts laid out), then times
// either the front end drawing it or the bare loop drawing what it drew.
// Plays the scene to mid-play and hands `use` the world with a 1280x720 off-screen canvas
// that has drawn it once (its pictures made); a failure stops the benchmark.
template <typename Use>
void OnCanvasAtMidPlay(benchmark::State& state, const played::Scene& scene, Use use) {
    std::string error = played::AtMidPlay(scene, [&](engine::World& world) {
        world.Log().SetEcho(false);
        frontend::OffscreenCanvas canvas(kW, kH, played::Assets(), world.Log());
        if (!canvas.Ok()) {
            state.SkipWithError(canvas.Error().c_str());
            return;
        }
        canvas.Draw(world);
        use(world, canvas);
    });
    if (!error.empty()) state.SkipWithError(error.c_str());
}

void DrawFrame(benchmark::State& state, const played::Scene& scene, bool ours) {
    OnCanvasAtMidPlay(state, scene, [&](engine::World& world, frontend::OffscreenCanvas& canvas) {
        canvas.Draw(world);
        const frontend::DrawList& list = canvas.Scene().Frame();
        if (ours) {
            for (auto _ : state) canvas.Draw(world);
        } else {
            // The calls the front end made: what an opaque full-output draw hides (and the
            // clear under it) it leaves out, so the bare loop leaves them out too.
            const size_t from = list.LastCover(kW, kH);
            BareFrame bare{{}, {list.Vertices().begin(), list.Vertices().end()}, from == frontend::DrawList::kNoCover};
            for (size_t i = 0; i < list.Commands().size(); ++i)
                if (bare.clear || i >= from || list.Commands()[i].kind == frontend::DrawCommand::Kind::Clip)
                    bare.commands.push_back(list.Commands()[i]);
            for (auto _ : state) PlayBare(canvas.Renderer(), bare);
        }
        FrameCounters(state, list, world);
    });
}

// The front end's own share of a frame: working out the draw list without drawing it.
void DrawCollect(benchmark::State& state, const played::Scene& scene) {
    OnCanvasAtMidPlay(state, scene, [&](engine::World& world, frontend::OffscreenCanvas& canvas) {
        engine::Vec2 out{static_cast<float>(kW), static_cast<float>(kH)};
        frontend::Letterbox box(world.ScreenSize(), out, out);
        for (auto _ : state) canvas.Scene().Collect(world, box);
        FrameCounters(state, canvas.Scene().Frame(), world);
    });
}

void FrameCopy(benchmark::State& state) {
    std::vector<Uint32> from(static_cast<size_t>(kW) * kH, 0xff336699u), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(Uint32));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = kW * kH;
}

const bool registered = [] {
    for (const played::Scene& scene : played::All()) {
        benchmark::RegisterBenchmark(("DrawFrame/" + scene.name + "/ours").c_str(), DrawFrame, scene, true)
            ->Apply(bench::Fixed)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DrawFrame/" + scene.name + "/baseline").c_str(), DrawFrame, scene, false)
            ->Apply(bench::Fixed)
            ->Unit(benchmark::kMillisecond);
    }
    for (const played::Scene& scene : played::All())
        benchmark::RegisterBenchmark(("DrawCollect/" + scene.name).c_str(), DrawCollect, scene)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DrawFrame/FrameCopy", FrameCopy)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK(Sprites200_ours)->Name("Sprites200/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Sprites200_baseline)->Name("Sprites200/baseline")->Unit(benchmark::kMillisecond);
