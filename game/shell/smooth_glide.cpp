/*
 * Eases an object to a target one step per frame: the routine adds up progress, SmoothStep01
 * shapes it and GlideStep turns it into a position.
 */
#include "shell/smooth_glide.hpp"

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace Brimlow {

float SmoothStep01(float t) {
    float u = engine::Clamp01(t);
    return u * u * (3 - 2 * u);
}

engine::Vec3 GlideStep(engine::Vec3 current, engine::Vec3 target, float t) {
    float s = SmoothStep01(t);
    // At s = 1 the target itself, so the glide lands exactly whatever the rounding.
    if (s >= 1) return target;
    // The share is taken of the distance still left, not of the whole way: at t = 0.5, s is 0.5,
    // so an object at 6 heading for 10 moves to 8.
    return current + (target - current) * s;
}

engine::Routine SmoothGlide(engine::ObjRef object, engine::Vec3 target, float rate, float limit) {
    float t = 0;
    for (;;) {
        engine::SceneObject* obj = object.Get();
        if (!obj) co_return;
        t += obj->GetWorld().Time().Delta() * rate;
        obj->SetPosition(GlideStep(obj->Position(), target, t));
        co_await engine::WaitOneFrame{};
        if (t > limit) co_return;
    }
}

} // namespace Brimlow
