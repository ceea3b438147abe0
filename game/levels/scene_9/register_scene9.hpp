#pragma once
// Registers level 9's component classes under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterScene9(engine::ComponentRegistry& registry);

} // namespace Brimlow
