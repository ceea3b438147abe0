// Timed routines, delayed calls, event hooks and the clocks.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/event_hook.hpp"
#include "test_support.hpp"

using namespace engine;
using testing_support::kFrame;

namespace {

// One trace takes entries from the routine, the named call and the frame handler, so its order
// shows which ran first within a frame. The frame number in each entry is read when the entry is
// written, not when the wait began.
struct Steps : Component {
    std::vector<std::string> trace;
    int calls = 0;

    // Everything before the first co_await runs inside StartRoutine, so the "start" entry carries
    // the frame in which the routine was started. Each finished wait then adds one "resume" entry.
    Routine Counting(int waits, bool seconds) {
        trace.push_back("start f" + std::to_string(GetWorld().Time().frame));
        for (int i = 0; i < waits; ++i) {
            if (seconds)
                co_await WaitSeconds(0.5);
            else
                co_await WaitOneFrame{};
            trace.push_back("resume f" + std::to_string(GetWorld().Time().frame));
        }
    }
    Routine Forever() {
        for (;;) {
            // Counted before the wait, so the start itself adds one: after n frames of running the
            // value is n + 1.
            ++calls;
            co_await WaitOneFrame{};
        }
    }
    Routine Failing() {
        co_await WaitOneFrame{};
        throw std::runtime_error("routine fault");
    }
    void Tick() { trace.push_back("tick " + std::to_string(GetWorld().Time().frame)); }
    void OnFrame() override { trace.push_back("frame " + std::to_string(GetWorld().Time().frame)); }

    // CallLater, CallRepeating and CancelCalls are given the method as text, and this entry ties
    // the text "Tick" to the function. "Nope" has no such entry, which is what the unknown-method
    // test relies on.
    static void Describe(ClassBuilder<Steps>& c) { c.Method("Tick", &Steps::Tick); }
};

ComponentRegistry& Reg() {
    // Built on the first call and then shared by the tests that use Reg(), so Steps is registered
    // once however many worlds are made.
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Steps>("Test::Steps");
        return reg;
    }();
    return r;
}

struct Routines : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so frame numbers, game time and the warning
    // log start afresh every time.
    World world{Reg(), WorldConfig{}};
    Steps& Make(SceneObject* parent = nullptr) { return *world.CreateObject("s", parent).AddComponent<Steps>(); }
    void Run(int frames, double dt = kFrame) {
        for (int i = 0; i < frames; ++i) world.Frame(dt);
    }
};

TEST_F(Routines, FirstStepRunsInsideStartAndFrameWaitsResumeAfterUpdates) {
    Steps& s = Make();
    Run(1);
    // Drops what frame 1 wrote, so the trace holds only what follows the start of the routine.
    s.trace.clear();
    s.StartRoutine(s.Counting(2, false));
    ASSERT_EQ(s.trace, (std::vector<std::string>{"start f1"}));
    Run(2);
    // "frame 2" comes before "resume f2": a frame wait resumes in the next frame, after that
    // frame's OnFrame handlers have run.
    EXPECT_EQ(s.trace, (std::vector<std::string>{"start f1", "frame 2", "resume f2", "frame 3", "resume f3"}));
}

TEST_F(Routines, SecondWaitsCountGameTime) {
    // frame time 0.1: a 0.5 s wait begun at frame 0 comes due in frame 5, and the next in frame 10.
    Steps& s = Make();
    s.StartRoutine(s.Counting(2, true));
    Run(12, 0.1);
    std::vector<std::string> resumes;
    for (auto& t : s.trace)
        if (t.starts_with("resume")) resumes.push_back(t);
    EXPECT_EQ(resumes, (std::vector<std::string>{"resume f5", "resume f10"}));
}

TEST_F(Routines, TimeScaleZeroHoldsSecondWaitsButNotFrameWaits) {
    Steps& s = Make();
    s.StartRoutine(s.Counting(1, true));
    s.StartRoutine(s.Forever());
    world.SetTimeScale(0);
    Run(200);
    EXPECT_EQ(std::count(s.trace.begin(), s.trace.end(), "resume f200"), 0);
    // One pass inside StartRoutine plus one for each of the 200 frames; frame waits do not depend
    // on game time.
    EXPECT_EQ(s.calls, 201);
    EXPECT_DOUBLE_EQ(world.Time().gameTime, 0.0);
    world.SetTimeScale(1);
    Run(30);
    // The routine has a single wait, so it can write only one "resume" entry. Finding it at frame
    // 230 shows that the 200 frozen frames counted for nothing and the whole 0.5 s was waited out
    // in the 30 frames after the scale went back to 1.
    EXPECT_NE(std::find(s.trace.begin(), s.trace.end(), "resume f230"), s.trace.end());
}

