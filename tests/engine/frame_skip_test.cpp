// The frame skips its task step, its delayed destroys and its interface layouts while they
// have nothing to do. Each case here makes work appear where a skip kept too long would miss
// it: a shorter wait set after a longer one, work added from inside the skipped step, a
// screen size set with nothing else changed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui.hpp"
#include "test_support.hpp"

using namespace engine;
using testing_support::kFrame;

namespace {

// Notes, by frame number, when its calls and routines run.
struct Timer : Component {
    std::vector<std::string> trace;
    int frame = 0; // set by the test before each frame
    double nextDelay = -1;
    std::string nextName;

    void Note(const std::string& what) { trace.push_back(what + "@" + std::to_string(frame)); }
    void Long() { Note("long"); }
    void Short() { Note("short"); }
    // Schedules another call from inside the task step.
    void Chain() {
        Note("chain");
        if (nextDelay >= 0) CallLater(nextName, nextDelay);
    }
    void Tick() { Note("tick"); }
    Routine Sleep(std::string name, double seconds) {
        co_await WaitSeconds(seconds);
        Note(name);
    }
    // Waits far longer than any test runs; `freed` turns true when its frame is freed.
    Routine Held(bool* freed) {
        struct Flag {
            bool* freed;
            ~Flag() { *freed = true; }
        } flag{freed};
        co_await WaitSeconds(1000);
    }
    Routine EveryFrame(int count) {
        for (int i = 0; i < count; ++i) {
            Note("f" + std::to_string(i));
            co_await WaitOneFrame{};
        }
    }
    static void Describe(ClassBuilder<Timer>& c) {
        c.Method("Long", &Timer::Long)
            .Method("Short", &Timer::Short)
            .Method("Chain", &Timer::Chain)
            .Method("Tick", &Timer::Tick);
    }
};

// Runs a piece of code once from its per-frame handler.
struct OnceInFrame : Component {
    std::function<void()> run;
    void OnFrame() override {
        if (auto f = std::exchange(run, {})) f();
    }
};

ComponentRegistry& Reg() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Timer>("Test::Timer");
        reg.Add<OnceInFrame>("Test::OnceInFrame");
        return reg;
    }();
    return r;
}

struct FrameSkip : ::testing::Test {
    World world{Reg(), WorldConfig{}};
    Timer* timer = world.CreateObject("timer").AddComponent<Timer>(); // null once its scene has gone

    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) {
            if (timer) ++timer->frame;
            world.Frame(kFrame);
        }
    }
};

using Trace = std::vector<std::string>;

TEST_F(FrameSkip, AShorterWaitSetAfterALongerOneRunsOnTime) {
    timer->CallLater("Long", 10 * kFrame);
    RunFrames(2);
    timer->CallLater("Short", 2.5 * kFrame); // due before the long one
    timer->StartRoutine(timer->Sleep("sleep", 1.5 * kFrame));
    RunFrames(10);
    EXPECT_EQ(timer->trace, (Trace{"sleep@4", "short@5", "long@10"}));
}

TEST_F(FrameSkip, CallsScheduledInsideTheTaskStepRunOnTime) {
    // Each case: the delay the chained call gets, and the trace expected.
    struct Case {
        double delay;
        Trace expected;
    };
    for (const Case& c : {Case{0, {"chain@2", "tick@3"}}, Case{3 * kFrame, {"chain@2", "tick@5"}},
                          Case{0.5 * kFrame, {"chain@2", "tick@3"}}}) {
        World w{Reg(), WorldConfig{}};
        Timer* t = w.CreateObject("timer").AddComponent<Timer>();
        t->nextName = "Tick";
        t->nextDelay = c.delay;
        t->CallLater("Chain", 1.5 * kFrame);
        for (int i = 0; i < 8; ++i) {
            ++t->frame;
            w.Frame(kFrame);
        }
        EXPECT_EQ(t->trace, c.expected) << "chained delay " << c.delay;
    }
}

TEST_F(FrameSkip, RepeatingCallsAndFrameWaitsKeepTheirSchedule) {
    timer->CallRepeating("Tick", 2 * kFrame, 3 * kFrame);
    timer->CallLater("Long", 100);
    RunFrames(9);
    timer->StartRoutine(timer->EveryFrame(3)); // f0 at once, then one a frame
    RunFrames(3);
    EXPECT_EQ(timer->trace, (Trace{"tick@2", "tick@5", "tick@8", "f0@9", "f1@10", "tick@11", "f2@11"}));
}

