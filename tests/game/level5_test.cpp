// The oven level: the four things placed wherever they touch, the next one presented at the
// spot, the glide home, the oven button's pick, the door, the baking timer and the end.
#include <cmath>
#include <string>

#include "engine/particles.hpp"
#include "engine/physics.hpp"
#include "game_test_support.hpp"
#include "levels/scene_5/click_handler.hpp"
#include "levels/scene_5/drag_handler.hpp"
#include "levels/scene_5/game_manager.hpp"

using namespace game_testing;
using Brimlow::Scene5_::ClickHandler;
using Brimlow::Scene_5::DragHandler;
using Brimlow::Scene_5::GameManager;
using engine::Vec3;

namespace {

// With eps 0 this passes for exactly equal coordinates alone, which the tests ask for where a
// glide has to end on its goal without a rounding remainder.
void ExpectAt(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class Level5Test : public GameTest {
protected:
    // The lookup comes after the first frame, and a failed ASSERT here makes the test framework
    // skip the test body, so the tests use manager without checking it again.
    void SetUp() override {
        world.Log().SetEcho(false);
        pointerAfter = PointerAfter::Keep;
        world.LoadSceneFile(FixturesDir() / "game/level5/Oven.json", "Oven");
        Run(1);
        manager = world.FindComponent<GameManager>();
        ASSERT_NE(manager, nullptr);
    }

    engine::SceneObject& Item(int k) { return Obj("Item" + std::to_string(k)); }
    engine::SceneObject& Target(int k) { return Obj("Target" + std::to_string(k)); }
    // The component is dereferenced unchecked, so k has to name a thing that carries a
    // DragHandler, here 0 to 3.
    DragHandler& Handler(int k) { return *Item(k).GetComponent<DragHandler>(); }
    // Together with Open this tells the state of a place: an empty one is open and not shown, a
    // filled one is shown and no longer open.
    bool Shown(int k) { return Target(k).GetComponent<engine::SpriteRenderer>()->Enabled(); }
    bool Open(int k) { return Target(k).GetComponent<engine::PolygonCollider>()->Enabled(); }
    engine::Text& TimerText() { return *Obj("Interface/TimerText").GetComponent<engine::Text>(); }
    engine::Image& Bar() { return *Obj("Interface/Bar").GetComponent<engine::Image>(); }
    // Degrees read back as a value from 0 up to 360, so a door turned slightly below 0 reads as
    // just under 360.
    float DoorAngle() { return Obj("OvenDoor").EulerAngles().y; }
    bool Smoking() {
        return Obj("Smoke1").GetComponent<engine::ParticleSystem>()->IsPlaying() &&
               Obj("Smoke2").GetComponent<engine::ParticleSystem>()->IsPlaying();
    }

    // Puts thing k onto place t; the contact comes with the next physics step.
    void Place(int k, int t) {
        Item(k).SetPosition(Target(t).Position());
        // A few frames are needed because moving the thing does not place it; the contact is
        // reported by a physics step.
        Run(3);
    }
    void PlaceAll() {
        for (int k = 0; k < 4; ++k) {
            Place(k, k);
            // Outlasts the glide of just over a second that brings the next thing to the spot, so
            // that thing is at rest before it is placed in turn.
            RunFor(1.2);
        }
    }
    void TapOven() { Tap(Obj("OvenBtn").Position(), /*settle=*/true); }

    // Counts the requests recorded since the journal was last cleared. Index and op must both
    // match, so an effect asked for through another op is left out.
    int Requests(int index, const std::string& op) {
        int n = 0;
        for (const auto& e : Effects()) n += e["index"] == index && e["op"] == op;
        return n;
    }

    GameManager* manager = nullptr;
};

TEST_F(Level5Test, BeforeTheFirstFrameEveryoneKnowsItsStartAndTheSpot) {
    for (int k = 0; k < 4; ++k) ExpectAt(Handler(k).startPos, Item(k).Position());
    ExpectAt(manager->startPos, Item(0).Position());
    EXPECT_EQ(manager->count, 0);
    EXPECT_FALSE(TimerText().Enabled());
    EXPECT_TRUE(Bar().Enabled());
    // The hook of each of the four reaches the manager.
    for (int k = 0; k < 4; ++k) {
        // Raised by hand without a contact; a count of exactly k + 1 after each raise shows that
        // the manager is subscribed once to each of the four hooks.
        Handler(k).OnCompleteCurrentAction.Raise();
        EXPECT_EQ(manager->count, k + 1);
    }
}

TEST_F(Level5Test, PlacingHidesTheThingShowsThePlaceAndBringsTheNextToTheSpot) {
    Vec3 spot = Item(0).Position();
    Vec3 secondStart = Item(1).Position();
    // Drops what was recorded while the scene started, so that the single entry expected below can
    // come from this placement alone.
    world.Journal().Clear();
    Place(0, 2); // any place will do
    EXPECT_FALSE(Item(0).ActiveSelf());
    EXPECT_TRUE(Handler(0).Placed());
    EXPECT_FALSE(Obj("DragHand").ActiveSelf());
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Open(2));
    // Place 0 stays empty although thing 0 was placed: the place that was touched is filled, not
    // the one with the thing's own number.
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Open(0));
    EXPECT_EQ(manager->count, 1);
    ASSERT_EQ(Effects().size(), 1u);
    EXPECT_EQ(Effects()[0]["index"], 3);
    EXPECT_EQ(Effects()[0]["op"], "PlayEffectComplete");

