#include "game.hpp"

#include "staff/staff.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry) {
    engine::RegisterEngineComponents(registry);
    RegisterStaff(registry);
}

} // namespace Brimlow
