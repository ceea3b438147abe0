/*
 * Registers the mini-game's components in one call; each string is the key by which a scene finds
 * its class, so renaming a class must leave the string as it is.
 */
#include "minicar/minicar.hpp"

#include "minicar/hazard.hpp"
#include "minicar/instantiate_cars.hpp"
#include "minicar/player_controller.hpp"
#include "minicar/scrolling_background.hpp"
#include "minicar/steering_buttons.hpp"

namespace Brimlow {

void RegisterMinicar(engine::ComponentRegistry& registry) {
    registry.Add<ClickLeft>("ClickLeft");
    registry.Add<ClickRight>("ClickRight");
    registry.Add<PlayerController>("PlayerController");
    registry.Add<Hazard>("Hazard");
    registry.Add<InstantiateCars>("InstantiateCars");
    registry.Add<ScrollingBackground>("ScrollingBackground");
}

} // namespace Brimlow