    // The second thing glides from its own place onto the spot, landing on it exactly after
    // just over a second.
    RunFor(0.25);
    // A quarter of a second in, the thing must be more than 0.2 away from both ends, which rules
    // out a jump to the spot as well as a glide that has not begun.
    float left = engine::Distance(Item(1).Position(), spot);
    EXPECT_GT(left, 0.2f);
    EXPECT_LT(left, engine::Distance(secondStart, spot) - 0.2f);
    RunFor(0.85);
    ExpectAt(Item(1).Position(), spot, 0);
    ExpectAt(Item(2).Position(), {-6, 1, 0}); // the others wait where they are
    // Effect 13 belongs to the glide home after the pointer lets go, so a request here would mean
    // the two kinds of glide had been mixed up.
    EXPECT_EQ(Requests(13, "PlayEffect"), 0) << "presenting the next thing is silent";
}

struct TouchCase {
    const char* name;
    const char* other; // what the thing is put onto
    bool placed;
};
// The test framework finds this overload through the argument's namespace and prints the case's
// name in its messages instead of the raw bytes of the struct.
void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class Level5TouchTest : public Level5Test, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(Level5TouchTest, AThingIsPlacedOnWhateverTriggerItTouches) {
    const TouchCase& c = GetParam();
    engine::SceneObject& other = Obj(c.other);
    // May be null, as may the colliders looked up further down; each check then applies to the
    // components the touched object really has.
    auto* picture = other.GetComponent<engine::SpriteRenderer>();
    Item(0).SetPosition(other.Position());
    Run(3);
    EXPECT_EQ(!Item(0).ActiveSelf(), c.placed) << c.other;
    EXPECT_EQ(manager->count, c.placed ? 1 : 0);
    if (picture) {
        EXPECT_EQ(picture->Enabled(), c.placed);
    }
    // Only a polygon outline is switched off; colliders of other shapes stay on.
    if (auto* outline = other.GetComponent<engine::PolygonCollider>()) {
        EXPECT_EQ(outline->Enabled(), !c.placed);
    }
    if (auto* box = other.GetComponent<engine::BoxCollider>()) {
        EXPECT_TRUE(box->Enabled());
    }
    if (auto* round = other.GetComponent<engine::CircleCollider>()) {
        EXPECT_TRUE(round->Enabled());
    }
}

// A solid collider (the scene's button and knobs) is only bumped: contacts with it are not
// trigger contacts.
INSTANTIATE_TEST_SUITE_P(Others, Level5TouchTest,
                         ::testing::Values(TouchCase{"APlace", "Target3", true},
                                           TouchCase{"ATriggerThatIsNoPlace", "Ledge", true},
                                           TouchCase{"ASolidCollider", "OvenKnob", false}),
                         CaseName());