TEST_F(FrameSkip, TimeScaleZeroHoldsTimedWaitsUntilItIsLifted) {
    timer->CallLater("Short", 2 * kFrame);
    world.SetTimeScale(0);
    RunFrames(5);
    EXPECT_TRUE(timer->trace.empty());
    world.SetTimeScale(1);
    RunFrames(2);
    EXPECT_EQ(timer->trace, (Trace{"short@7"}));
}

TEST_F(FrameSkip, AWaitOfNoNumberIsDueAtOnceAsBefore) {
    timer->StartRoutine(timer->Sleep("nan", std::numeric_limits<double>::quiet_NaN()));
    timer->CallLater("Long", 50);
    RunFrames(2);
    EXPECT_EQ(timer->trace, (Trace{"nan@1"}));
}

TEST_F(FrameSkip, DelayedDestroysGoInDueOrderWhateverOrderTheyCameIn) {
    std::vector<ObjRef> objs;
    for (double frames : {6.0, 2.0, 4.0}) {
        SceneObject& o = world.CreateObject("o" + std::to_string(static_cast<int>(frames)));
        objs.push_back(o.Ref());
        world.Destroy(o, frames * kFrame);
    }
    std::vector<int> goneAt(3, -1);
    for (int f = 1; f <= 8; ++f) {
        RunFrames(1);
        for (size_t i = 0; i < objs.size(); ++i)
            if (goneAt[i] < 0 && !objs[i].Get()) goneAt[i] = f;
        if (f == 2) {
            // A new one due before the nearest of those waiting: it goes first.
            SceneObject& late = world.CreateObject("late");
            objs.push_back(late.Ref());
            goneAt.push_back(-1);
            world.Destroy(late, 0.5 * kFrame);
        }
    }
    EXPECT_EQ(goneAt, (std::vector<int>{6, 2, 4, 3}));
}

