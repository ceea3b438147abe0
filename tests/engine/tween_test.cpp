// Tweens: the ease curves, arrival exactly at the given time, loops, the time scale, and
// objects that go away or go inactive while their tweens run.
#include <gtest/gtest.h>

#include "engine/tween.hpp"
#include "test_support.hpp"

using namespace engine;

namespace {

// One point on a curve: at progress t, from 0 to 1, the ease should give `expected`, which may
// itself lie outside 0 to 1.
struct EaseCase {
    EaseType type;
    float t;
    float expected;
};

class EaseCurves : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseCurves, HaveTheStandardValues) {
    const EaseCase& c = GetParam();
    if (c.t == 0 || c.t == 1)
        EXPECT_EQ(Ease(c.type, c.t), c.expected); // exact at the ends
    else
        EXPECT_NEAR(Ease(c.type, c.t), c.expected, 1e-5);
}

// The middle values follow from the usual formulas. Out-quad at 0.25 is 1 - 0.75 * 0.75 = 0.4375;
// in-out bounce at 0.25 is half of the in-bounce at 0.5, (1 - 0.765625) / 2 = 0.1171875.
INSTANTIATE_TEST_SUITE_P(
    Table, EaseCurves,
    ::testing::Values(EaseCase{EaseType::linear, 0, 0}, EaseCase{EaseType::linear, 0.5f, 0.5f},
                      EaseCase{EaseType::linear, 1, 1}, EaseCase{EaseType::easeOutQuad, 0, 0},
                      EaseCase{EaseType::easeOutQuad, 0.25f, 0.4375f}, EaseCase{EaseType::easeOutQuad, 0.5f, 0.75f},
                      EaseCase{EaseType::easeOutQuad, 1, 1}, EaseCase{EaseType::easeInOutBack, 0, 0},
                      EaseCase{EaseType::easeInOutBack, 0.25f, -0.0996818f},
                      EaseCase{EaseType::easeInOutBack, 0.5f, 0.5f}, EaseCase{EaseType::easeInOutBack, 1, 1},
                      EaseCase{EaseType::easeInOutBounce, 0, 0}, EaseCase{EaseType::easeInOutBounce, 0.25f, 0.1171875f},
                      EaseCase{EaseType::easeInOutBounce, 0.5f, 0.5f}, EaseCase{EaseType::easeInOutBounce, 1, 1}));

TEST(EaseCurves, BackOvershootsBothEndsAndCurvesStayInsideOutsideTheirRange) {
    EXPECT_LT(Ease(EaseType::easeInOutBack, 0.1f), 0.0f);
    EXPECT_GT(Ease(EaseType::easeInOutBack, 0.9f), 1.0f);
    // Progress outside 0 to 1 must give exactly the end values, even for the back curve, which
    // overshoots while inside the range.
    for (EaseType e : {EaseType::linear, EaseType::easeOutQuad, EaseType::easeInOutBack, EaseType::easeInOutBounce}) {
        EXPECT_EQ(Ease(e, -0.5f), 0.0f);
        EXPECT_EQ(Ease(e, 1.5f), 1.0f);
    }
}

// Starts a move in its own per-frame step when told to.
struct Starter : Component {
    bool go = false;
    void OnFrame() override {
        if (!go) return;
        // Cleared before the move starts, so one request gives one tween; left set, it would begin
        // a new move every frame and the object would not arrive on time.
        go = false;
        Tween::MoveTo(Object(), {{"position", Vec3{1, 0, 0}}, {"time", 1.0f}, {"easeType", EaseType::linear}});
    }
};

// A registry of its own, because the shared one in test_support.hpp does not know Starter.
ComponentRegistry& Reg() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Starter>("Test::Starter");
        return reg;
    }();
    return r;
}

// GoogleTest builds a new fixture for each test, so objects, time scale and log start fresh, while
// the registry is shared.
struct Tweens : ::testing::Test {
    World world{Reg(), WorldConfig{}};
    SceneObject& Make(const char* name, Vec3 at = {}) {
        SceneObject& o = world.CreateObject(name);
        o.SetPosition(at);
        return o;
    }
    // Passes frames * dt seconds of unscaled time: ten frames at the default step make one second.
    void Run(int frames, double dt = 0.1) {
        for (int i = 0; i < frames; ++i) world.Frame(dt);
    }
};

