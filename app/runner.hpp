#pragma once
// The headless scripted runner: plays a session from a JSON script without window or
// audio device and reports what happened as one JSON document. The script and report
// formats are documented in README.md and are kept stable: extend, don't break.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/registry.hpp"
#include "engine/world.hpp"

namespace app {

using Json = nlohmann::json;

struct RunOptions {
    std::filesystem::path assets;                 // the assets folder
    std::optional<std::filesystem::path> dataDir; // settings store folder; none = in memory
    std::optional<uint32_t> seed;                 // overrides the script's seed
    std::string firstScene = "MainMenu";          // when the script names none
    std::string scriptName = "script";            // for messages
    std::optional<long> maxFrames;                // a step that would run past this many frames fails
    // Called once the world exists, before the first scene loads (the front end hooks in
    // here to draw screenshots).
    std::function<void(engine::World&)> onWorld;
    // Called after every frame the script runs, once the frame has ended (the memory probe
    // draws each frame here).
    std::function<void(engine::World&)> afterFrame;
    // Writes a screenshot of the current frame; empty when no renderer is available.
    std::function<std::string(engine::World&, const std::filesystem::path&)> screenshot;
    // A screenshot taken once the script's last step is done (needs `screenshot`).
    std::optional<std::filesystem::path> finalScreenshot;
    // Called once when the run ends (after the closing screenshot, or when it stops early),
    // before the report is made: what drawing held (the textures of the last frame) can
    // go then, so that it is not held together with the report.
    std::function<void()> beforeReport;
};

struct RunResult {
    int exitCode = 0;  // 0 done, 1 a step (or the closing screenshot) failed, 2 a bad script or scene file
    std::string error; // the message when exitCode != 0
    Json report;       // always present; holds "error" when the run stopped early
};

// Runs a parsed script.
RunResult RunScript(const engine::ComponentRegistry& registry, const Json& script, const RunOptions& options);
// Reads and runs a script file; a missing or broken file gives exit code 2.
RunResult RunScriptFile(const engine::ComponentRegistry& registry, const std::filesystem::path& file,
                        RunOptions options);

// The report's description of one scene object.
Json DescribeObject(const engine::SceneObject& obj);
// Every live object of the world, in creation order.
Json DescribeObjects(const engine::World& world);

} // namespace app
