#pragma once
// Registers level 8's component classes under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterScene8(engine::ComponentRegistry& registry);

} // namespace Brimlow
