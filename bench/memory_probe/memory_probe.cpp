// Plays playthrough scripts through the headless runner with the off-screen renderer
// drawing every frame at 1280x720, so that the textures of every picture shown exist, and
// prints the process's peak resident memory and the most texture bytes held at once.
//
//   brimlow_memory_probe ASSETS SCRIPT.json...
//
// One line per script, then a total line: "script <file> peak_rss_kb <n> texture_peak_bytes <n>".
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game.hpp"
#include "offscreen.hpp"
#include "runner.hpp"

namespace {

using Json = nlohmann::json;

constexpr int kW = 1280, kH = 720;

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: brimlow_memory_probe ASSETS SCRIPT.json...\n");
        return 64;
    }
    std::filesystem::path assets = argv[1];
    engine::ComponentRegistry registry;
    Brimlow::RegisterGame(registry);
    uint64_t texturePeak = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        Json script = Json::parse(buf.str(), nullptr, false);
        if (!in || !script.is_object()) {
            std::fprintf(stderr, "brimlow_memory_probe: %s: cannot read the script\n", argv[i]);
            return 2;
        }
        engine::Log log;
        log.SetEcho(false);
        auto canvas = std::make_unique<frontend::OffscreenCanvas>(kW, kH, assets, log);
        if (!canvas->Ok()) {
            std::fprintf(stderr, "brimlow_memory_probe: %s\n", canvas->Error().c_str());
            return 69;
        }
        app::RunOptions o;
        o.assets = assets;
        o.scriptName = argv[i];
        // Every frame is drawn as it ends; a screenshot step draws the frame again and
        // writes no file.
        o.afterFrame = [&](engine::World& w) { canvas->Draw(w); };
        o.screenshot = [&](engine::World& w, const std::filesystem::path&) {
            canvas->Draw(w);
            return std::string();
        };
        // As brimlow's headless run lets its canvas go before the report is made.
        uint64_t peak = 0;
        o.beforeReport = [&] {
            peak = canvas->Scene().Textures().PeakBytes();
            canvas.reset();
        };
        app::RunResult r = app::RunScript(registry, script, o);
        if (r.exitCode != 0) {
            std::fprintf(stderr, "brimlow_memory_probe: %s\n", r.error.c_str());
            return r.exitCode;
        }
        texturePeak = std::max(texturePeak, peak);
        std::printf("script %s peak_rss_kb %ld texture_peak_bytes %llu\n", argv[i], PeakRssKb(),
                    static_cast<unsigned long long>(peak));
    }
    std::printf("total peak_rss_kb %ld texture_peak_bytes %llu\n", PeakRssKb(),
                static_cast<unsigned long long>(texturePeak));
    return 0;
}
