/*
 * Moves an object along x by giving GlideStep a growing progress value once per frame.
 */
#include "levels/scene_2/glide_to_x.hpp"

#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/smooth_glide.hpp"

namespace Brimlow::Scene_2 {

engine::Routine GlideToX(engine::ObjRef obj, float targetXPos) {
    float t = 0;
    for (;;) {
        // Looked up anew after every wait, since the object may have gone while the routine slept.
        engine::SceneObject* o = obj.Get();
        if (!o) co_return;
        t += o->GetWorld().Time().Delta() * kGlideRate;
        engine::Vec3 current = o->Position();
        o->SetPosition(GlideStep(current, {targetXPos, current.y, current.z}, t));
        co_await engine::WaitOneFrame{};
        if (t > kGlideLimit) co_return;
    }
}

} // namespace Brimlow::Scene_2
