#pragma once
// The real scenes the drawing and loading benchmarks measure: every scene a playthrough
// script in assets/playthroughs starts in (its "scene", or the main menu) and that the
// assets folder holds, each with the script that plays it. A scene is played "mid-play"
// by running its script through the headless runner up to a step about half-way through
// that still shows the scene, and handing the live world to the benchmark there.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game.hpp"
#include "runner.hpp"

namespace played {

namespace fs = std::filesystem;
using Json = nlohmann::json;

inline fs::path Assets() { return BRIMLOW_BENCH_ASSETS; }
inline fs::path Scripts() { return BRIMLOW_BENCH_SCRIPTS; }

inline const engine::ComponentRegistry& Registry() { return Brimlow::GameRegistry(); }

inline Json ReadJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return Json::parse(buf.str(), nullptr, false);
}

struct Scene {
    std::string name;
    fs::path script;
};

// Scenes by name, each with its script: the one named after the scene, else the first
// (by file name) whose name starts with the scene's, else the first that starts there.
inline std::vector<Scene> All() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Scripts(), ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::map<std::string, std::pair<int, fs::path>> best; // scene -> (rank, script)
    for (const fs::path& f : files) {
        Json s = ReadJson(f);
        if (!s.is_object()) continue;
        std::string scene = s.value("scene", std::string("MainMenu"));
        if (!fs::exists(Assets() / "scenes" / (scene + ".json"))) continue;
        std::string stem = f.stem().string();
        int rank = stem == scene ? 0 : stem.rfind(scene, 0) == 0 ? 1 : 2;
        auto it = best.find(scene);
        if (it == best.end() || rank < it->second.first) best[scene] = {rank, f};
    }
    std::vector<Scene> out;
    for (auto& [name, pick] : best) out.push_back({name, pick.second});
    return out;
}

// Runs the scene's script with a look after every step; `look(world, step)` returns true
// to stop the run there. Returns the runner's error when the run failed otherwise.
inline std::string Play(const Scene& scene, const std::function<bool(engine::World&, size_t)>& look) {
    Json script = ReadJson(scene.script);
    if (!script.is_object()) return scene.script.string() + ": not a script";
    Json steps = Json::array();
    size_t n = script.value("steps", Json::array()).size();
    for (size_t i = 0; i < n; ++i) {
        // The script's own pictures are not written.
        const Json& step = script["steps"][i];
        if (!step.is_object() || !step.contains("screenshot")) steps.push_back(step);
        steps.push_back({{"screenshot", "look:" + std::to_string(i)}});
    }
    script["steps"] = steps;
    bool stopped = false;
    app::RunOptions o;
    o.assets = Assets();
    o.scriptName = scene.script.string();
    o.screenshot = [&](engine::World& w, const fs::path& step) -> std::string {
        std::string name = step.string();
        if (name.rfind("look:", 0) != 0 || !look(w, std::stoul(name.substr(5)))) return {};
        stopped = true;
        return "stopped here";
    };
    app::RunResult r = app::RunScript(Registry(), script, o);
    return r.exitCode == 0 || stopped ? std::string() : r.error;
}

// The step after which the scene is shown mid-play: the first from half-way on that is
// still in the scene, else the last one in it.
inline size_t MidStep(const Scene& scene, std::string& error) {
    static std::map<std::string, size_t> known;
    if (auto it = known.find(scene.name); it != known.end()) return it->second;
    std::vector<bool> inScene;
    error = Play(scene, [&](engine::World& w, size_t) {
        inScene.push_back(w.SceneName() == scene.name);
        return false;
    });
    size_t pick = inScene.size();
    for (size_t i = inScene.size() / 2; i < inScene.size() && pick == inScene.size(); ++i)
        if (inScene[i]) pick = i;
    for (size_t i = inScene.size(); i-- > 0 && pick == inScene.size();)
        if (inScene[i]) pick = i;
    if (pick == inScene.size() && error.empty()) error = scene.script.string() + ": never shows " + scene.name;
    return known[scene.name] = pick;
}

// Plays the scene to its mid-play step and calls `use` with the world there.
inline std::string AtMidPlay(const Scene& scene, const std::function<void(engine::World&)>& use) {
    std::string error;
    size_t mid = MidStep(scene, error);
    if (!error.empty()) return error;
    bool reached = false;
    error = Play(scene, [&](engine::World& w, size_t step) {
        if (step != mid) return false;
        reached = true;
        use(w);
        return true;
    });
    if (error.empty() && !reached) error = scene.script.string() + ": the run ended early";
    return error;
}

} // namespace played