TEST_F(Level5Test, AThingTouchingAPlaceWhileGlidingHomeIsPlacedAtOnce) {
    Vec3 start = Item(0).Position();
    // The three flags are pressed in this frame, held, and released in this frame, so these calls
    // make up one drag of three frames.
    Pointer(start, true, true, false);
    Pointer({-1, -3}, false, true, false);
    Pointer({-1, -3}, false, false, true); // let go short of the places: the glide home starts
    ASSERT_TRUE(Item(0).ActiveSelf());
    // The place is moved into the thing's path after the release, so the contact can only come
    // from the glide and not from the drag.
    Target(0).SetPosition({-3.5f, -3, 0}); // on its way home
    RunFor(1.2);
    EXPECT_FALSE(Item(0).ActiveSelf());
    EXPECT_TRUE(Shown(0));
    EXPECT_EQ(manager->count, 1);
}

TEST_F(Level5Test, LetGoElsewhereAThingGlidesBackToWhereItStartedEvenFromTheSpot) {
    Vec3 spot = Item(0).Position();
    Vec3 secondStart = Item(1).Position();
    Place(0, 0);
    RunFor(1.2);
    ExpectAt(Item(1).Position(), spot, 0);

    // The first placement and the presenting of thing 1 are dropped from the record, so the effect
    // 13 counted below comes from letting go.
    world.Journal().Clear();
    Pointer(spot, true, true, false);
    Pointer({-2, 0}, false, true, false);
    ExpectAt(Item(1).Position(), {-2, 0, 0}, 1e-3f);
    Pointer({-2, 0}, false, false, true);
    EXPECT_EQ(Requests(13, "PlayEffect"), 1);
    RunFor(0.25);
    EXPECT_GT(engine::Distance(Item(1).Position(), secondStart), 0.2f);
    RunFor(0.85);
    // The home position was taken when the scene started and is not renewed when the manager
    // brings the thing to the spot, hence the return to secondStart.
    ExpectAt(Item(1).Position(), secondStart, 0); // its own start, not the spot
    EXPECT_TRUE(Item(1).ActiveSelf());
    EXPECT_EQ(manager->count, 1);
}

TEST_F(Level5Test, TheFourthPlacementShowsTheOvenHintAndPlaysEverySmoke) {
    for (int k = 0; k < 3; ++k) {
        Place(k, k);
        RunFor(1.2);
        EXPECT_FALSE(Obj("OvenHand").ActiveSelf()) << "after " << k + 1;
        EXPECT_FALSE(Smoking()) << "after " << k + 1;
    }
    // No glide is waited for before the checks: the hint and the smoke come with the contact of
    // the fourth placement itself.
    Place(3, 3);
    EXPECT_EQ(manager->count, 4);
    EXPECT_TRUE(Obj("OvenHand").ActiveSelf());
    EXPECT_TRUE(Smoking());
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(Item(k).ActiveSelf());
        EXPECT_TRUE(Shown(k));
    }
    RunFor(1.2);
    // Nothing more is presented: the last thing stays where it was placed.
    ExpectAt(Item(3).Position(), Target(3).Position());
    // The journal was not cleared in this test, so this covers the whole play: one request for
    // each of the four placements.
    EXPECT_EQ(Requests(3, "PlayEffectComplete"), 4);
}

TEST_F(Level5Test, AThingOverTwoPlacesInOneStepFillsOneAndCountsOnce) {
    // Both places are entered in the same step; the second contact is already queued when
    // the first one hides the thing.
    Target(1).SetPosition({0.4f, -3, 0});
    // The places now lie 0.8 apart with the thing put midway between them, so it overlaps both at
    // once.
    Target(0).SetPosition({-0.4f, -3, 0});
    Item(0).SetPosition({0, -3, 0});
    Run(3);
    EXPECT_FALSE(Item(0).ActiveSelf());
    EXPECT_EQ(manager->count, 1);
    // Which of the two is filled depends on the order in which the contacts are delivered, so the
    // test asks just that the two places differ.
    EXPECT_NE(Shown(0), Shown(1));
    EXPECT_NE(Open(0), Open(1));
    EXPECT_EQ(Requests(3, "PlayEffectComplete"), 1);
}

