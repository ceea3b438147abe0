// Level 3, the mixer: the taps on the two tap handles and the mixer, the flour drag, the
// fade-ins and the level's completion, on a small copy of the level's scene.
#include <cmath>

#include "engine/animation.hpp"
#include "engine/particles.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game_test_support.hpp"
#include "levels/scene_3/drag_handler.hpp"
#include "levels/scene_3/fade_in.hpp"
#include "levels/scene_3/game_manager.hpp"
#include "levels/scene_3/raycast_hit_script.hpp"
#include "shell/hint_components.hpp"

using namespace game_testing;
using engine::Vec3;

namespace {

// GoogleTest builds a new fixture for each test, so the constructor loads the scene again every
// time and no test sees another's taps. One frame runs before the lookups. The pointers are
// borrowed from scene objects and last only as long as those objects do.
class Level3Test : public GameTest {
protected:
    Level3Test() {
        world.Log().SetEcho(false);
        world.LoadSceneFile(FixturesDir() / "game" / "level3" / "scenes" / "Mixer.json", "Mixer");
        Run(1);
        camera = world.MainCamera();
        pointerView = camera;
        taps = Component<Brimlow::RaycastHitScript>("Taps");
        flour = Component<Brimlow::Scene_3::DragHandler>("flour bag 3 (5)");
    }

    // Callers use the result without a null check, so a path passed here must name an object that
    // carries the component.
    template <typename T>
    T* Component(const std::string& path) {
        return Obj(path).GetComponent<T>();
    }
    bool Active(const std::string& path) { return Obj(path).ActiveSelf(); }
    float Alpha(const std::string& path) { return Component<engine::SpriteRenderer>(path)->color.a; }
    // Folds the angle into 0 to 360, so a turn stored as -270 reads 90 and one stored as 360 reads
    // 0. This holds for angles from -360 upwards.
    float TurnZ(const std::string& path) {
        float z = Obj(path).EulerAngles().z;
        return std::fmod(z + 360.0f, 360.0f);
    }

    using GameTest::Tap;
    // Aims at the object's own position. The using line above keeps the inherited overloads
    // visible, since a member of the same name would otherwise hide them and this call would not
    // find the one taking a point.
    void Tap(const std::string& path) { Tap(Obj(path).Position()); }
    // Counts raises of the mixer's hook from now on.
    std::vector<int>& WatchHook() {
        // The returned reference is to the fixture's own vector, so it fills while the test runs.
        // Call this once per test: a second call would subscribe again and record each raise
        // twice.
        taps->OnCompleteCurrentAction.Subscribe([this](int32_t v) { raised.push_back(v); });
        return raised;
    }

