#pragma once
// What can drive the window's frames in place of the player's hands (the demo plays
// scripts through one). The window calls BeforeFrame, runs one frame of FrameTime()
// seconds, draws it and calls AfterFrame; while a driver is set, the mouse, touches and
// keys do not reach the world.
#include <string>

#include "engine/world.hpp"

namespace frontend {

class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    // Sets up the coming frame (its input, a scene to start). False when there is nothing
    // more to play: then ExitStatus() and Error() tell how it ended.
    virtual bool BeforeFrame(engine::World& world) = 0;
    // After the world has run the frame.
    virtual void AfterFrame(engine::World& world) = 0;
    // The length of the coming frame, in seconds.
    virtual double FrameTime() const = 0;
    // 0 when done, else the program's exit status for the fault.
    virtual int ExitStatus() const = 0;
    // The message of the fault; empty when none.
    virtual const std::string& Error() const = 0;
};

} // namespace frontend