TEST_F(FrameSkip, DelayedDestroysFromTheOldSceneAreForgottenButNewOnesRun) {
    SceneObject& old = world.CreateObject("old");
    world.Destroy(old, 2 * kFrame);
    world.LoadSceneText(R"({"objects": [{"name": "fresh"}]})", "fresh.json", "Fresh");
    timer = nullptr; // it went with the old scene
    SceneObject* fresh = world.Find("fresh");
    ASSERT_NE(fresh, nullptr);
    ObjRef ref = fresh->Ref();
    world.Destroy(*fresh, 5 * kFrame);
    RunFrames(4);
    EXPECT_NE(ref.Get(), nullptr);
    RunFrames(1);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(FrameSkip, ANewScreenSizeAloneIsLaidOut) {
    SceneObject& root = world.CreateObject("Canvas");
    root.AddComponent<UiRect>();
    root.AddComponent<InterfaceRoot>();
    SceneObject& corner = world.CreateObject("Corner", &root);
    UiRect* rect = corner.AddComponent<UiRect>();
    rect->SetAnchorMin({1, 1});
    rect->SetAnchorMax({1, 1});
    RunFrames(2);
    EXPECT_FLOAT_EQ(corner.Position().x, 1280);
    EXPECT_FLOAT_EQ(corner.Position().y, 720);
    world.SetScreenSize({1920, 1080});
    RunFrames(1);
    EXPECT_FLOAT_EQ(corner.Position().x, 1920);
    EXPECT_FLOAT_EQ(corner.Position().y, 1080);
}

// The rarer end-of-frame steps are skipped until one is asked for. Each is asked for here
// from outside a frame, where no other step of the frame would do it instead.
TEST_F(FrameSkip, EndOfFrameWorkAskedForBetweenFramesIsDoneByTheNextFrame) {
    bool freed = false;
    timer->StartRoutine(timer->Held(&freed));
    SceneObject& doomed = world.CreateObject("doomed");
    ObjRef doomedRef = doomed.Ref();
    RunFrames(2);
    ASSERT_FALSE(freed);
    timer->StopAllRoutines(); // its wait is far off, so the task step does not run
    RunFrames(1);
    EXPECT_TRUE(freed) << "the ended routine was not freed at the end of the frame";
    world.Destroy(doomed);
    RunFrames(1);
    EXPECT_EQ(doomedRef.Get(), nullptr) << "the destroyed object outlived the frame";
}

// The pointer step is skipped while nothing is queued and the pointer is not used. An
// interface event queued between frames, from a per-frame handler (after that frame's
// pointer step) or from another event runs in the next frame's pointer step.
TEST_F(FrameSkip, InterfaceEventsQueuedAnywhereRunInTheNextPointerStep) {
    auto* once = world.CreateObject("once").AddComponent<OnceInFrame>();
    std::vector<std::string> ran;
    RunFrames(1);
    world.QueueInterfaceAction([&] { ran.push_back("between"); });
    RunFrames(1);
    EXPECT_EQ(ran, Trace{"between"});
    once->run = [&] {
        world.QueueInterfaceAction([&] {
            ran.push_back("from handler");
            world.QueueInterfaceAction([&] { ran.push_back("from event"); });
        });
    };
    RunFrames(1);
    EXPECT_EQ(ran, Trace{"between"}) << "queued after the pointer step, it ran in the same frame";
    RunFrames(1);
    EXPECT_EQ(ran, (Trace{"between", "from handler"}));
    RunFrames(1);
    EXPECT_EQ(ran, (Trace{"between", "from handler", "from event"}));
    RunFrames(2);
    EXPECT_EQ(ran.size(), 3u);
}

// A frame with nothing flagged takes a short path. Input to clear at the frame's end sends it
// the long way, whether it was given between frames or by a handler during the frame, with or
// without a pointer held down, and with physics steps held off (so the short path is taken)
// or due every frame.
TEST_F(FrameSkip, InputOfAFrameIsClearedWhereverItWasGiven) {
    auto* once = world.CreateObject("once").AddComponent<OnceInFrame>();
    InputState key;
    key.keysDown = key.keysHeld = InputState::Bit(Key::Escape);
    InputState press;
    press.pressed = press.held = true;
    InputState release;
    release.released = true;
    InputState keyWhileHeld = key;
    keyWhileHeld.held = true;
    struct Case {
        const char* name;
        InputState input;
        bool fromHandler;
    };
    const Case cases[] = {
        {"key between frames", key, false},
        {"key from a handler", key, true},
        {"press from a handler", press, true},
        {"release from a handler", release, true},
        {"key with the pointer held", keyWhileHeld, false},
    };
    for (double step : {1e9, kFrame / 2})
        for (const Case& c : cases) {
            SCOPED_TRACE("physics step " + std::to_string(step));
            world.SetPhysicsStep(step);
            bool keySeen = false;
            if (c.fromHandler)
                once->run = [&] { world.SetInput(c.input); };
            else {
                world.SetInput(c.input);
                once->run = [&] { keySeen = world.Input().KeyDown(Key::Escape); };
            }
            RunFrames(1);
            if (!c.fromHandler) {
                EXPECT_EQ(keySeen, c.input.KeyDown(Key::Escape)) << c.name;
            }
            EXPECT_FALSE(world.Input().KeyDown(Key::Escape)) << c.name;
            EXPECT_FALSE(world.Input().pressed) << c.name;
            EXPECT_FALSE(world.Input().released) << c.name;
            EXPECT_EQ(world.Input().held, c.input.held) << c.name << ": what is held stays";
            world.SetInput({});
            RunFrames(1);
        }
}

// A frame time that is no number, infinite or below zero counts as no time at all; -0 keeps
// the clocks where they are too. The next good frame time moves them as usual.
TEST_F(FrameSkip, BadFrameTimesMoveNoClock) {
    RunFrames(1);
    const double bad[] = {-0.0,
                          -1.0,
                          -1e-300,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::max()}; // the largest finite time last
    for (double t : bad) {
        const Clock before = world.Time();
        const double audio = world.AudioTime();
        world.Frame(t);
        const bool huge = t == std::numeric_limits<double>::max(); // finite: capped, as any long frame
        EXPECT_EQ(world.Time().frame, before.frame + 1) << t;
        EXPECT_EQ(world.Time().unscaledTime, huge ? before.unscaledTime + t : before.unscaledTime) << t;
        EXPECT_EQ(world.Time().delta, huge ? Clock::kMaxFrame : 0.0) << t;
        EXPECT_EQ(world.AudioTime(), huge ? audio + t : audio) << t;
    }
}

// A delayed call set with no delay by a per-frame handler runs in that frame's task step,
// on the short path and with a pointer held (which takes the long way to the updates).
// Physics steps are held off, so that no step sends the frame the long way.
TEST_F(FrameSkip, ACallSetByAHandlerRunsInTheSameFrame) {
    world.SetPhysicsStep(1e9);
    auto* once = world.CreateObject("once").AddComponent<OnceInFrame>();
    RunFrames(1);
    for (bool held : {false, true}) {
        InputState input;
        input.held = held;
        world.SetInput(input);
        RunFrames(1);
        timer->trace.clear();
        once->run = [&] { timer->CallLater("Tick", 0); };
        RunFrames(1);
        EXPECT_EQ(timer->trace, Trace{"tick@" + std::to_string(timer->frame)}) << (held ? "held" : "not held");
    }
}

} // namespace
