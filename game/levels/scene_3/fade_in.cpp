/*
 * Computes fade progress as a fraction of a duration and applies it to a sprite's alpha.
 */
#include "levels/scene_3/fade_in.hpp"

#include <algorithm>
#include <cmath>

#include "engine/world.hpp"

namespace Brimlow::Scene_3 {

float FadeStep(float t, float frameTime, float time) {
    // The negated test also catches a NaN time, which time <= 0 would let through.
    if (!(time > 0)) return 1;
    // With time 2, a frame of 0.5 seconds adds 0.25.
    float next = t + frameTime / time;
    return std::isfinite(next) ? next : 1;
}

engine::Routine FadeIn(engine::World& world, engine::CompRef<engine::SpriteRenderer> sprite, float time) {
    float t = 0;
    while (t < 1) {
        engine::SpriteRenderer* renderer = sprite.Get();
        if (!renderer) co_return;
        t = FadeStep(t, world.Time().Delta(), time);
        renderer->color = {1, 1, 1, std::min(t, 1.0f)};
        co_await engine::WaitOneFrame{};
    }
}

} // namespace Brimlow::Scene_3
