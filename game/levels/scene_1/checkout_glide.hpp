#pragma once
// The checkout's glides (products rising and settling on the tray, the cash, the camera
// pan): the smooth glide with progress growing by frame time / 5, so an object lands on its
// target after 5 seconds and is held there until the progress passes the routine's limit.
#include "engine/math.hpp"
#include "engine/scene_object.hpp"

namespace Brimlow::Scene_1 {

// Seconds a checkout glide takes to land.
inline constexpr float kGlideSeconds = 5.0f;

// One frame of a checkout glide: advances `t` by this frame's share and moves `object` that
// far toward `target` (exactly onto it once t reaches 1).
void GlideStepToward(engine::SceneObject& object, engine::Vec3 target, float& t);

} // namespace Brimlow::Scene_1
