#pragma once
#include "engine/registry.hpp"

namespace Brimlow {

// The oven level's components.
void RegisterScene5(engine::ComponentRegistry& registry);

} // namespace Brimlow
