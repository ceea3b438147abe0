#pragma once
#include "engine/registry.hpp"

namespace Brimlow {

// The pizza level's components.
void RegisterScene10(engine::ComponentRegistry& registry);

} // namespace Brimlow
