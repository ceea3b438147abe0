#include "game.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry) { engine::RegisterEngineComponents(registry); }

} // namespace Brimlow