TEST_F(Level5Test, TwoThingsReachingOnePlaceInOneStepFillItOnce) {
    // The things sit 0.3 to either side of the place, so both reach it in the same physics step.
    Item(0).SetPosition(Target(0).Position() + Vec3{-0.3f, 0, 0});
    Item(1).SetPosition(Target(0).Position() + Vec3{0.3f, 0, 0});
    Run(3);
    EXPECT_EQ(manager->count, 1);
    EXPECT_NE(Item(0).ActiveSelf(), Item(1).ActiveSelf()) << "one is placed, the other stays in play";
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Open(0));
    // The extra half second would bring out a late second placement; the place's outline is off by
    // now, so it gives no further contact.
    RunFor(0.5);
    EXPECT_EQ(manager->count, 1) << "the place is full";
}

struct PressCase {
    const char* name;
    const char* at; // an object to press on, or empty space
    bool starts;
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class Level5PressTest : public Level5Test, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Level5PressTest, OnlyTheObjectNamedOvenBtnStartsTheOven) {
    const PressCase& c = GetParam();
    // The hint normally appears with the fourth placement. It is switched on here so that a press
    // that counts can be seen to hide it.
    Obj("OvenHand").SetActive(true);
    // An empty string has the terminating zero as its first character, which selects a point where
    // the scene has nothing to press.
    Vec3 at = c.at[0] ? Obj(c.at).Position() : Vec3{0, 4.5f, 0};
    Tap(at, /*settle=*/true);
    // Ten frames at 40 degrees a second turn the door by about 6.7 degrees, from 171 to roughly
    // 164, which is below the 170 tested next; an untouched door stays at 171.
    Run(10);
    EXPECT_EQ(DoorAngle() < 170.0f, c.starts) << "door at " << DoorAngle();
    EXPECT_EQ(Obj("OvenHand").ActiveSelf(), !c.starts);
    // The accepted press switches the button's own collider off, and that is what keeps a later
    // press from reaching it.
    EXPECT_EQ(Obj("OvenBtn").GetComponent<engine::CircleCollider>()->Enabled(), !c.starts);
}

INSTANTIATE_TEST_SUITE_P(Presses, Level5PressTest,
                         ::testing::Values(PressCase{"TheOvenButton", "OvenBtn", true},
                                           PressCase{"ARoundColliderOfAnotherName", "OvenKnob", false},
                                           PressCase{"AThing", "Item2", false}, PressCase{"EmptySpace", "", false}),
                         CaseName());

TEST_F(Level5Test, TheButtonWorksOnceAndAHeldPointerDoesNotPressAgain) {
    TapOven();
    RunFor(1.0);
    // After a second the door stands near 171 - 40 = 131 degrees, so a door started afresh would
    // show up as a larger angle than this one.
    float before = DoorAngle();
    // The hint serves as a probe: a press that got through would hide it again.
    Obj("OvenHand").SetActive(true);
    TapOven();
    EXPECT_TRUE(Obj("OvenHand").ActiveSelf()) << "a second press reaches nothing";
    EXPECT_LT(DoorAngle(), before) << "the door goes on turning, it does not start again";
    // Held down over the button, the pointer presses in its first frame only.
    Obj("OvenBtn").GetComponent<engine::CircleCollider>()->SetEnabled(true);
    // The collider has been switched on again, so the missing "pressed in this frame" flag is the
    // one thing left that keeps the button from reacting.
    Pointer(Obj("OvenBtn").Position(), false, true, false);
    Run(2);
    EXPECT_TRUE(Obj("OvenHand").ActiveSelf());
    EXPECT_TRUE(Obj("OvenBtn").GetComponent<engine::CircleCollider>()->Enabled());
}

