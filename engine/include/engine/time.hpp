#pragma once
// The clocks of the world. Frame time is the unscaled frame time capped at 1/3 second,
// times the time scale; game time sums scaled frame times since the world started.
#include <cstdint>

namespace engine {

struct Clock {
    double unscaledDelta = 0;   // seconds of the last frame, before the cap and the scale
    double delta = 0;           // scaled, capped frame time
    double gameTime = 0;        // scaled clock, never reset by scene loads
    double unscaledTime = 0;    // sum of unscaled frame times (audio follows it)
    double timeScale = 1;       // 0 stops physics, routines' second waits and delayed calls
    double fixedDelta = 0.02;   // physics step length
    double fixedTime = 0;       // physics clock: one step per step run
    uint64_t frame = 0;         // frames run so far
    bool inPhysicsStep = false; // frame time reads the step length inside physics handlers
    float deltaRead = 0;        // what Delta() answers, set by the world as it enters and leaves steps

    static constexpr double kMaxFrame = 1.0 / 3.0;

    // Frame time as game code reads it: the step length inside physics handlers. Handlers
    // read it all the time, so the world keeps it ready rather than working it out per read.
    float Delta() const { return deltaRead; }
    // Enters or leaves the physics step, keeping what Delta() answers with it.
    void SetInPhysicsStep(bool in) {
        inPhysicsStep = in;
        deltaRead = static_cast<float>(in ? fixedDelta : delta);
    }
    float Time() const { return static_cast<float>(gameTime); }
};

} // namespace engine