    engine::Camera* camera = nullptr;
    Brimlow::RaycastHitScript* taps = nullptr;
    Brimlow::Scene_3::DragHandler* flour = nullptr;
    std::vector<int> raised;
};

// Compares axis by axis, so a failure says which coordinate is off.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---------------------------------------------------------------- the taps

TEST_F(Level3Test, OilTapPoursTurnsForTwoSecondsAndOpensTheWaterTap) {
    // Checked first, because finding the collider enabled after the tap proves something only if
    // it was disabled before.
    ASSERT_FALSE(Component<engine::BoxCollider>("WaterNut")->Enabled());
    Tap("OilNut");
    EXPECT_FALSE(Active("OilNut/OilHand"));
    EXPECT_TRUE(Active("WaterNut/WaterHand"));
    EXPECT_TRUE(Component<engine::BoxCollider>("WaterNut")->Enabled());
    EXPECT_TRUE(Component<engine::ParticleSystem>("OilPour")->IsPlaying());
    EXPECT_FALSE(Component<engine::ParticleSystem>("WaterPour")->IsPlaying());
    EXPECT_NEAR(TurnZ("OilNut"), 90, 1e-3);
    EXPECT_EQ(EffectIndices(), (std::vector<int>{17}));
    // The water tap is not opened by the oil tap's pour: its drag stays shut.
    EXPECT_FALSE(flour->Enabled());

    // 1.9 s and then 2.1 s in total bracket the turn back at two seconds, leaving a tenth on
    // either side for whole frames.
    RunFor(1.9);
    EXPECT_NEAR(TurnZ("OilNut"), 90, 1e-3);
    RunFor(0.2);
    EXPECT_NEAR(TurnZ("OilNut"), 0, 1e-3);
}

TEST_F(Level3Test, OilFadesInOverFiveSeconds) {
    Tap("OilNut");
    float before = Alpha("bowl/Oil");
    // Already above zero, so the fade takes its first step with the tap. Below 0.05 means less
    // than a quarter of a second of the five has passed.
    EXPECT_GT(before, 0);
    EXPECT_LT(before, 0.05f);
    RunFor(2.5);
    EXPECT_NEAR(Alpha("bowl/Oil"), 0.5f, 0.03f);
    // 5.1 s in total, just past the end. Exactly 1 shows that the last step does not overshoot.
    RunFor(2.6);
    EXPECT_FLOAT_EQ(Alpha("bowl/Oil"), 1);
    EXPECT_FLOAT_EQ(Alpha("bowl/Water"), 0);
}

TEST_F(Level3Test, TappingTheOilTapTwiceTurnsItTwiceAndBackTwiceAndRestartsTheFade) {
    Tap("OilNut");
    RunFor(1.0);
    // About 0.2 by now, one second out of five, which leaves room to see the restart drop below
    // it.
    float first = Alpha("bowl/Oil");
    Tap("OilNut");
    // The turns add up, 90 + 90 = 180, and each tap brings its own turn back of 90 two seconds
    // later. The angle therefore goes 180, 90, 0 instead of returning to rest in one step.
    EXPECT_NEAR(TurnZ("OilNut"), 180, 1e-3);
    EXPECT_LT(Alpha("bowl/Oil"), first); // the newer fade writes last: it starts over
    RunFor(1.0);                         // 2 s after the first tap
    EXPECT_NEAR(TurnZ("OilNut"), 90, 1e-3);
    RunFor(1.0); // 2 s after the second
    EXPECT_NEAR(TurnZ("OilNut"), 0, 1e-3);
    EXPECT_EQ(EffectIndices().size(), 2u); // each tap asks for the sound again
}

TEST_F(Level3Test, WaterTapPoursAndLetsTheFlourBeDragged) {
    // The oil tap has to come first, because it enables the collider that the water tap needs to
    // be hit.
    Tap("OilNut");
    Tap("WaterNut");
    EXPECT_FALSE(Active("WaterNut/WaterHand"));
    EXPECT_TRUE(Active("flour bag 3 (5)/FlourHand"));
    EXPECT_TRUE(Component<engine::PolygonCollider>("flour bag 3 (5)")->Enabled());
    EXPECT_TRUE(flour->Enabled());
    EXPECT_TRUE(Component<engine::ParticleSystem>("WaterPour")->IsPlaying());
    EXPECT_NEAR(TurnZ("WaterNut"), 90, 1e-3);
    EXPECT_EQ(EffectIndices(), (std::vector<int>{17, 17}));
    // Long enough for both delayed effects: the turn back at two seconds and the end of the
    // five-second fade.
    RunFor(5.1);
    EXPECT_FLOAT_EQ(Alpha("bowl/Water"), 1);
    EXPECT_NEAR(TurnZ("WaterNut"), 0, 1e-3);
}

TEST_F(Level3Test, TheWaterTapIsShutUntilTheOilTapOpensIt) {
    // Its collider is still disabled, so the press finds nothing: no turn, no sound, and the flour
    // stays shut.
    Tap("WaterNut");
    EXPECT_FLOAT_EQ(TurnZ("WaterNut"), 0);
    EXPECT_FALSE(flour->Enabled());
    EXPECT_TRUE(Effects().empty());
}

struct MissCase {
    const char* name;
    Vec3 at;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the same namespace
// as the struct. Without it a failure would print the parameter as raw bytes.
void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

// Adds only the parameter interface, because the scene fixture already brings in the test base
// class. TestWithParam would bring in a second one.
class Level3MissTest : public Level3Test, public ::testing::WithParamInterface<MissCase> {};

// Presses on nothing, on the bowl, on the flour before it may move, on the mixer before it
// is opened: nothing changes.
TEST_P(Level3MissTest, APressOnAnythingElseChangesNothing) {
    Tap(GetParam().at);
    // Outlasts the two-second turn back and the dough's delay of about 1.5 s, so a delayed effect
    // of a wrongly accepted press would show as well.
    RunFor(2.5);
    EXPECT_TRUE(Active("OilNut/OilHand"));
    EXPECT_FALSE(Active("WaterNut/WaterHand"));
    EXPECT_FLOAT_EQ(Alpha("bowl/Oil"), 0);
    EXPECT_FALSE(Component<engine::AnimationController>("Kitchen")->GetBool("isMixing"));
    EXPECT_FALSE(Active("bowl/Dough"));
    EXPECT_TRUE(Effects().empty());
}

INSTANTIATE_TEST_SUITE_P(Places, Level3MissTest,
                         ::testing::Values(MissCase{"Nothing", {6, 4, 0}}, MissCase{"Bowl", {0, -2, 0}},
                                           MissCase{"ShutFlour", {-6, -2, 0}}, MissCase{"ShutMixer", {4, 0, 0}}),
                         CaseName());

TEST_F(Level3Test, APressOnTheInterfaceDoesNotReachTheTapsBehindIt) {
    Make("Interface", [](engine::SceneObject& o) { o.AddComponent<engine::InterfaceRoot>(); });
    Make(
        "Panel",
        [](engine::SceneObject& o) {
            auto* rect = o.AddComponent<engine::UiRect>();
            // Anchors at 0 and 1 with no extra size stretch the panel over its whole parent, so it
            // covers the tap handle wherever that appears on screen.
            rect->SetAnchorMin({0, 0});
            rect->SetAnchorMax({1, 1});
            rect->SetSizeDelta({0, 0});
            o.AddComponent<engine::Image>();
        },
        world.Find("Interface"));
    // Done before the tap, so the panel has its stretched size when the press is tested against
    // it.
    world.LayoutInterface();
    Tap("OilNut");
    EXPECT_FLOAT_EQ(TurnZ("OilNut"), 0);
    EXPECT_TRUE(Effects().empty());

    world.Find("Interface")->SetActive(false); // panel gone: the tap goes through again
    Tap("OilNut");
    EXPECT_NEAR(TurnZ("OilNut"), 90, 1e-3);
}

// ---------------------------------------------------------------- the flour

TEST_F(Level3Test, FlourDraggedIntoTheBowlDustsAndFadesIn) {
    Tap("OilNut");
    Tap("WaterNut");
    // Drops the sounds of the two taps, so the check below sees only what the drag asks for.
    world.Journal().Clear();
    Drag({-6, -2, 0}, {0, -2, 0});
    EXPECT_EQ(EffectIndices(), (std::vector<int>{7}));
    EXPECT_TRUE(Component<engine::ParticleSystem>("flour bag 3 (5)/Dust")->IsPlaying());
    float partway = Alpha("bowl/Flour");
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, 1);
    RunFor(2.1);
    EXPECT_FLOAT_EQ(Alpha("bowl/Flour"), 1);
}

TEST_F(Level3Test, FlourPressLogsAndHidesItsHandReleaseOpensTheMixerAndGlidesBack) {
    Tap("OilNut");
    Tap("WaterNut");
    Vec3 start = Obj("flour bag 3 (5)").Position();
    // The flags, as used in this test, are pressed, held and released. The press is at the bag's
    // own position, so there is no offset between the pointer and the bag in the position check
    // below.
    Pointer(start, true, true, false);
    EXPECT_EQ(world.Log().Lines(), (std::vector<std::string>{"i am in"}));
    EXPECT_FALSE(Active("flour bag 3 (5)/FlourHand"));
    EXPECT_FALSE(Active("Kitchen/Mixer/Arm/MixerBottom/MixerHand"));
    Pointer({-3, 0, 0}, false, true, false);
    ExpectNear(Obj("flour bag 3 (5)").Position(), {-3, 0, 0});
    // Let go far from the bowl: the mixer opens all the same.
    Pointer({-3, 0, 0}, false, false, true);
    EXPECT_TRUE(Active("Kitchen/Mixer/Arm/MixerBottom/MixerHand"));
    EXPECT_TRUE(Component<engine::CapsuleCollider>("Kitchen/Mixer/Arm/MixerBottom")->Enabled());
    EXPECT_FLOAT_EQ(Alpha("bowl/Flour"), 0);
    EXPECT_EQ(EffectIndices(), (std::vector<int>{17, 17})); // the two taps only: no bowl sound
    RunFor(1.1);
    ExpectNear(Obj("flour bag 3 (5)").Position(), start);
}

TEST_F(Level3Test, AFlourOfAnotherNameNeitherLogsNorHidesItsHand) {
    // The name is part of the path, so every lookup from here on has to use the new one.
    Obj("flour bag 3 (5)").SetName("flour bag 2");
    Obj("flour bag 2/FlourHand").SetActive(true);
    // Opens the flour by hand in place of the two taps. The hand above is shown for the same
    // reason, since a hidden one could not prove that the press leaves it alone.
    flour->SetEnabled(true);
    Component<engine::PolygonCollider>("flour bag 2")->SetEnabled(true);
    Run(1);
    Pointer({-6, -2, 0}, true, true, false);
    EXPECT_TRUE(world.Log().Lines().empty());
    EXPECT_TRUE(Active("flour bag 2/FlourHand"));
    Pointer({-6, -2, 0}, false, false, true);
    EXPECT_FALSE(Active("flour bag 2/FlourHand")); // child 0 goes at release whatever the name
}

// ---------------------------------------------------------------- the mixer

TEST_F(Level3Test, MixerTapMixesShowsTheDoughAndReportsFiveAndAHalfSecondsLater) {
    // Subscribed before the mixer is tapped, so no raise can be missed.
    std::vector<int>& hook = WatchHook();
    Tap("OilNut");
    Tap("WaterNut");
    Drag({-6, -2, 0}, {0, -2, 0});
    world.Journal().Clear();
    Tap("Kitchen/Mixer/Arm/MixerBottom");
    EXPECT_FALSE(Active("Kitchen/Mixer/Arm/MixerBottom/MixerHand"));
    EXPECT_TRUE(Component<engine::AnimationController>("Kitchen")->GetBool("isMixing"));
    EXPECT_TRUE(Component<Brimlow::Rotator>("Kitchen/Mixer/Arm/MixerBottom")->Enabled());
    EXPECT_EQ(EffectIndices(), (std::vector<int>{17}));
    // Two frames are enough to see the spin begin. The check takes the absolute value, as the
    // direction does not matter here.
    Run(2);
    EXPECT_GT(std::fabs(Obj("Kitchen/Mixer/Arm/MixerBottom").LocalEulerAngles().y), 0.5f); // spinning

    // Still short of 1.5 s after the tap, even with the few frames already run. The next tenth of
    // a second crosses it.
    RunFor(1.4);
    EXPECT_FALSE(Active("bowl/Dough"));
    RunFor(0.1);
    EXPECT_TRUE(Active("bowl/Dough"));
    EXPECT_TRUE(Active("bowl/Puff"));
    EXPECT_TRUE(Component<engine::AnimationController>("bowl/Dough")->Enabled());
    // 1.4 + 0.1 + 3.9 = 5.4 s plus a few frames, so the report is not due yet. The last tenth
    // takes it past 5.5 s.
    RunFor(3.9);
    EXPECT_TRUE(hook.empty());
    RunFor(0.1);
    EXPECT_EQ(hook, (std::vector<int>{4}));
}

TEST_F(Level3Test, EveryTapOnTheMixerReportsAgain) {
    std::vector<int>& hook = WatchHook();
    // Opens the mixer directly, which skips the taps and the flour. The report does not depend on
    // them.
    Component<engine::CapsuleCollider>("Kitchen/Mixer/Arm/MixerBottom")->SetEnabled(true);
    Run(1);
    Tap("Kitchen/Mixer/Arm/MixerBottom");
    RunFor(1.0);
    Tap("Kitchen/Mixer/Arm/MixerBottom");
    // 5.6 s after the first tap but only 4.6 s after the second, so one report is in. One more
    // second brings the other, which shows that a second tap neither cancels nor delays the first.
    RunFor(4.6);
    EXPECT_EQ(hook.size(), 1u);
    RunFor(1.0);
    EXPECT_EQ(hook, (std::vector<int>{4, 4}));
}

TEST_F(Level3Test, MixingCompletesTheLevelAndOpensLevelFour) {
    Component<engine::CapsuleCollider>("Kitchen/Mixer/Arm/MixerBottom")->SetEnabled(true);
    Run(1);
    Tap("Kitchen/Mixer/Arm/MixerBottom");
    RunFor(5.6);
    // The second argument is the fallback for a missing key, so 4 can only come from a stored
    // value.
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 4);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_EQ(Component<engine::Text>("Coins")->text, std::to_string(coins));
    EXPECT_TRUE(Component<engine::ParticleSystem>("Confetti")->IsPlaying());
    EXPECT_FALSE(Active("Panel"));
    RunFor(1.5);
    EXPECT_TRUE(Active("Panel"));
    EXPECT_EQ(EffectIndices(), (std::vector<int>{17, 18}));
}

