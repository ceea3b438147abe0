// The soak driver: plays every level and the car game through their playthrough scripts,
// one after another, round after round, in one process. Each level is drawn off screen
// (after its first frame and at its end) so textures are really made, and sounds go to a
// recording back end. After every round it prints the live figures (scene objects at the
// end of each run, textures held while drawing, looping sounds left playing once a run's
// world is gone) and the peak memory; a figure that differs from the first round's, or a
// run that fails, ends the driver with status 1. Run under the address and leak
// sanitizers (tools/soak), a leak or a memory error ends it too.
//
//   brimlow_soak [--rounds N] [--assets DIR] [--playthroughs DIR]
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "game.hpp"
#include "offscreen.hpp"
#include "runner.hpp"

namespace {

namespace fs = std::filesystem;
using app::Json;

struct Settings {
    long rounds = 100;
    fs::path assets = BRIMLOW_SOAK_ASSETS;
    fs::path playthroughs = BRIMLOW_SOAK_PLAYTHROUGHS;
};

bool ParseArgs(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue) {
            char* end = nullptr;
            s.rounds = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || s.rounds < 1) return false;
        } else if (arg == "--assets" && hasValue) {
            s.assets = argv[++i];
        } else if (arg == "--playthroughs" && hasValue) {
            s.playthroughs = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// N for a file named Level<N>.json, else 0.
int LevelNumber(const std::string& file) {
    const std::string head = "Level", tail = ".json";
    if (file.size() <= head.size() + tail.size() || !file.starts_with(head) || !file.ends_with(tail)) return 0;
    const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    if (digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(digits);
}

// Level<N>.json in level order, then MiniCar.json.
std::vector<fs::path> Scripts(const fs::path& folder) {
    std::vector<std::pair<int, fs::path>> levels;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (const int n = LevelNumber(name); n > 0) levels.emplace_back(n, entry.path());
    }
    std::sort(levels.begin(), levels.end());
    std::vector<fs::path> out;
    for (const auto& l : levels) out.push_back(l.second);
    if (fs::exists(folder / "MiniCar.json")) out.push_back(folder / "MiniCar.json");
    return out;
}

// The voices a recording back end was asked to loop and never asked to stop.
long LoopingLeft(const engine::AudioRecorder& recorder) {
    std::map<int, bool> looping;
    for (const auto& r : recorder.Requests()) {
        if (r.op == engine::AudioRecorder::Op::Play && r.loop) looping[r.voice] = true;
        if (r.op == engine::AudioRecorder::Op::Stop) looping.erase(r.voice);
    }
    return static_cast<long>(looping.size());
}

struct Figures {
    long objects = 0;  // live scene objects at the end of each run, summed
    long textures = 0; // textures held at each run's last drawing, summed
    long sounds = 0;   // looping sounds left after each run's world is gone, summed
    long failures = 0; // runs that did not end with status 0
    bool operator==(const Figures&) const = default;
};

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One playthrough with a drawing after its first frame and one at its end.
Figures Play(const engine::ComponentRegistry& registry, const fs::path& file, const Settings& s,
             const fs::path& picture) {
    Figures f;
    Json script;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read it");
        script = Json::parse(in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brimlow_soak: %s: %s\n", file.c_str(), e.what());
        f.failures = 1;
        return f;
    }
    Json steps = Json::array({Json{{"frames", 1}}, Json{{"screenshot", picture.string()}}});
    for (const auto& step : script.value("steps", Json::array())) steps.push_back(step);
    steps.push_back({{"screenshot", picture.string()}});
    script["steps"] = steps;

    engine::AudioRecorder recorder; // outlives the run's world
    std::unique_ptr<frontend::OffscreenCanvas> canvas;
    app::RunOptions o;
    o.assets = s.assets;
    o.scriptName = file.string();
    o.onWorld = [&recorder](engine::World& world) { world.SetAudioBackend(&recorder); };
    o.screenshot = [&](engine::World& world, const fs::path& png) -> std::string {
        const engine::Vec2 size = world.ScreenSize();
        const int w = static_cast<int>(std::lround(size.x)), h = static_cast<int>(std::lround(size.y));
        if (!canvas || canvas->Width() != w || canvas->Height() != h)
            canvas = std::make_unique<frontend::OffscreenCanvas>(w, h, s.assets, world.Log());
        if (!canvas->Ok()) return canvas->Error();
        canvas->Draw(world);
        f.textures = static_cast<long>(canvas->Scene().Textures().Live());
        return canvas->SavePng(png);
    };
    const app::RunResult r = app::RunScript(registry, script, o);
    canvas.reset();
    if (r.exitCode != 0) {
        std::fprintf(stderr, "brimlow_soak: %s: %s\n", file.c_str(), r.error.c_str());
        f.failures = 1;
    }
    f.objects = static_cast<long>(r.report.value("objects", Json::array()).size());
    f.sounds = LoopingLeft(recorder);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!ParseArgs(argc, argv, s)) {
        std::fprintf(stderr, "usage: brimlow_soak [--rounds N] [--assets DIR] [--playthroughs DIR]\n");
        return 64;
    }
    const std::vector<fs::path> scripts = Scripts(s.playthroughs);
    if (scripts.empty()) {
        std::fprintf(stderr, "brimlow_soak: no Level<N>.json or MiniCar.json in %s\n", s.playthroughs.c_str());
        return 2;
    }
    std::printf("soak: %zu playthroughs (%s ... %s), %ld rounds\n", scripts.size(), scripts.front().filename().c_str(),
                scripts.back().filename().c_str(), s.rounds);

    engine::ComponentRegistry registry;
    Brimlow::RegisterGame(registry);
    const fs::path picture = fs::temp_directory_path() / ("brimlow-soak-" + std::to_string(::getpid()) + ".png");

    Figures first;
    int status = 0;
    for (long round = 1; round <= s.rounds; ++round) {
        Figures sum;
        for (const auto& file : scripts) {
            const Figures f = Play(registry, file, s, picture);
            sum.objects += f.objects;
            sum.textures += f.textures;
            sum.sounds += f.sounds;
            sum.failures += f.failures;
        }
        std::printf("round %ld: objects %ld, textures %ld, sounds %ld, failed runs %ld, peak memory %ld KiB\n", round,
                    sum.objects, sum.textures, sum.sounds, sum.failures, PeakKilobytes());
        std::fflush(stdout);
        if (round == 1) first = sum;
        if (sum.failures != 0) status = 1;
        if (!(sum == first)) {
            std::fprintf(stderr,
                         "brimlow_soak: round %ld differs from round 1 (objects %ld, textures %ld, sounds %ld)\n",
                         round, first.objects, first.textures, first.sounds);
            status = 1;
        }
        if (status != 0) break;
    }
    std::error_code ec;
    fs::remove(picture, ec);
    std::printf("soak: %s, peak memory %ld KiB\n", status == 0 ? "ok" : "FAILED", PeakKilobytes());
    return status;
}
