/*
 * Fills a registry with the engine's own components and then the game's, group by group.
 * RegisterGame adds to a registry the caller owns, while GameRegistry keeps one filled the same
 * way for the rest of the program.
 */
#include "game.hpp"

#include "levels/scene_1/register_scene_1.hpp"
#include "levels/scene_10/register_scene_10.hpp"
#include "levels/scene_2/register_scene_2.hpp"
#include "levels/scene_3/register_scene3.hpp"
#include "levels/scene_4/register_scene_4.hpp"
#include "levels/scene_5/register_scene_5.hpp"
#include "levels/scene_6/register_scene6.hpp"
#include "levels/scene_7/register_scene7.hpp"
#include "levels/scene_8/register_scene8.hpp"
#include "levels/scene_9/register_scene9.hpp"
#include "menus/register_menus.hpp"
#include "minicar/minicar.hpp"
#include "shell/register_shell.hpp"
#include "staff/staff.hpp"

namespace Brimlow {

// A new group of components needs its call here; GameRegistry fills its registry through this
// function, so it gets the group too.
void RegisterGame(engine::ComponentRegistry& registry) {
    engine::RegisterEngineComponents(registry);
    RegisterShell(registry);
    RegisterMenus(registry);
    RegisterStaff(registry);
    RegisterMinicar(registry);
    RegisterScene1(registry);
    RegisterScene2(registry);
    RegisterScene3(registry);
    RegisterScene4(registry);
    RegisterScene5(registry);
    RegisterScene6(registry);
    RegisterScene7(registry);
    RegisterScene8(registry);
    RegisterScene9(registry);
    RegisterScene10(registry);
}

const engine::ComponentRegistry& GameRegistry() {
    // Filled before it becomes const, so callers only see it complete; later calls return the same
    // object.
    static const engine::ComponentRegistry registry = [] {
        engine::ComponentRegistry r;
        RegisterGame(r);
        return r;
    }();
    return registry;
}

} // namespace Brimlow
