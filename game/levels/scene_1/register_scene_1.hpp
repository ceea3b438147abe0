#pragma once
// Level 1's component classes, registered under the names its scene file uses.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterScene1(engine::ComponentRegistry& registry);

} // namespace Brimlow
