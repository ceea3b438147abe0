#pragma once
// The car mini-game's components, registered under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterMinicar(engine::ComponentRegistry& registry);

} // namespace Brimlow
