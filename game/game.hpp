#pragma once
// The game's entry for the program: every component class of the game, registered with
// the engine under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry);

} // namespace Brimlow