TEST_F(Routines, DeactivatingStopsRoutinesButNotDelayedCalls) {
    Steps& s = Make();
    s.StartRoutine(s.Forever());
    s.CallLater("Tick", 0.05);
    Run(1);
    int before = s.calls;
    s.Object().SetActive(false);
    Run(5);
    EXPECT_EQ(s.calls, before);
    // The object is inactive from frame 2 to frame 6, so a tick in frame 3 ran while its owner was
    // switched off.
    EXPECT_NE(std::find(s.trace.begin(), s.trace.end(), "tick 3"), s.trace.end());
    s.Object().SetActive(true);
    Run(3);
    EXPECT_EQ(s.calls, before); // a stopped routine does not come back
}

TEST_F(Routines, DestroyingEndsRoutinesAndDelayedCalls) {
    Steps& keep = Make();
    Steps& s = Make();
    s.StartRoutine(s.Forever());
    s.CallRepeating("Tick", 0.1, 0.1);
    Run(1);
    // The repeating call is first due at 0.1 s, after this point, so both it and the waiting
    // routine are still pending when their owner goes.
    world.Destroy(s.Object());
    Run(30); // would tick and resume if anything survived; asan/ubsan catch a dangling resume
    // Make gives both objects the name "s", so the lookup has to pass over the destroyed one and
    // return the survivor.
    EXPECT_EQ(world.Find("s"), &keep.Object());
    EXPECT_EQ(world.LiveObjectCount(), 1u);
}

TEST_F(Routines, DisabledComponentKeepsItsRoutines) {
    Steps& s = Make();
    s.StartRoutine(s.Forever());
    s.SetEnabled(false);
    Run(3);
    // One pass at the start and three resumes: disabling the component, unlike deactivating its
    // object, leaves the routine running.
    EXPECT_EQ(s.calls, 4);
}

TEST_F(Routines, FailingRoutineIsReportedAndEnds) {
    world.Log().SetEcho(false);
    Steps& s = Make();
    s.StartRoutine(s.Failing());
    // The throw comes in frame 1. The two further frames would add to the log if the failed
    // routine were resumed or reported again, and exactly one warning is expected.
    Run(3);
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    EXPECT_NE(world.Log().Warnings()[0].find("routine fault"), std::string::npos);
}

TEST_F(Routines, DelayedCallsRunInScheduleOrderOnGameTime) {
    struct Case {
        double delay, interval;
        std::vector<uint64_t> frames; // frames whose task step runs the call (frame time 0.1)
    };
    // With 0.1 s frames, 0.25 falls between frames 2 and 3 and so runs in 3, while 0.3 is due in
    // frame 3 itself. A delay of 0 still waits for frame 1. A delay of 0.2 repeated every 0.3 is
    // due at 0.2, 0.5 and 0.8, giving frames 2, 5 and 8. A negative interval marks a single call.
    for (const Case& c : {Case{0.25, -1, {3}}, Case{0.3, -1, {3}}, Case{0, -1, {1}}, Case{0.2, 0.3, {2, 5, 8}}}) {
        // Each case needs its own world, because the expected frame numbers count from a world's
        // first frame.
        World w(Reg(), WorldConfig{});
        Steps& s = *w.CreateObject("s").AddComponent<Steps>();
        if (c.interval < 0)
            s.CallLater("Tick", c.delay);
        else
            s.CallRepeating("Tick", c.delay, c.interval);
        for (int i = 0; i < 9; ++i) w.Frame(0.1);
        std::vector<uint64_t> got;
        for (auto& t : s.trace)
            if (t.starts_with("tick ")) got.push_back(std::stoull(t.substr(5)));
        EXPECT_EQ(got, c.frames) << "delay " << c.delay << " interval " << c.interval;
    }
}

TEST_F(Routines, UnknownMethodIsReportedNotCalled) {
    world.Log().SetEcho(false);
    Steps& s = Make();
    s.CallLater("Nope", 0);
    Run(1);
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    EXPECT_NE(world.Log().Warnings()[0].find("\"Nope\""), std::string::npos);
}

