#pragma once
// The smooth glide: moves an object toward a target by a per-frame approach. Progress t
// starts at 0 and grows by frame time × rate each frame; the object is placed at
// current + (target - current) × s with s = 3u² - 2u³, u = t clamped to [0, 1]. After each
// frame's wait the glide goes on while t is at most `limit`. Once t reaches 1 the object
// sits exactly on the target.
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"

namespace Brimlow {

// The smoothstep curve 3u² - 2u³ with u clamped to [0, 1].
float SmoothStep01(float t);

// One step of the glide: where an object at `current` goes for progress t.
engine::Vec3 GlideStep(engine::Vec3 current, engine::Vec3 target, float t);

// The glide as a timed routine, to be started on the component that owns it. Ends early
// when the object is gone.
engine::Routine SmoothGlide(engine::ObjRef object, engine::Vec3 target, float rate, float limit);

} // namespace Brimlow
