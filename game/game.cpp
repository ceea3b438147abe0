#include "game.hpp"

#include "menus/register_menus.hpp"
#include "shell/register_shell.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry) {
    engine::RegisterEngineComponents(registry);
    RegisterShell(registry);
    RegisterMenus(registry);
}

} // namespace Brimlow