TEST_F(Level3Test, CompletingAgainAfterLaterLevelsKeepsTheirLockOpenAndPaysAgain) {
    world.Settings().SetInt("Level", 7);
    world.Settings().SetInt("Coins", 30);
    auto* manager = Component<Brimlow::Scene_3::GameManager>("GameManager");
    // Calls the manager directly with the value the mixer's hook reports. The stored 7 is higher
    // and stays, while the coins grow from 30 by at least 100.
    manager->OnCompleteCurrentLevel(4);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 7);
    EXPECT_GE(world.Settings().GetInt("Coins", 0), 130);
}

// Authored lists shorter than the level expects, and a mixer without its controller three
// levels up: every step does what it can instead of reading past the lists.
TEST_F(Level3Test, ShortListsAndAMissingControllerAreSkipped) {
    std::vector<int>& hook = WatchHook();
    taps->handsList.resize(1);
    taps->mixingObj.clear();
    // Becomes a root object: its path shrinks to its bare name, and no ancestor is left to carry
    // the animation controller.
    Obj("Kitchen/Mixer/Arm/MixerBottom").SetParent(nullptr);
    Component<engine::CapsuleCollider>("MixerBottom")->SetEnabled(true);
    Run(1);
    Tap("OilNut");
    EXPECT_FALSE(Active("WaterNut/WaterHand"));
    EXPECT_NEAR(TurnZ("OilNut"), 90, 1e-3);
    Tap("MixerBottom");
    EXPECT_TRUE(Component<Brimlow::Rotator>("MixerBottom")->Enabled());
    RunFor(5.6);
    EXPECT_EQ(hook, (std::vector<int>{4}));
    EXPECT_TRUE(world.Log().Warnings().empty());
}

