#pragma once
#include "engine/registry.hpp"

namespace Brimlow {

// The topping level's components.
void RegisterScene7(engine::ComponentRegistry& registry);

} // namespace Brimlow
