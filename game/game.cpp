#include "game.hpp"

#include "levels/scene_1/register_scene_1.hpp"
#include "menus/register_menus.hpp"
#include "shell/register_shell.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry) {
    engine::RegisterEngineComponents(registry);
    RegisterShell(registry);
    RegisterMenus(registry);
    RegisterScene1(registry);
}

} // namespace Brimlow
