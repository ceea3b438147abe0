#pragma once
// Registers level 3's component classes under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterScene3(engine::ComponentRegistry& registry);

} // namespace Brimlow