TEST_F(Routines, CancelCallsByName) {
    Steps& s = Make();
    s.CallRepeating("Tick", 0, 0.1);
    Run(2);
    s.CancelCalls("Tick");
    // OnFrame keeps adding entries after the cancel, so the trace still grows; only ticks past
    // this index count as a failure.
    size_t n = s.trace.size();
    Run(10);
    size_t ticks = 0;
    for (size_t i = n; i < s.trace.size(); ++i) ticks += s.trace[i].starts_with("tick");
    EXPECT_EQ(ticks, 0u);
}

TEST(Clock, FrameTimeIsCappedThenScaled) {
    World w(Reg(), WorldConfig{});
    w.Frame(5.0);
    // The 5 s frame is cut to a third of a second of game time, while unscaledTime takes the full
    // 5 s.
    EXPECT_NEAR(w.Time().delta, 1.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(w.Time().unscaledTime, 5.0);
    w.SetTimeScale(0.5);
    w.Frame(0.1);
    EXPECT_NEAR(w.Time().delta, 0.05, 1e-12);
    // Game time is the sum of the capped and scaled deltas: 0.3333 from the first frame and 0.1 *
    // 0.5 = 0.05 from the second.
    EXPECT_NEAR(w.Time().gameTime, 1.0 / 3.0 + 0.05, 1e-12);
    w.Frame(-1); // a bad frame time counts as none
    EXPECT_EQ(w.Time().delta, 0.0);
    // NaN needs its own check, since every ordered comparison with it is false and a plain "less
    // than zero" test would let it through.
    w.Frame(std::nan(""));
    EXPECT_EQ(w.Time().delta, 0.0);
}

TEST(EventHookTest, CallsInOrderAndDropsGoneOwners) {
    World w(Reg(), WorldConfig{});
    Steps& a = *w.CreateObject("a").AddComponent<Steps>();
    Steps& b = *w.CreateObject("b").AddComponent<Steps>();
    EventHook<int> hook;
    EXPECT_FALSE(hook.HasSubscribers());
    hook.Raise(1); // nothing to call, nothing happens
    std::vector<std::string> got;
    hook.Subscribe(a, [&](int v) { got.push_back(std::string("a").append(std::to_string(v))); });
    hook.Subscribe(b, [&](int v) { got.push_back(std::string("b").append(std::to_string(v))); });
    hook.Raise(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a2", "b2"}));
    w.Destroy(a.Object());
    w.Frame(kFrame);
    hook.Raise(3);
    EXPECT_EQ(got, (std::vector<std::string>{"a2", "b2", "b3"}));
    // The entry of the destroyed owner is removed from the hook, not merely skipped when it is
    // raised.
    EXPECT_EQ(hook.Size(), 1u);
}

TEST(RandomTest, RangesKeepTheirBounds) {
    Random r(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        int v = r.Range(100, 150);
        ASSERT_GE(v, 100);
        // The integer range leaves out its upper bound, so 149 is the highest value; the float
        // range below is allowed to reach 2.0. With 50 possible integers, 20000 draws give each
        // about 400 chances, enough to expect both ends to be seen.
        ASSERT_LE(v, 149);
        sawLow |= v == 100;
        sawHigh |= v == 149;
        float f = r.Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty range returns its lower bound.
    EXPECT_EQ(r.Range(5, 5), 5);
    Random a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

// Notes the frame time it reads in each handler; may step physics or change the step length
// from inside its physics handler.
struct DeltaReader : Component {
    std::vector<std::string> trace;
    bool stepInside = false;
    double newStep = 0;
    void Note(const char* where) {
        trace.push_back(std::string(where) + " " + std::to_string(GetWorld().Time().Delta()));
    }
    void OnFrame() override { Note("frame"); }
    void OnPhysicsStep() override {
        Note("step");
        // The exchange clears the field as it reads it, so the new length is set once and later
        // steps leave it alone.
        if (newStep > 0) GetWorld().SetPhysicsStep(std::exchange(newStep, 0));
        // The flag is cleared before the call, so a handler entered again from the inner step
        // could not start another. The expected trace holds one "step" pair, so the inner step
        // does not call this handler again; what is tested is that the step length still reads
        // 0.02 afterwards.
        if (std::exchange(stepInside, false)) GetWorld().StepPhysicsNow();
        Note("step after");
    }
};

TEST(Clock, FrameTimeReadsTheStepLengthInsidePhysicsHandlers) {
    ComponentRegistry reg;
    RegisterEngineComponents(reg);
    reg.Add<DeltaReader>("Test::DeltaReader");
    struct Case {
        const char* what;
        bool stepInside;
        double newStep;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"plain", false, 0, {"step 0.020000", "step after 0.020000", "frame 0.025000"}},
        {"a step run from inside keeps the step length",
         true,
         0,
         {"step 0.020000", "step after 0.020000", "frame 0.025000"}},
        {"a new step length is read at once", false, 0.01, {"step 0.020000", "step after 0.010000", "frame 0.025000"}},
    };
    for (const Case& k : cases) {
        World world(reg, WorldConfig{});
        auto* r = world.CreateObject("r").AddComponent<DeltaReader>();
        world.Frame(0); // first-frame step
        r->trace.clear();
        r->stepInside = k.stepInside;
        r->newStep = k.newStep;
        // Halves the 0.05 s frame to 0.025 s. After one 0.02 step 0.005 s is left, less than even
        // the shortened 0.01 step, so no case gets a second step.
        world.SetTimeScale(0.5);
        world.Frame(0.05); // 0.025 s of game time: one step of 0.02
        EXPECT_EQ(r->trace, k.expected) << k.what;
        EXPECT_FLOAT_EQ(world.Time().Delta(), 0.025f) << k.what << ": outside any handler";
    }
}

// ---- routine frames

// Waits one frame for ever, holding `bytes` of locals across the wait.
template <size_t bytes>
Routine Holding(int& resumed) {
    // The array is used on both sides of the wait, so it has to live in the coroutine frame, and
    // `bytes` thereby sets the size of the frame being allocated.
    std::array<char, bytes> locals{};
    for (;;) {
        locals[static_cast<size_t>(resumed) % bytes] = 1;
        co_await WaitOneFrame{};
        ++resumed;
    }
}

TEST(RoutineFrames, AFreedFrameIsKeptAndTakenByTheNextRoutine) {
    int resumed = 0;
    // Frames kept of this size by earlier routines are taken first, so its shelf has room.
    std::vector<Routine::Handle> drained;
    for (size_t i = 0; i < RoutineFrames::kKeptPerSize; ++i) drained.push_back(Holding<64>(resumed).Release());
    Routine first = Holding<64>(resumed);
    // Release hands the handle to the test, which must then destroy it exactly once. The routine
    // never finishes by itself, so destroying it while suspended is the only way to free its
    // frame.
    Routine::Handle h = first.Release();
    void* frame = h.address();
    // Counted while the drained frames are still held, so destroying `h` is the only thing that
    // can change the number before the next check.
    const size_t before = RoutineFrames::Kept();
    h.destroy();
    EXPECT_EQ(RoutineFrames::Kept(), before + 1);
    Routine second = Holding<64>(resumed);
    Routine::Handle h2 = second.Release();
    EXPECT_EQ(h2.address(), frame) << "the kept frame of that size is taken again";
    EXPECT_EQ(RoutineFrames::Kept(), before);
    // A new routine is suspended before its first line: the first resume runs to the wait and the
    // second passes it, which is why two resumes count as one.
    h2.resume();
    h2.resume();
    EXPECT_EQ(resumed, 1) << "a routine in a kept frame runs as in a fresh one";
    h2.destroy();
    for (auto d : drained) d.destroy();
}

TEST(RoutineFrames, OnlyAFewFramesOfEachSizeAreKept) {
    int resumed = 0;
    std::vector<Routine::Handle> held;
    // Taking more frames of one size than are ever kept empties that size's shelf first.
    for (size_t i = 0; i < 3 * RoutineFrames::kKeptPerSize; ++i) held.push_back(Holding<200>(resumed).Release());
    const size_t before = RoutineFrames::Kept();
    for (auto h : held) h.destroy();
    // The shelf was empty and three times its capacity is given back, so it fills to the limit and
    // the rest are not kept. The check uses a difference because Kept() may already include frames
    // of other sizes.
    EXPECT_EQ(RoutineFrames::Kept(), before + RoutineFrames::kKeptPerSize);
}

TEST(RoutineFrames, LargeFramesGoBackToTheHeap) {
    int resumed = 0;
    // Taken before the routine exists, so the final check shows that a large frame neither uses up
    // a kept one nor leaves one behind.
    const size_t before = RoutineFrames::Kept();
    Routine big = Holding<4096>(resumed);
    Routine::Handle h = big.Release();
    h.resume();
    h.resume();
    EXPECT_EQ(resumed, 1);
    h.destroy();
    EXPECT_EQ(RoutineFrames::Kept(), before);
}

} // namespace
