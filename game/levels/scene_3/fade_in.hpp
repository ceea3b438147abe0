#pragma once
// The fade-in of level 3's bowl contents: a sprite goes from transparent white to opaque
// white over a given time, one step per frame.
#include "engine/builtin.hpp"
#include "engine/handles.hpp"
#include "engine/routine.hpp"

namespace engine {
class World;
}

namespace Brimlow::Scene_3 {

// One step: progress t grows by frameTime / time. A fade of no length (or less) is done at
// once rather than dividing by zero.
float FadeStep(float t, float frameTime, float time);

// The fade as a timed routine: t starts at 0; while t < 1 the step runs, the sprite's colour
// becomes white with alpha t (at most 1), and it waits a frame. Starting it on a sprite that
// is already opaque fades it in again from transparent. Ends early if the sprite is gone.
engine::Routine FadeIn(engine::World& world, engine::CompRef<engine::SpriteRenderer> sprite, float time);

} // namespace Brimlow::Scene_3
