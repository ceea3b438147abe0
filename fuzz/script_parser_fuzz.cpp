// Feeds arbitrary bytes to the headless runner as a script. The run is held to a small
// frame budget so no script can play for long; a bad script must end with exit code 1 or
// 2 and a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/registry.hpp"
#include "game.hpp"
#include "runner.hpp"

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app::Json script = app::Json::parse(data, data + size, nullptr, false);
    if (script.is_discarded()) return 0;
    app::RunOptions options;
    options.assets = BRIMLOW_FUZZ_ASSETS;
    options.scriptName = "fuzz.json";
    options.maxFrames = 240;
    app::RunResult r = app::RunScript(Brimlow::GameRegistry(), script, options);
    if (r.exitCode != 0 && r.error.empty()) __builtin_trap(); // a failure always says why
    if (!r.report.is_object()) __builtin_trap();
    return 0;
}
