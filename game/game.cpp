#include "game.hpp"

#include "levels/scene_3/register_scene3.hpp"
#include "levels/scene_6/register_scene6.hpp"
#include "menus/register_menus.hpp"
#include "shell/register_shell.hpp"

namespace Brimlow {

void RegisterGame(engine::ComponentRegistry& registry) {
    engine::RegisterEngineComponents(registry);
    RegisterShell(registry);
    RegisterMenus(registry);
    RegisterScene3(registry);
    RegisterScene6(registry);
}

} // namespace Brimlow
