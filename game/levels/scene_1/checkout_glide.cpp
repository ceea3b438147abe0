/*
 * Moves an object one frame along a checkout glide, keeping the progress in the caller's t.
 */
#include "levels/scene_1/checkout_glide.hpp"

#include "engine/world.hpp"
#include "shell/smooth_glide.hpp"

namespace Brimlow::Scene_1 {

void GlideStepToward(engine::SceneObject& object, engine::Vec3 target, float& t) {
    // A frame of 0.05 seconds adds 0.01.
    t += object.GetWorld().Time().Delta() / kGlideSeconds;
    object.SetPosition(GlideStep(object.Position(), target, t));
}

} // namespace Brimlow::Scene_1
