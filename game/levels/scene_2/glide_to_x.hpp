#pragma once
// The sideways glide of level 2: moves an object to a target x while leaving its y and
// depth as they are in each frame, so a camera that the player pans (or that another glide
// moves) keeps its height and depth. Progress grows by a quarter of the frame time, so the
// object arrives after 4 seconds and is held on the target x until 8 seconds have passed.
#include "engine/handles.hpp"
#include "engine/routine.hpp"

namespace Brimlow::Scene_2 {

inline constexpr float kGlideRate = 0.25f; // progress per second of frame time
inline constexpr float kGlideLimit = 2.0f; // the glide goes on while progress is at most this

// The glide as a timed routine, to be started on the component that owns it. Ends early
// when the object is gone.
engine::Routine GlideToX(engine::ObjRef obj, float targetXPos);

} // namespace Brimlow::Scene_2
