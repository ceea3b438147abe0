#pragma once
// Registers level 6's component classes under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterScene6(engine::ComponentRegistry& registry);

} // namespace Brimlow
