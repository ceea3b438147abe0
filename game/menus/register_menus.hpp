#pragma once
// Registers the menus' component classes (main menu, level selection, panning) under the
// names scene files use.
#include "engine/registry.hpp"

namespace Brimlow {

void RegisterMenus(engine::ComponentRegistry& registry);

} // namespace Brimlow