TEST_F(Tweens, MoveToArrivesExactlyAtItsTime) {
    SceneObject& bun = Make("Bun");
    Tween::MoveTo(bun, {{"position", Vec3{3, -2, 0}}, {"time", 1.0f}, {"easeType", EaseType::linear}});
    EXPECT_TRUE(Tween::IsRunning(bun));
    Run(5);
    EXPECT_NEAR(bun.Position().x, 1.5f, 1e-4);
    EXPECT_NEAR(bun.Position().y, -1.0f, 1e-4);
    Run(4);
    EXPECT_LT(bun.Position().x, 3.0f);
    EXPECT_TRUE(Tween::IsRunning(bun));
    // Ten steps of 0.1 added up as doubles come to slightly less than 1, yet the tenth frame has
    // to land on the exact target and end the tween.
    Run(1);
    EXPECT_EQ(bun.Position(), (Vec3{3, -2, 0}));
    EXPECT_FALSE(Tween::IsRunning(bun));
}

TEST_F(Tweens, TweenStartedDuringAFrameFirstMovesInTheNext) {
    // The starter runs before the object's tween component in each frame's updates.
    SceneObject& bun = Make("Bun");
    Starter& starter = *bun.AddComponent<Starter>();
    // Gives the object its tween component ahead of time, placed after Starter, so the move begun
    // later could be advanced in its own starting frame. It lasts one frame and is over before
    // `go` is set.
    Tween::ScaleTo(bun, Vec3{2, 2, 1}, 0.1f);
    Run(1);
    starter.go = true;
    Run(1);
    EXPECT_EQ(bun.Position(), (Vec3{0, 0, 0}));
    // Nine frames after the start only 0.9 s count. Had the starting frame counted too, the move
    // would already be complete here.
    Run(9);
    EXPECT_LT(bun.Position().x, 1.0f);
    Run(1);
    EXPECT_EQ(bun.Position(), (Vec3{1, 0, 0}));
}

TEST_F(Tweens, MoveToMovesTheWorldPositionOfAChild) {
    SceneObject& tray = Make("Tray", {10, 0, 0});
    tray.SetLocalScale({2, 2, 1});
    SceneObject& bun = world.CreateObject("Bun", &tray);
    Tween::MoveTo(bun, {{"position", Vec3{4, 2, 0}}, {"time", 0.5f}});
    Run(5);
    EXPECT_NEAR(bun.Position().x, 4.0f, 1e-5);
    EXPECT_NEAR(bun.Position().y, 2.0f, 1e-5);
    // The parent sits at x 10 with scale 2, so world x 4 is local (4 - 10) / 2 = -3.
    EXPECT_NEAR(bun.LocalPosition().x, -3.0f, 1e-5);
}

TEST_F(Tweens, DelayHoldsTheStartAndDefaultsApply) {
    SceneObject& dialog = Make("Dialog");
    dialog.SetLocalScale({0, 0, 0});
    // Neither time nor ease is given, so the whole run takes 0.5 s of delay plus the default
    // second: fifteen frames.
    Tween::ScaleTo(dialog, {{"scale", Vec3{1.7f, 1.7f, 1.7f}}, {"delay", 0.5f}});
    Run(5);
    EXPECT_NEAR(dialog.LocalScale().x, 0.0f, 1e-6);
    Run(5); // 0.5 s into the default second, on the default ease (out-quad gives 0.75)
    EXPECT_NEAR(dialog.LocalScale().x, 1.7f * 0.75f, 1e-4);
    Run(5);
    EXPECT_EQ(dialog.LocalScale(), (Vec3{1.7f, 1.7f, 1.7f}));
}

TEST_F(Tweens, PingPongScaleByGoesThereAndBackForEver) {
    SceneObject& piece = Make("Piece");
    piece.SetLocalScale({2, 2, 1});
    // The factors multiply the starting scale: 2 * 0.8 = 1.6. No z is given, and z keeps its 1.
    Tween::ScaleBy(
        piece, {{"x", 0.8f}, {"y", 0.8f}, {"easeType", EaseType::easeInOutBounce}, {"looptype", LoopType::pingPong}});
    // A quarter second is exact in binary, so the turning points fall precisely on frames and can
    // be compared with EXPECT_EQ.
    const double dt = 0.25;
    Run(4, dt); // one default swing: 1 s
    EXPECT_EQ(piece.LocalScale(), (Vec3{1.6f, 1.6f, 1}));
    Run(2, dt); // halfway back
    // The curve gives 0.5 at its middle, hence 1.8, midway between 1.6 and 2.
    EXPECT_NEAR(piece.LocalScale().x, 1.8f, 1e-5);
    Run(2, dt);
    EXPECT_EQ(piece.LocalScale(), (Vec3{2, 2, 1}));
    Run(8, dt); // two more round trips
    // Still exactly 2 after three round trips: the swings must not pile up factors or rounding
    // errors.
    EXPECT_EQ(piece.LocalScale(), (Vec3{2, 2, 1}));
    EXPECT_TRUE(Tween::IsRunning(piece));
}

