// The brimlow program: the game in a window, or headless for scripts and screenshots.
#include <cstdio>
#include <iostream>

#include "game.hpp"
#include "options.hpp"
#include "paths.hpp"
#include "runner.hpp"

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
        app::RunResult r = app::RunScriptFile(registry, *options.script, run);
        std::cout << r.report.dump(2) << std::endl;
        if (r.exitCode != 0) std::fprintf(stderr, "brimlow: %s\n", r.error.c_str());
        return r.exitCode;
    }
    if (options.headless && options.scene) {
        nlohmann::json script = {{"scene", *options.scene},
                                 {"steps", nlohmann::json::array({{{"frames", options.frames.value_or(1)}}})}};
        app::RunOptions run;
        run.assets = assets;
        if (options.dataDir) run.dataDir = *options.dataDir;
        run.seed = options.seed;
        run.scriptName = "--scene " + *options.scene;
        app::RunResult r = app::RunScript(registry, script, run);
        if (r.exitCode != 0) {
            std::fprintf(stderr, "brimlow: %s\n", r.error.c_str());
            return r.exitCode;
        }
        std::cout << r.report.dump(2) << std::endl;
        return 0;
    }
    std::fprintf(stderr, "brimlow: this build has no window front end yet; use --headless\n");
    return 2;
}
