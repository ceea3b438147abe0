// Feeds arbitrary bytes to the scene loader as a scene file, with the game's registry and
// the real assets, then runs a few frames of whatever loaded. A bad file must end in one
// SceneError and leave the world empty; nothing may crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/registry.hpp"
#include "engine/world.hpp"
#include "game.hpp"

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::WorldConfig config;
    config.assets = BRIMLOW_FUZZ_ASSETS;
    engine::World world(Brimlow::GameRegistry(), config);
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        world.LoadSceneText(text, "fuzz.json", "Fuzz");
    } catch (const engine::SceneError&) {
        if (!world.Objects().empty()) __builtin_trap(); // a bad file loads nothing
        return 0;
    }
    for (int i = 0; i < 3; ++i) world.Frame(1.0 / 60.0);
    return 0;
}