TEST_F(Level5Test, TheDoorTurnsFrom171To0AtFortyDegreesASecondThenTheTimerShows) {
    TapOven();
    std::vector<float> angles;
    bool shownEarly = false;
    double start = world.Time().unscaledTime;
    // The whole turn takes 171 / 40 = 4.275 seconds. The loop ends shortly before that, and the
    // 0.15 seconds after it carry the door past its end.
    while (world.Time().unscaledTime - start < 4.2) {
        angles.push_back(Obj("OvenDoor").LocalRotation().w); // cos(a/2): grows as the door shuts
        shownEarly |= TimerText().Enabled();
        Run(1);
    }
    EXPECT_FALSE(shownEarly);
    // A strictly growing w shows that the door moves in each frame and does not turn back, with
    // none of the jump from 0 to 360 that the angles would have.
    for (size_t i = 1; i < angles.size(); ++i) ASSERT_GT(angles[i], angles[i - 1]) << "frame " << i;
    RunFor(0.15);
    EXPECT_TRUE(TimerText().Enabled());
    // Its last pose is a fraction of a degree below 0 (less than one frame's turn).
    Vec3 e = Obj("OvenDoor").EulerAngles();
    // One frame turns the door by 40 / 60, about 0.67 degrees, which bounds how far it can
    // overshoot; the last term allows for rounding.
    EXPECT_GT(e.y, 360.0f - 40.0f / 60.0f - 1e-3f);
    EXPECT_LT(e.y, 360.0f);
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.z, 0.0f);
}

TEST_F(Level5Test, BakingCountsTheTimerFillsTheBarTicksAndFadesTheBakedPicturesIn) {
    TapOven();
    RunFor(4.3); // the door has shut and the timer runs
    ASSERT_TRUE(TimerText().Enabled());
    // Cleared once the timer runs, so that the 300 frames below match 300 requests exactly.
    world.Journal().Clear();
    for (int frame = 0; frame < 300; ++frame) {
        Run(1);
        float fill = Bar().fillAmount;
        // The percentage rounded up, then a blank and a percent sign.
        const std::string& text = TimerText().text;
        ASSERT_GE(text.size(), 3u);
        ASSERT_EQ(text.substr(text.size() - 2), " %");
        // stoi reads the leading digits and stops at the blank, so "37 %" gives 37.
        int shown = std::stoi(text);
        // The two bounds together mean rounding up: a fill of 0.364 is 36.4 percent, which is at
        // most 37 and more than 36, so the text says 37.
        ASSERT_LE(fill * 100, static_cast<float>(shown) + 1e-3f) << text;
        ASSERT_GT(fill * 100, static_cast<float>(shown - 1) - 1e-3f) << text;
        for (const char* path : {"Glow", "Target0/Baked", "Target3/Baked"}) {
            engine::Color c = Obj(path).GetComponent<engine::SpriteRenderer>()->color;
            ASSERT_NEAR(c.a, fill, 1e-4f) << path;
            ASSERT_EQ(c.r, 1.0f);
        }
    }
    // 300 frames are five seconds. The tolerance takes in the moment the timer had already run
    // before the loop began.
    EXPECT_NEAR(Bar().fillAmount, 0.5f, 0.03f); // ten percent a second
    EXPECT_EQ(Requests(14, "PlayEffect"), 300) << "asked for every frame";
    EXPECT_EQ(Requests(15, "PlayEffect"), 0);
    EXPECT_FALSE(world.Settings().HasKey("Level"));
}

TEST_F(Level5Test, TheEndDingsHidesTheTimerUnlocksSevenAndShowsThePanelLater) {
    // Starting from 20 shows that the reward is added to what is stored: 100 to 149 more gives the
    // 120 to 169 expected below.
    world.Settings().SetInt("Coins", 20);
    TapOven();
    // Door and baking take 4.275 + 10 = 14.275 seconds. At 14.1 the timer still runs, and 0.3
    // seconds later it has ended.
    RunFor(4.3 + 9.8);
    EXPECT_TRUE(TimerText().Enabled());
    EXPECT_FALSE(world.Settings().HasKey("Level"));
    RunFor(0.3);
    EXPECT_EQ(Requests(15, "PlayEffect"), 1);
    EXPECT_FALSE(TimerText().Enabled());
    EXPECT_FALSE(Bar().Enabled());
    EXPECT_EQ(TimerText().text, "100 %");
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 7);
    EXPECT_EQ(world.Settings().GetInt("Coins", 0), 20) << "the reward comes two seconds later";

    // About 16.4 seconds after the press the reward, due two seconds after the end, is in, while
    // the panel needs another second and a half.
    RunFor(2.0);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 120);
    EXPECT_LE(coins, 169);
    EXPECT_EQ(Requests(18, "PlayEffectComplete"), 1);
    EXPECT_FALSE(Obj("Interface/CompletePanel").ActiveSelf());
    RunFor(1.5);
    EXPECT_TRUE(Obj("Interface/CompletePanel").ActiveSelf());
    EXPECT_EQ(world.Settings().GetInt("Coins", 0), coins) << "paid once";
}

