#include "game.hpp"

#include "levels/scene_2/register_scene_2.hpp"
#include "menus/register_menus.hpp"
#include "shell/register_shell.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry) {
    engine::RegisterEngineComponents(registry);
    RegisterShell(registry);
    RegisterMenus(registry);
    RegisterScene2(registry);
}

} // namespace Brimlow
