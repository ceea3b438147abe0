#pragma once
// The game's entry for the program: every component class of the game, registered with
// the engine under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry);

// The game's classes registered once, for tools and tests that need a registry and no
// other set-up.
const engine::ComponentRegistry& GameRegistry();

} // namespace Brimlow
