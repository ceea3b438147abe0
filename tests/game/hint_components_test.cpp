// The small scene helpers: the pulse and the hint hand's smooth back-and-forth, the
// blinking eye, the spin, the self-hiding light and effect, and the advert on opening.
#include <cmath>

#include "game_test_support.hpp"
#include "shell/hint_components.hpp"

using namespace game_testing;
using engine::Vec3;

namespace {

// Compares each axis separately with non-fatal checks, so one failure reports every axis that is
// off. The tolerance is absolute, not relative to the size of the values.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(PingPong, TriangleWave) {
    struct Case {
        float t, length, value;
    };
    // The wave climbs to `length` and falls back, repeating every 2 * length: 0.45 with length 0.3
    // is 0.15 past the peak, so 0.15 again, and 3.5 with length 2 is 0.5 short of the full period
    // of 4. A length of 0 must give 0, not a division by zero.
    for (Case c : {Case{0, 0.3f, 0}, Case{0.15f, 0.3f, 0.15f}, Case{0.3f, 0.3f, 0.3f}, Case{0.45f, 0.3f, 0.15f},
                   Case{0.6f, 0.3f, 0}, Case{0.75f, 0.3f, 0.15f}, Case{3.5f, 2, 0.5f}, Case{1, 0, 0}})
        EXPECT_NEAR(Brimlow::PingPong(c.t, c.length), c.value, 1e-5f) << "t = " << c.t << ", length " << c.length;
}

class HintTest : public GameTest {};

TEST_F(HintTest, PulseFollowsTheWaveFromItsStartScale) {
    Brimlow::ObjectsScalePingPong* pulse = nullptr;
    // The scale is set while the object is still inactive, so the pulse finds it on activation and
    // takes it as `pointA`.
    engine::SceneObject& item = Make("Item", [&](engine::SceneObject& o) {
        o.SetLocalScale({2, 2, 1});
        pulse = o.AddComponent<Brimlow::ObjectsScalePingPong>();
    });
    double dt = 0.05;
    std::vector<float> xs;
    // 24 frames of 0.05 seconds make 1.2 seconds, two full periods of 0.6. Samples therefore land
    // on both the peak and the trough, which the largest and smallest values below rely on.
    for (int i = 0; i < 24; ++i) {
        Run(1, dt);
        // The expected scale comes from the world's clock, so the wave has to follow that shared
        // time and not a timer of its own.
        float t = world.Time().Time();
        Vec3 expected = engine::Lerp(Vec3{2, 2, 1}, Vec3{2.5f, 2.5f, 1}, Brimlow::PingPong(t, 0.3f));
        ExpectNear(item.LocalScale(), expected);
        xs.push_back(item.LocalScale().x);
    }
    EXPECT_EQ(pulse->pointA, (Vec3{2, 2, 1}));
    EXPECT_EQ(pulse->pointB, (Vec3{2.5f, 2.5f, 1}));
    // With the default length the factor peaks at 0.3: a swell of 0.15, not the full 0.5.
    float top = *std::max_element(xs.begin(), xs.end());
    EXPECT_NEAR(top, 2.15f, 1e-4f);
    EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), 2.0f, 1e-4f);
}

TEST_F(HintTest, ALongPulseRestsAtItsFullSize) {
    engine::SceneObject& item = Make(
        "Item", [&](engine::SceneObject& o) { o.AddComponent<Brimlow::ObjectsScalePingPong>()->pingPongTime = 2; });
    RunFor(1.5); // the wave is at 1.5, above 1
    // The interpolation factor is held at 1, giving 1 + 0.5 = 1.5; a factor of 1.5 left as it is
    // would give 1.75.
    ExpectNear(item.LocalScale(), {1.5f, 1.5f, 1});
    Brimlow::ObjectsScalePingPong* pulse = item.GetComponent<Brimlow::ObjectsScalePingPong>();
    pulse->SetEnabled(false);
    Vec3 held = item.LocalScale();
    RunFor(1);
    EXPECT_EQ(item.LocalScale(), held); // a disabled pulse leaves the scale as it was
}

TEST_F(HintTest, HandMovesSmoothlyBetweenItsTwoPoints) {
    engine::SceneObject& hand = Make("Hand", [&](engine::SceneObject& o) {
        o.SetPosition({1, -2, 0});
        o.AddComponent<Brimlow::HandBackAndForth>();
    });
    float lastY = hand.Position().y;
    float biggestStep = 0;
    for (int i = 0; i < 72; ++i) {
        Run(1);
        float t = world.Time().Time();
        float f = Brimlow::PingPong(t, 0.3f);
        // Both axes share one factor, so the path is a straight line. At the peak of 0.3 the hand
        // is at (1.03, -1.85).
        ExpectNear(hand.Position(), {1 + 0.1f * f, -2 + 0.5f * f, 0});
        biggestStep = std::max(biggestStep, std::fabs(hand.Position().y - lastY));
        lastY = hand.Position().y;
    }
    // No jumps: each frame moves it at most the wave's own speed times the frame.
    EXPECT_LE(biggestStep, 0.5f / 60 + 1e-4f);
    // A hand that stood still would also satisfy the upper limit, so some movement is required
    // too.
    EXPECT_GT(biggestStep, 0.0f);
}

