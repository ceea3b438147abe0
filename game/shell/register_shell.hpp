#pragma once
// Registers the shell's component classes (sound, loading, dragging, hints, typewriter,
// adverts) under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterShell(engine::ComponentRegistry& registry);

} // namespace Brimlow