// ---------------------------------------------------------------- the fade-in

struct FadeCase {
    const char* name;
    float t, frameTime, time, expected;
};
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

// Needs no scene, since the step is a plain function of its three numbers.
class FadeStepTest : public ::testing::TestWithParam<FadeCase> {};

// The step is t + frameTime / time, for example 0.5 + 0.25 / 2 = 0.625. A time of zero or less
// gives 1 straight away, which also keeps 0 / 0 from turning into NaN.
TEST_P(FadeStepTest, StepGrowsByFrameTimeOverTheFadeTime) {
    const FadeCase& c = GetParam();
    EXPECT_FLOAT_EQ(Brimlow::Scene_3::FadeStep(c.t, c.frameTime, c.time), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FadeStepTest,
    ::testing::Values(FadeCase{"FirstFrame", 0, 0.5f, 5, 0.1f}, FadeCase{"Halfway", 0.5f, 0.25f, 2, 0.625f},
                      FadeCase{"PausedGame", 0.3f, 0, 5, 0.3f}, FadeCase{"NoLength", 0, 0.016f, 0, 1},
                      FadeCase{"NoLengthPaused", 0, 0, 0, 1}, FadeCase{"NegativeLength", 0.2f, 0.016f, -1, 1}),
    CaseName());

TEST_F(Level3Test, AFadeOnAnOpaqueSpriteStartsAgainFromTransparent) {
    auto* sprite = Component<engine::SpriteRenderer>("bowl/Water");
    // Opaque and tinted, so the checks show that the fade overwrites the colour as well as the
    // alpha.
    sprite->color = {0.2f, 0.4f, 0.6f, 1};
    // The first step runs inside StartRoutine: the colour has already changed below, before any
    // frame has passed.
    taps->StartRoutine(taps->FillerSprite(1, Ref(sprite)));
    EXPECT_FLOAT_EQ(sprite->color.r, 1); // white from the first step on
    EXPECT_LT(sprite->color.a, 0.05f);
    RunFor(0.5);
    EXPECT_NEAR(sprite->color.a, 0.5f, 0.03f);
    RunFor(0.6);
    EXPECT_FLOAT_EQ(sprite->color.a, 1);
}

TEST_F(Level3Test, AFadeOfNoLengthIsOpaqueAtOnceEvenInAPausedGame) {
    // The scale is set before the frame runs, so that the frame's time is already zero when the
    // fade starts.
    world.SetTimeScale(0);
    Run(1); // frame time now reads 0
    auto* sprite = Component<engine::SpriteRenderer>("bowl/Oil");
    taps->StartRoutine(taps->FillerSprite(0, Ref(sprite)));
    EXPECT_FLOAT_EQ(sprite->color.a, 1);
    EXPECT_FALSE(std::isnan(sprite->color.a));
}

} // namespace