TEST_F(HintTest, EyeBlinksOncePerOnePointTwoSecondsAndStopsWhereItIs) {
    engine::Image* image = nullptr;
    Brimlow::PingPongEye* eye = nullptr;
    Make("Eye", [&](engine::SceneObject& o) {
        image = o.AddComponent<engine::Image>();
        eye = o.AddComponent<Brimlow::PingPongEye>();
    });
    // With frames of a tenth of a second, each character of the trace stands for 0.1 seconds, and
    // 24 of them cover two cycles.
    double dt = 0.1;
    std::string trace;
    for (int i = 0; i < 24; ++i) {
        Run(1, dt);
        trace += image->Enabled() ? '+' : '-';
    }
    // Hidden at once for 1 second, shown for 0.2, and again.
    EXPECT_EQ(trace, "----------++----------++");
    // Set while shown: it stays shown.
    RunFor(1.05, dt);
    // The run ends on its 11th frame, the first shown one of the third cycle. Stopping the test
    // here if the image is hidden keeps the next check meaningful.
    ASSERT_TRUE(image->Enabled());
    eye->isDone = true;
    // An eye that went on blinking would be hidden again 3 seconds from here, so the final check
    // does tell the two apart.
    RunFor(3, dt);
    EXPECT_TRUE(image->Enabled());
}

TEST_F(HintTest, EyeStoppedWhileHiddenStaysHidden) {
    engine::Image* image = nullptr;
    Brimlow::PingPongEye* eye = nullptr;
    Make("Eye", [&](engine::SceneObject& o) {
        image = o.AddComponent<engine::Image>();
        eye = o.AddComponent<Brimlow::PingPongEye>();
    });
    RunFor(0.5);
    ASSERT_FALSE(image->Enabled());
    eye->isDone = true;
    // This ends at 3.5 seconds, 1.1 into the third cycle, where an eye still blinking would be
    // shown.
    RunFor(3);
    EXPECT_FALSE(image->Enabled());
}

TEST_F(HintTest, RotatorTurnsAboutItsOwnAxisAndStopsWhenDisabled) {
    Brimlow::Rotator* rotator = nullptr;
    engine::SceneObject& part =
        Make("Part", [&](engine::SceneObject& o) { rotator = o.AddComponent<Brimlow::Rotator>(); });
    Run(1, 0.1); // first frame: 29 degrees
    EXPECT_NEAR(part.LocalEulerAngles().y, 29.0f, 1e-2f);
    rotator->SetEnabled(false);
    engine::Quat held = part.LocalRotation();
    Run(5, 0.1);
    EXPECT_EQ(part.LocalRotation(), held);
    rotator->SetEnabled(true);
    Run(1, 0.1);
    // Twice 29: the five disabled frames add nothing, and no lost time is made up.
    EXPECT_NEAR(part.LocalEulerAngles().y, 58.0f, 1e-2f); // resumes from where it stopped
}

TEST_F(HintTest, LightSwitchesItselfOffHalfASecondAfterItIsOn) {
    engine::SpriteRenderer* light = nullptr;
    Make("Light", [&](engine::SceneObject& o) {
        light = o.AddComponent<engine::SpriteRenderer>();
        o.AddComponent<Brimlow::HideLight>();
    });
    // Checks at 0.45 and 0.55 seconds bracket the half second without depending on the exact
    // frame.
    RunFor(0.45);
    EXPECT_TRUE(light->Enabled());
    RunFor(0.1);
    EXPECT_FALSE(light->Enabled());
    RunFor(1); // calls still pending fire all the same
    // Only the renderer is switched on again, not the helper, and it still goes dark, so hiding is
    // not a one-time event.
    light->SetEnabled(true);
    RunFor(0.55);
    EXPECT_FALSE(light->Enabled());
}

TEST_F(HintTest, EffectObjectDeactivatesAfterOnePointFiveSeconds) {
    engine::SceneObject& effect =
        Make("Sparkle", [&](engine::SceneObject& o) { o.AddComponent<Brimlow::HideParticles>(); });
    RunFor(1.45);
    EXPECT_TRUE(effect.ActiveSelf());
    RunFor(0.1);
    // Here the whole object goes inactive, whereas the light only loses its renderer.
    EXPECT_FALSE(effect.ActiveSelf());
}

TEST_F(HintTest, SceneOpeningWithAnAdvertShowsItAfterAMoment) {
    world.LoadSceneNow("AdOnOpen");
    RunFor(0.25);
    EXPECT_TRUE(AdCalls().empty());
    RunFor(0.1);
    // Comparing the whole list also proves that the advert was requested just once.
    EXPECT_EQ(AdCalls(), std::vector<std::string>{"ShowInterstitial"});
}

TEST_F(HintTest, SceneLeftWithinTheMomentShowsNoAdvert) {
    world.LoadSceneNow("AdOnOpen");
    RunFor(0.2);
    // Leaving at 0.2 seconds comes before the request, which the test above places between 0.25
    // and 0.35. The further second would reveal one that outlived its scene.
    world.LoadScene("Empty");
    RunFor(1);
    EXPECT_TRUE(AdCalls().empty());
}

} // namespace