TEST_F(Level5Test, TheTextStopsAt100ButTheBarIsGivenTheProgressUnclamped) {
    // Frames of 0.3 s count three percent each, so the last one passes 100.
    manager->StartRoutine(manager->Timer(GameManager::kBakeTime));
    int frames = 0;
    // The bar being switched off marks the end of the timer; the limit of 100 frames keeps the
    // test from hanging if that does not happen.
    while (Bar().Enabled() && frames < 100) {
        Run(1, 0.3);
        ++frames;
    }
    // 33 frames give 99 percent and the 34th gives 102, so one more frame is needed to find the
    // limit passed and end the timer.
    EXPECT_EQ(frames, 35); // 34 frames of counting, then the one that ends it
    EXPECT_EQ(TimerText().text, "100 %");
    // The last counted step leaves the bar at 1.02, while the text and the picture's opacity stop
    // at their full values.
    EXPECT_GT(Bar().fillAmount, 1.01f);
    EXPECT_LT(Bar().fillAmount, 1.03f);
    EXPECT_EQ(Obj("Glow").GetComponent<engine::SpriteRenderer>()->color.a, 1.0f);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 7);
}

TEST_F(Level5Test, PressingTheOvenEarlyBakesAndCompletesAndTheRestStayDraggable) {
    Place(0, 0);
    RunFor(1.2);
    TapOven();
    // Door 4.275, baking 10 and panel 3.5 seconds make 17.775, so these 18 seconds cover the run
    // from the press to the panel.
    RunFor(4.3 + 10.1 + 3.6);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 7);
    EXPECT_TRUE(Obj("Interface/CompletePanel").ActiveSelf());
    for (int k = 1; k < 4; ++k) {
        EXPECT_TRUE(Item(k).ActiveSelf());
        EXPECT_TRUE(Handler(k).Enabled());
    }
    // Dragged in later they are still placed; the spent button gets no hint, the smoke rises.
    Place(1, 1);
    RunFor(1.2);
    Place(2, 2);
    RunFor(1.2);
    Place(3, 3);
    EXPECT_EQ(manager->count, 4);
    EXPECT_TRUE(Smoking());
    EXPECT_FALSE(Obj("OvenHand").ActiveSelf());
}

TEST_F(Level5Test, ASecondReportOfTheButtonDoesNotBakeOrPayTwice) {
    ClickHandler& button = *Obj("OvenBtn").GetComponent<ClickHandler>();
    // Raising the hook directly goes round the button's collider, which would otherwise keep a
    // second press out.
    button.OnClickBtn.Raise();
    RunFor(2.0);
    button.OnClickBtn.Raise();
    // The wait counts from the second report and is long enough for a whole second run, so an
    // extra ending or payment would show below.
    RunFor(4.3 + 10.1 + 3.6);
    EXPECT_EQ(Requests(15, "PlayEffect"), 1);
    EXPECT_EQ(Requests(18, "PlayEffectComplete"), 1);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    // A single reward is at most 149; two would come to at least 200.
    EXPECT_LE(coins, 149);
}

TEST_F(Level5Test, PlayedInOrderEveryPlaceIsFilledAndTheLevelEnds) {
    PlaceAll();
    EXPECT_TRUE(Obj("OvenHand").ActiveSelf());
    TapOven();
    EXPECT_FALSE(Obj("OvenHand").ActiveSelf());
    RunFor(4.3 + 10.1 + 3.6);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(Shown(k));
        EXPECT_FALSE(Open(k));
        EXPECT_EQ(Obj("Target" + std::to_string(k) + "/Baked").GetComponent<engine::SpriteRenderer>()->color.a, 1.0f);
    }
    EXPECT_TRUE(Obj("Interface/CompletePanel").ActiveSelf());
    EXPECT_TRUE(world.Log().Lines().empty()) << "the oven level writes no debug lines";
    EXPECT_TRUE(world.Log().Warnings().empty());
}

} // namespace
