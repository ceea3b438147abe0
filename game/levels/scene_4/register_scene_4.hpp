#pragma once
#include "engine/registry.hpp"

namespace Brimlow {

// The tapping level's components and the ClickType names its scene uses.
void RegisterScene4(engine::ComponentRegistry& registry);

} // namespace Brimlow
