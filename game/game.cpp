#include "game.hpp"

#include "levels/scene_5/register_scene_5.hpp"
#include "menus/register_menus.hpp"
#include "shell/register_shell.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry) {
    engine::RegisterEngineComponents(registry);
    RegisterShell(registry);
    RegisterMenus(registry);
    RegisterScene5(registry);
}

} // namespace Brimlow
