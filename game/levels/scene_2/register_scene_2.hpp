#pragma once
// Level 2's components, registered under the names its scene file uses.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterScene2(engine::ComponentRegistry& registry);

} // namespace Brimlow
