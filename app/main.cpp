// The brimlow program: the game in a window, or headless for scripts and screenshots.
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "autoplay.hpp"
#include "game.hpp"
#include "offscreen.hpp"
#include "options.hpp"
#include "paths.hpp"
#include "runner.hpp"
#include "sdl_memory.hpp"
#include "window_app.hpp"

namespace {
// The runner's screenshot step: one off-screen canvas, `writer`'s, for the whole run.
auto Screenshots(const std::shared_ptr<frontend::ScreenshotWriter>& writer) {
    return [writer](engine::World& world, const std::filesystem::path& file) { return (*writer)(world, file); };
}
// The same for a headless run, whose canvas goes before the report is made.
void UseScreenshots(app::RunOptions& run, const std::filesystem::path& assets) {
    auto writer = std::make_shared<frontend::ScreenshotWriter>(assets);
    run.screenshot = Screenshots(writer);
    run.beforeReport = [writer] { writer->Release(); };
}
// A folder of its own under the system's temporary folder, removed with everything in it
// when it goes.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimlow-demo-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            error_ = pattern + ": " + std::strerror(errno);
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    std::filesystem::path path_;
    std::string error_;
};

// --autoplay: the levels' playthroughs in the window, one after another. The child's saved
// progress is never touched: without --data-dir the demo keeps its store in a temporary
// folder that goes at the end.
int Demo(const engine::ComponentRegistry& registry, const app::Options& options, const std::filesystem::path& assets) {
    std::vector<app::Script> scripts;
    if (auto err = app::LoadLevelScripts(assets / "playthroughs", scripts)) {
        std::fprintf(stderr, "brimlow: %s\n", err->c_str());
        return 2;
    }
    std::optional<TempFolder> temp;
    std::filesystem::path data;
    if (options.dataDir) {
        data = *options.dataDir;
    } else {
        temp.emplace();
        if (temp->Path().empty()) {
            std::fprintf(stderr, "brimlow: cannot make a data folder for the demo (%s)\n", temp->Error().c_str());
            return 2;
        }
        data = temp->Path();
    }
    app::Autoplay::Options play;
    play.once = options.once;
    play.seed = options.seed;
    play.screenshot = Screenshots(std::make_shared<frontend::ScreenshotWriter>(assets));
    play.onStart = [](const app::Script& s) {
        std::printf("autoplay: %s\n", s.name.c_str());
        std::fflush(stdout);
    };
    app::Autoplay autoplay(std::move(scripts), std::move(play));

    frontend::SdlVideo video;
    if (!video.Ok()) {
        std::fprintf(stderr, "brimlow: cannot start the display (%s); the demo needs a window\n",
                     video.Error().c_str());
        return frontend::kExitNoWindow;
    }
    frontend::WindowOptions window;
    window.assets = assets;
    window.dataDir = data;
    window.rasterCache = app::RasterCacheDir();
    window.exitAfterFirstFrame = options.exitAfterFirstFrame;
    window.driver = &autoplay;
    return frontend::RunWindow(registry, window);
}

// The report as text. Messages may quote bytes of a damaged file that are not UTF-8: they
// are written as U+FFFD instead of ending the program.
std::string ReportText(const nlohmann::json& report) {
    return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

int main(int argc, char** argv) {
    frontend::PrefaultLargeSdlBlocks();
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

    // A window's surface and the first scene's full-screen pictures take blocks made ready
    // meanwhile (the window lets go of those left once its first frame is shown).
    std::optional<frontend::SpareSdlBlocks> spares;
    if (!options.headless) {
        const engine::Vec2 screen = engine::WorldConfig{}.screenSize;
        spares.emplace(2, frontend::SurfaceBlockBytes(static_cast<int>(screen.x), static_cast<int>(screen.y)));
    }

    // The game's own window: the display starts before the components are registered, so
    // that the settings store (in the folder SDL names for it) and the font and image
    // libraries open meanwhile.
    std::optional<frontend::SdlVideo> video;
    std::optional<frontend::StoreOpener> store;
    std::optional<frontend::LibraryOpener> libraries;
    std::filesystem::path dataDir;
    if (!options.headless && !options.autoplay) {
        video.emplace();
        if (video->Ok()) {
            dataDir = options.dataDir ? std::filesystem::path(*options.dataDir) : app::DefaultDataDir();
            store.emplace(dataDir); // first: a thread made while a library opens waits for it
            libraries.emplace();
        }
    }

    engine::ComponentRegistry registry;
    Brimlow::RegisterGame(registry);

    if (options.headless && options.script) {
        app::RunOptions run;
        run.assets = assets;
        if (options.dataDir) run.dataDir = *options.dataDir;
        run.seed = options.seed;
        UseScreenshots(run, assets);
        if (options.screenshot) run.finalScreenshot = *options.screenshot;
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
        UseScreenshots(run, assets);
        app::RunResult r = app::RunScript(registry, script, run);
        if (r.exitCode != 0) {
            std::fprintf(stderr, "brimlow: %s\n", r.error.c_str());
            return r.exitCode;
        }
        std::cout << ReportText(r.report) << std::endl;
        return 0;
    }
    if (options.autoplay) return Demo(registry, options, assets);
    if (!video->Ok()) {
        std::fprintf(stderr, "brimlow: cannot start the display (%s); --headless runs without one\n",
                     video->Error().c_str());
        return frontend::kExitNoWindow;
    }
    frontend::WindowOptions window;
    window.assets = assets;
    window.dataDir = dataDir;
    window.store = &*store;
    window.librariesOpening = true;
    window.rasterCache = app::RasterCacheDir();
    if (options.scene) window.firstScene = *options.scene;
    window.seed = options.seed;
    window.exitAfterFirstFrame = options.exitAfterFirstFrame;
    return frontend::RunWindow(registry, window);
}