TEST_F(Tweens, LoopStartsEachPassAgainFromTheStart) {
    SceneObject& hand = Make("Hand");
    Tween::MoveTo(
        hand,
        {{"position", Vec3{0, 2, 0}}, {"time", 1.0f}, {"easeType", EaseType::linear}, {"looptype", LoopType::loop}});
    Run(3, 0.25);
    EXPECT_FLOAT_EQ(hand.Position().y, 1.5f);
    Run(2, 0.25); // 1.25 s: a quarter into the second pass
    // A quarter of the way from 0 to 2 again; a pass that went on from the end point would be at 2
    // or beyond.
    EXPECT_FLOAT_EQ(hand.Position().y, 0.5f);
}

TEST_F(Tweens, TimeScaleZeroFreezesAndOneResumes) {
    SceneObject& car = Make("Car");
    Tween::MoveTo(car, {{"position", Vec3{4, 0, 0}}, {"time", 1.0f}, {"easeType", EaseType::linear}});
    Run(2, 0.25);
    world.SetTimeScale(0);
    // These frames carry 2.5 s, far more than the 0.5 s the move still needs, so any leak of
    // unscaled time would show.
    Run(10, 0.25);
    EXPECT_FLOAT_EQ(car.Position().x, 2.0f);
    world.SetTimeScale(1);
    Run(2, 0.25);
    EXPECT_EQ(car.Position(), (Vec3{4, 0, 0}));
}

TEST_F(Tweens, InactiveObjectPausesItsTweens) {
    SceneObject& bun = Make("Bun");
    Tween::MoveTo(bun, {{"position", Vec3{4, 0, 0}}, {"time", 1.0f}, {"easeType", EaseType::linear}});
    Run(1, 0.25);
    bun.SetActive(false);
    Run(8, 0.25);
    EXPECT_FLOAT_EQ(bun.Position().x, 1.0f);
    bun.SetActive(true);
    // One quarter was done before the pause, and three frames supply the other three. The 2 s
    // spent inactive must not count.
    Run(3, 0.25);
    EXPECT_EQ(bun.Position(), (Vec3{4, 0, 0}));
}

TEST_F(Tweens, DestroyedObjectMidTweenLeavesNothingBehind) {
    SceneObject& gone = Make("Gone");
    SceneObject& stays = Make("Stays");
    // Taken while the object lives, because the plain reference `gone` may not be used once it is
    // destroyed; the ObjRef can still be tested and turns false.
    ObjRef goneRef = gone.Ref();
    Tween::MoveTo(gone, {{"position", Vec3{5, 5, 0}}, {"time", 1.0f}});
    Tween::MoveTo(stays, {{"position", Vec3{-5, 0, 0}}, {"time", 1.0f}});
    Run(3);
    world.Destroy(gone);
    // Takes the total to 1.3 s, past the end of both moves, so a leftover tween on the destroyed
    // object would have had time to cause trouble.
    Run(10);
    EXPECT_FALSE(goneRef);
    EXPECT_EQ(world.LiveObjectCount(), 1u);
    EXPECT_EQ(stays.Position(), (Vec3{-5, 0, 0}));
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(Tweens, NewTweenOfTheSameKindReplacesTheRunningOne) {
    SceneObject& bun = Make("Bun");
    Tween::MoveTo(bun, {{"position", Vec3{10, 0, 0}}, {"time", 1.0f}, {"easeType", EaseType::linear}});
    Tween::ScaleTo(bun, Vec3{3, 3, 1}, 1.0f);
    Run(2, 0.25);
    // Starts from where the first move stands after 0.5 s, x 5, and not from its origin or its
    // target.
    Tween::MoveTo(bun, {{"position", Vec3{0, 8, 0}}, {"time", 1.0f}, {"easeType", EaseType::linear}});
    Run(2, 0.25);
    EXPECT_FLOAT_EQ(bun.Position().x, 2.5f); // from x 5 halfway back to 0
    EXPECT_FLOAT_EQ(bun.Position().y, 4.0f);
    EXPECT_EQ(bun.LocalScale(), (Vec3{3, 3, 1})); // the scale tween was not touched
    Run(2, 0.25);
    EXPECT_EQ(bun.Position(), (Vec3{0, 8, 0}));
}

TEST_F(Tweens, StopLeavesTheObjectWhereItStands) {
    SceneObject& bun = Make("Bun");
    Tween::MoveTo(bun, {{"position", Vec3{4, 0, 0}}, {"time", 1.0f}, {"easeType", EaseType::linear}});
    Run(2, 0.25);
    Tween::Stop(bun);
    EXPECT_FALSE(Tween::IsRunning(bun));
    // A full second more, enough for the stopped move to have reached 4 if it were still running.
    Run(4, 0.25);
    EXPECT_FLOAT_EQ(bun.Position().x, 2.0f);
}

} // namespace
