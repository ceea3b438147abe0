// Scene loading with its pictures: "SceneLoad/<Scene>/ours" reads the scene file, builds
// its objects and works out its first picture on a fresh texture cache (every SVG it
// shows rasterised and made a texture, texts laid out); "SceneLoad/<Scene>/baseline"
// reads the same SVG files and has SDL2_image rasterise them at the same widths (and
// heights, for rasters made at a drawn size) into the same textures. The software renderer draws off screen at
// 1280x720. The front end rasterises on several threads, so read these rows in wall time (BENCH_METRIC=real_time); the
// counter "cpu_ms" is the CPU time of all threads per load.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/world.hpp"
#include "offscreen.hpp"
#include "played_scenes.hpp"

namespace {

constexpr int kW = 1280, kH = 720;

// CPU seconds of every thread of the process so far.
double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::unique_ptr<engine::World> NewWorld() {
    engine::WorldConfig config;
    config.assets = played::Assets();
    auto w = std::make_unique<engine::World>(played::Registry(), config);
    w->Log().SetEcho(false);
    return w;
}

// Loads the scene and works out its first frame on `canvas`; false (with the state told)
// when the scene cannot load.
bool LoadAndPicture(benchmark::State& state, engine::World& world, frontend::OffscreenCanvas& canvas,
                    const std::string& scene) {
    try {
        world.LoadSceneNow(scene);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    engine::Vec2 out{static_cast<float>(kW), static_cast<float>(kH)};
    canvas.Scene().Collect(world, frontend::Letterbox(world.ScreenSize(), out, out));
    return true;
}

void SceneLoadOurs(benchmark::State& state, const std::string& scene) {
    uint64_t loads = 0, bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = NewWorld();
        auto canvas = std::make_unique<frontend::OffscreenCanvas>(kW, kH, played::Assets(), world->Log());
        if (!canvas->Ok()) {
            state.SkipWithError(canvas->Error().c_str());
            break;
        }
        double before = ProcessCpu();
        state.ResumeTiming();
        if (!LoadAndPicture(state, *world, *canvas, scene)) break;
        state.PauseTiming();
        cpu += ProcessCpu() - before;
        loads = canvas->Scene().Textures().Loads();
        bytes = canvas->Scene().Textures().Bytes();
        canvas.reset();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["rasters"] = static_cast<double>(loads);
    state.counters["texture_bytes"] = static_cast<double>(bytes);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

void SceneLoadBaseline(benchmark::State& state, const std::string& scene) {
    // What the front end rasterised for the scene's first frame.
    std::vector<frontend::TextureCache::Held> rasters;
    {
        auto world = NewWorld();
        frontend::OffscreenCanvas canvas(kW, kH, played::Assets(), world->Log());
        if (!canvas.Ok()) return state.SkipWithError(canvas.Error().c_str());
        if (!LoadAndPicture(state, *world, canvas, scene)) return;
        rasters = canvas.Scene().Textures().Rasters();
    }
    engine::Log log;
    frontend::OffscreenCanvas canvas(kW, kH, played::Assets(), log);
    if (!canvas.Ok()) return state.SkipWithError(canvas.Error().c_str());
    std::vector<SDL_Texture*> made;
    double cpu = 0;
    for (auto _ : state) {
        double before = ProcessCpu();
        for (const auto& r : rasters) {
            std::filesystem::path file = played::Assets() / r.path;
            SDL_Surface* s = nullptr;
            if (r.width > 0) {
                std::string svg = ReadFile(file);
                SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
                s = IMG_LoadSizedSVG_RW(rw, r.width, r.height);
                SDL_RWclose(rw);
            } else {
                s = IMG_Load(file.string().c_str());
            }
            if (!s) continue;
            SDL_Texture* t = SDL_CreateTextureFromSurface(canvas.Renderer(), s);
            SDL_FreeSurface(s);
            if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            made.push_back(t);
        }
        cpu += ProcessCpu() - before;
        state.PauseTiming();
        for (SDL_Texture* t : made)
            if (t) SDL_DestroyTexture(t);
        made.clear();
        state.ResumeTiming();
    }
    state.counters["rasters"] = static_cast<double>(rasters.size());
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

const bool registered = [] {
    for (const played::Scene& scene : played::All()) {
        benchmark::RegisterBenchmark(("SceneLoad/" + scene.name + "/ours").c_str(), SceneLoadOurs, scene.name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SceneLoad/" + scene.name + "/baseline").c_str(), SceneLoadBaseline, scene.name)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
