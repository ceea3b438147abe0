// The world's pause: nothing runs and no clock moves while the window is away.
#include <gtest/gtest.h>

#include <limits>

#include "test_support.hpp"

using namespace engine;
using testing_support::kFrame;

namespace {

struct PauseTest : ::testing::Test {
    World world{testing_support::Registry(), WorldConfig{}};
    std::vector<std::string> trace;
    testing_support::Recorder& rec = [this]() -> testing_support::Recorder& {
        auto* r = world.CreateObject("r").AddComponent<testing_support::Recorder>();
        r->trace = &trace;
        return *r;
    }();
};

TEST_F(PauseTest, PausedFramesRunNothingAndKeepEveryClock) {
    world.SetTimeScale(0.5);
    world.Frame(kFrame);
    rec.CallLater("Ping", 0.1);
    Clock before = world.Time();
    trace.clear();

    world.SetPaused(true);
    for (int i = 0; i < 100; ++i) world.Frame(kFrame);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(world.Time().frame, before.frame);
    EXPECT_EQ(world.Time().gameTime, before.gameTime);
    EXPECT_EQ(world.Time().unscaledTime, before.unscaledTime);
    EXPECT_EQ(world.Time().fixedTime, before.fixedTime);
    EXPECT_EQ(world.Time().timeScale, 0.5);

    // The delayed call waits for game time, which only moves again after the pause.
    world.SetPaused(false);
    for (int i = 0; i < 11; ++i) world.Frame(kFrame); // 0.1 s of game time needs 12 frames at half speed
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r:ping"), 0);
    for (int i = 0; i < 2; ++i) world.Frame(kFrame);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r:ping"), 1);
}

TEST_F(PauseTest, InputGivenWhilePausedIsDropped) {
    world.Frame(kFrame);
    world.SetPaused(true);
    InputState in;
    in.pressed = in.held = true;
    in.keysDown = in.keysHeld = InputState::Bit(Key::Escape);
    world.SetInput(in);
    world.Frame(kFrame);
    world.SetPaused(false);
    EXPECT_FALSE(world.Input().pressed);
    EXPECT_FALSE(world.Input().KeyDown(Key::Escape));
    EXPECT_TRUE(world.Input().held); // what is held stays held until let go
}

} // namespace

namespace {

// A scale of no number or an infinite one would make a frame time that never finishes its
// physics steps: it is refused, told, and time goes on at the scale set before.
TEST_F(PauseTest, ATimeScaleThatIsNoFiniteNumberIsRefused) {
    world.Log().SetEcho(false);
    world.SetTimeScale(0.5);
    const double bad[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    for (double scale : bad) {
        world.Log().Clear();
        world.SetTimeScale(scale);
        EXPECT_EQ(world.Time().timeScale, 0.5) << scale;
        EXPECT_EQ(world.Log().Warnings().size(), 1u) << scale;
        const double before = world.Time().gameTime;
        world.Frame(kFrame);
        EXPECT_DOUBLE_EQ(world.Time().gameTime - before, 0.5 * kFrame) << scale;
    }
    world.SetTimeScale(-2); // a negative scale still stops time, as before
    EXPECT_EQ(world.Time().timeScale, 0.0);
}

} // namespace
