// Benchmarks of the game's real scenes: one frame of each scene that has a playthrough,
// mid-play, against its components' per-frame handlers called straight from a list; and
// the load of each scene file against parsing the same file as plain JSON.
//
// The scenes are found when the binary starts: every scene a playthrough script in
// tests/playthroughs plays (its "scene", or the main menu) and that assets/scenes holds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.hpp"
#include "engine/world.hpp"
#include "game.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kWarmFrames = 120; // two seconds of play before a frame is timed

const engine::ComponentRegistry& GameRegistry() {
    static const engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        Brimlow::RegisterGame(reg);
        return reg;
    }();
    return r;
}

fs::path AssetsDir() { return BRIMLOW_BENCH_ASSETS; }

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// The scenes the playthrough scripts play, by name, that have a scene file.
std::vector<std::string> PlayedScenes() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(BRIMLOW_BENCH_PLAYTHROUGHS, ec)) {
        if (entry.path().extension() != ".json") continue;
        Json script = Json::parse(ReadFile(entry.path()), nullptr, false);
        if (!script.is_object()) continue;
        std::string scene = "MainMenu";
        if (auto it = script.find("scene"); it != script.end() && it->is_string()) scene = it->get<std::string>();
        if (fs::exists(AssetsDir() / "scenes" / (scene + ".json"))) names.insert(scene);
    }
    return {names.begin(), names.end()};
}

std::unique_ptr<engine::World> NewWorld() {
    engine::WorldConfig config;
    config.assets = AssetsDir();
    return std::make_unique<engine::World>(GameRegistry(), config);
}

// A world with the scene loaded and played for kWarmFrames frames without input.
std::unique_ptr<engine::World> MidPlay(const std::string& scene, benchmark::State& state) {
    auto world = NewWorld();
    try {
        world->LoadSceneNow(scene);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    for (int f = 0; f < kWarmFrames; ++f) world->Frame(bench::kFrame);
    if (world->FatalError()) {
        state.SkipWithError(world->FatalError()->c_str());
        return nullptr;
    }
    return world;
}

// The components whose per-frame handler the world would call now: enabled, on active
// objects that are not on their way out.
std::vector<engine::Component*> LiveComponents(const engine::World& world) {
    std::vector<engine::Component*> out;
    for (const auto& o : world.Objects()) {
        if (!o->ActiveInHierarchy() || o->MarkedForDestruction()) continue;
        for (const auto& c : o->Components())
            if (c->Enabled()) out.push_back(c.get());
    }
    return out;
}

void SetSceneCounters(benchmark::State& state, const engine::World& world) {
    state.counters["objects"] = static_cast<double>(world.LiveObjectCount());
    state.counters["components"] = static_cast<double>(LiveComponents(world).size());
}

void SceneFrameOurs(benchmark::State& state, const std::string& scene) {
    auto world = MidPlay(scene, state);
    if (!world) return;
    for (auto _ : state) world->Frame(bench::kFrame);
    SetSceneCounters(state, *world);
}

void SceneFrameBaseline(benchmark::State& state, const std::string& scene) {
    auto world = MidPlay(scene, state);
    if (!world) return;
    std::vector<engine::Component*> live = LiveComponents(*world);
    for (auto _ : state) {
        for (engine::Component* c : live) {
            try {
                c->OnFrame();
            } catch (const std::exception&) {
                // The world reports a failing handler and goes on; so does this loop.
            }
        }
        benchmark::ClobberMemory();
    }
    SetSceneCounters(state, *world);
}

void SceneLoadOurs(benchmark::State& state, const std::string& scene) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = NewWorld();
        state.ResumeTiming();
        try {
            world->LoadSceneNow(scene);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(world->LiveObjectCount());
        world.reset();
        state.ResumeTiming();
    }
}

void SceneLoadBaseline(benchmark::State& state, const std::string& scene) {
    const fs::path file = AssetsDir() / "scenes" / (scene + ".json");
    for (auto _ : state) {
        Json json = Json::parse(ReadFile(file));
        benchmark::DoNotOptimize(json.size());
    }
}

// Registers the pairs of every played scene before the benchmarks run.
const bool registered = [] {
    for (const std::string& scene : PlayedScenes()) {
        benchmark::RegisterBenchmark(("Frame/" + scene + "/ours").c_str(), SceneFrameOurs, scene);
        benchmark::RegisterBenchmark(("Frame/" + scene + "/baseline").c_str(), SceneFrameBaseline, scene);
        benchmark::RegisterBenchmark(("Load/" + scene + "/ours").c_str(), SceneLoadOurs, scene)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Load/" + scene + "/baseline").c_str(), SceneLoadBaseline, scene)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
