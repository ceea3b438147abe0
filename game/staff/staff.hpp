#pragma once
// The staff directory's components, registered under the names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterStaff(engine::ComponentRegistry& registry);

} // namespace Brimlow
