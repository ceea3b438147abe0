// The brimlow program: the game in a window, or headless for scripts and screenshots.
#include <cstdio>
#include <iostream>
#include <memory>

#include "game.hpp"
#include "offscreen.hpp"
#include "options.hpp"
#include "paths.hpp"
#include "runner.hpp"
#include "window_app.hpp"

namespace {
// The runner's screenshot step: one off-screen canvas for the whole run.
auto Screenshots(const std::filesystem::path& assets) {
    return [writer = std::make_shared<frontend::ScreenshotWriter>(assets)](
               engine::World& world, const std::filesystem::path& file) { return (*writer)(world, file); };
}
// The report as text. Messages may quote bytes of a damaged file that are not UTF-8: they
// are written as U+FFFD instead of ending the program.
std::string ReportText(const nlohmann::json& report) {
    return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Options options;
    if (auto err = app::ParseOptions(args, options)) {
        std::fprintf(stderr, "brimlow: %s\n%s", err->c_str(), app::UsageText());
        return 64;
    }
    if (options.help) {
        std::fputs(app::UsageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("brimlow %s\n", BRIMLOW_VERSION);
        return 0;
    }
    if (options.screenshot && !(options.headless && options.scene && !options.script)) {
        std::fprintf(stderr, "brimlow: --screenshot goes with --headless --scene (a script takes screenshot steps)\n%s",
                     app::UsageText());
        return 64;
    }
    std::optional<std::filesystem::path> assetsGiven;
    if (options.assets) assetsGiven = *options.assets;
    auto assets = app::FindAssets(assetsGiven, argv[0]);
    if (assets.empty() || !std::filesystem::is_directory(assets / "scenes")) {
        std::fprintf(stderr, "brimlow: cannot find the game's assets (a folder holding scenes/); give --assets DIR\n");
        return 2;
    }

    engine::ComponentRegistry registry;
    Brimlow::RegisterGame(registry);

    if (options.headless && options.script) {
        app::RunOptions run;
        run.assets = assets;
        if (options.dataDir) run.dataDir = *options.dataDir;
        run.seed = options.seed;
        run.screenshot = Screenshots(assets);
        app::RunResult r = app::RunScriptFile(registry, *options.script, run);
        std::cout << ReportText(r.report) << std::endl;
        if (r.exitCode != 0) std::fprintf(stderr, "brimlow: %s\n", r.error.c_str());
        return r.exitCode;
    }
    if (options.headless && options.scene) {
        nlohmann::json steps = nlohmann::json::array({{{"frames", options.frames.value_or(1)}}});
        if (options.screenshot) steps.push_back({{"screenshot", *options.screenshot}});
        nlohmann::json script = {{"scene", *options.scene}, {"steps", steps}};
        app::RunOptions run;
        run.assets = assets;
        if (options.dataDir) run.dataDir = *options.dataDir;
        run.seed = options.seed;
        run.scriptName = "--scene " + *options.scene;
        run.screenshot = Screenshots(assets);
        app::RunResult r = app::RunScript(registry, script, run);
        if (r.exitCode != 0) {
            std::fprintf(stderr, "brimlow: %s\n", r.error.c_str());
            return r.exitCode;
        }
        std::cout << ReportText(r.report) << std::endl;
        return 0;
    }
    frontend::SdlVideo video;
    if (!video.Ok()) {
        std::fprintf(stderr, "brimlow: cannot start the display (%s); --headless runs without one\n",
                     video.Error().c_str());
        return frontend::kExitNoWindow;
    }
    frontend::WindowOptions window;
    window.assets = assets;
    window.dataDir = options.dataDir ? std::filesystem::path(*options.dataDir) : app::DefaultDataDir();
    if (options.scene) window.firstScene = *options.scene;
    window.seed = options.seed;
    window.exitAfterFirstFrame = options.exitAfterFirstFrame;
    return frontend::RunWindow(registry, window);
}
