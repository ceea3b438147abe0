// Level 7, the toppings: the buns sliding in, the bottles' drag and glide home, the pour on
// contact, the topping's growth, the hint and bottle chain and the level's completion, on a
// small copy of the level's scene.
#include "engine/animation.hpp"
#include "engine/physics.hpp"
#include "game_test_support.hpp"
#include "levels/scene_7/drag_handler.hpp"
#include "levels/scene_7/game_manager.hpp"
#include "levels/scene_7/pizza_maker.hpp"
#include "shell/smooth_glide.hpp"

using namespace game_testing;
using Brimlow::Scene_7::GameManager;
using engine::Vec3;

namespace {

// The position in this list ties a bottle to its bun and hand: index 1 is "jam", "Bun1" and
// "Hand1". The names are looked up in the scene, so both the spelling and the order must match it.
const char* const kBottles[] = {"mustard", "jam", "chocolate", "ketchup 2"};

// GoogleTest builds a new fixture for each test, so the scene is loaded afresh and nothing a test
// switches, moves or pays carries over.
class Level7Test : public GameTest {
protected:
    // One frame runs before the lookups, so the tests start from a scene that has already begun,
    // with the first bun sliding in.
    Level7Test() {
        world.Log().SetEcho(false);
        world.LoadSceneFile(FixturesDir() / "game" / "level7" / "Toppings.json", "Toppings");
        Run(1);
        camera = world.MainCamera();
        pointerView = camera;
        manager = Component<GameManager>("GameManager");
    }

    template <typename T>
    T* Component(const std::string& path) {
        return Obj(path).GetComponent<T>();
    }
    static std::string Bun(int i) { return "Bun" + std::to_string(i); }
    static std::string Hand(int i) { return "Hand" + std::to_string(i); }
    // A bottle can be grabbed, and can pour, only while its collider is on, so this flag tells
    // which bottle is live.
    bool BottleCollider(int i) { return Component<engine::BoxCollider>(kBottles[i])->Enabled(); }
    // The bottle's animation controller is on just for the length of the pour, which makes its
    // flag the sign of pouring.
    bool Pouring(int i) { return Component<engine::AnimationController>(kBottles[i])->Enabled(); }
    bool BunCollider(int i) { return Component<engine::PolygonCollider>(Bun(i))->Enabled(); }
    float ToppingScale(int i) { return Obj(Bun(i) + "/Topping").LocalScale().x; }
    // The names come out in index order, so comparing the whole list also proves that no other
    // hand is showing.
    std::vector<std::string> ActiveHands() {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i)
            if (Obj(Hand(i)).ActiveSelf()) out.push_back(Hand(i));
        return out;
    }

    // A drag here moves over 12 frames.
    static constexpr int kMoveFrames = 12;
    // Presses at `from` and moves to `to` over `frames` frames, still holding.
    void PressAndMove(Vec3 from, Vec3 to, int frames = kMoveFrames) { GameTest::Drag(from, to, frames, /*hold=*/true); }
    // Keeps the pointer held still at `at`.
    void Hold(Vec3 at, double seconds) {
        // The billionth of a second taken off keeps rounding in the summed frame times from
        // costing an extra frame. The loop ends only because each Pointer call moves the clock on.
        double end = world.Time().unscaledTime + seconds - 1e-9;
        while (world.Time().unscaledTime < end) Pointer(at, false, true, false);
    }
    void Drag(Vec3 from, Vec3 to) { GameTest::Drag(from, to, kMoveFrames); }
    // Waits for bun `i` to be in place, then drags bottle `i` onto it and lets go.
    void ToppBun(int i) {
        // The wait outlasts the one-second slide of a bun that has already started. A call
        // straight after another spends about the first half second on the earlier pour, because
        // the next bun starts only at that report.
        RunFor(1.1);
        Drag(Obj(kBottles[i]).Position(), Obj(Bun(i)).Position());
    }
    // Pairs each effect's index with its operation in journal order, so one comparison checks
    // which effects ran, how many and in what order.
    std::vector<std::pair<int, std::string>> EffectLog() {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& e : Effects()) out.emplace_back(e["index"].get<int>(), e["op"].get<std::string>());
        return out;
    }

    engine::Camera* camera = nullptr;
    // This points into the world, which owns the component. Once a test destroys the "GameManager"
    // object it must not be used; GameManager::instance can still be asked.
    GameManager* manager = nullptr;
};

// Compares axis by axis, so a failure names the axis that is off. Glides that must land exactly
// pass a tighter eps.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A bun that only reports and counts what it is asked to show.
struct CountingShowable : Brimlow::IShowable {
    // Goes up with every ShowObject call, so a test can report to the manager directly, without a
    // drag or a pour, and still see that each report was answered.
    int shown = 0;
    void ShowObject() override { ++shown; }
};

// ---------------------------------------------------------------- the start

TEST_F(Level7Test, TheFirstBunSlidesAlongItsRowToXZeroInOneSecondAndTheOthersWait) {
    EXPECT_EQ(GameManager::instance.Get(), manager);
    RunFor(0.5);
    Vec3 halfway = Obj(Bun(0)).Position();
    // The slide runs from x = 10 to 0 in a second, so half a second gives 10 - 10 * 0.5 = 5. The
    // tolerance of 0.25 is 0.025 s of travel, room for the frame already run and for rounding.
    EXPECT_NEAR(halfway.x, 5, 0.25) << "a linear slide is half done after half the time";
    EXPECT_FLOAT_EQ(halfway.y, -2);
    EXPECT_FLOAT_EQ(halfway.z, 0.5);
    RunFor(0.6);
    ExpectNear(Obj(Bun(0)).Position(), {0, -2, 0.5});
    // The other buns stay at x = 10 until a report to the manager sends the next one in.
    for (int i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(Obj(Bun(i)).Position().x, 10) << Bun(i);
    EXPECT_EQ(ActiveHands(), std::vector<std::string>{"Hand0"});
    EXPECT_EQ(manager->count, 0);
}

TEST_F(Level7Test, EveryBottleRemembersWhereItStood) {
    for (const char* bottle : kBottles)
        ExpectNear(Component<Brimlow::Scene_7::DragHandler>(bottle)->startPos, Obj(bottle).Position());
}

// ---------------------------------------------------------------- dragging

TEST_F(Level7Test, AGrabbedBottleFollowsThePointerByItsCentreAndGlidesHomeWhenLetGo) {
    // Read before the press, since the bottle moves with the pointer from then on.
    Vec3 home = Obj("mustard").Position();
    // Grabbed near its top, away from every bun.
    PressAndMove(home + Vec3{0.3f, 0.8f, 0}, {-6, 1, 0});
    // The press was 0.3 right of and 0.8 above the centre, yet the bottle ends exactly at the
    // pointer: the grab offset is dropped, not kept.
    ExpectNear(Obj("mustard").Position(), {-6, 1, 0});
    Pointer({-6, 1, 0}, false, false, true);
    RunFor(0.2);
    Vec3 mid = Obj("mustard").Position();
    // Home is at y = -4 and the release at y = 1, so after 0.2 s the bottle must be between -3 and
    // 0.5, clear of both ends.
    EXPECT_GT(mid.y, home.y + 1) << "gently at first";
    EXPECT_LT(mid.y, 1 - 0.5f) << "but on its way home";
    RunFor(0.9);
    ExpectNear(Obj("mustard").Position(), home, 1e-5f);
    EXPECT_TRUE(Effects().empty()) << "no bun was touched";
}

TEST_F(Level7Test, ABottleWhoseColliderIsOffCanNeitherBeGrabbedNorPour) {
    // With the first bun in place, the bottle's own collider is the only thing left that can
    // prevent the pour. The jam bottle's stays off until the first bun has reported.
    RunFor(1.1);
    Vec3 home = Obj("jam").Position();
    Drag(home, Obj(Bun(0)).Position());
    ExpectNear(Obj("jam").Position(), home);
    // Put over the bun by hand: still no pour.
    Obj("jam").SetPosition(Obj(Bun(0)).Position());
    RunFor(0.5);
    EXPECT_FALSE(Pouring(1));
    EXPECT_TRUE(BunCollider(0));
    EXPECT_TRUE(Effects().empty());
}

struct HandCase {
    const char* name;
    // Indexes kBottles and the hands alike, so each case presses a bottle and watches the hand
    // that belongs to it.
    int bottle;
    bool hidesHand;
};
// GoogleTest finds this through the type's namespace and prints the case's name in messages
// instead of its raw bytes.
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class Level7HandTest : public Level7Test, public ::testing::WithParamInterface<HandCase> {};

// Only the bottle named "ketchup 2" hides its hand when pressed; every bottle is made
// pressable here, away from the buns.
TEST_P(Level7HandTest, PressingABottleHidesItsHandOnlyWhenItIsKetchup2) {
    const HandCase& c = GetParam();
    Component<engine::BoxCollider>(kBottles[c.bottle])->SetEnabled(true);
    // Only the first hand shows at the start, so the others are switched on here; otherwise a hand
    // that was never shown would look like one that was hidden.
    Obj(Hand(c.bottle)).SetActive(true);
    Run(1);
    Vec3 at = Obj(kBottles[c.bottle]).Position();
    Pointer(at, true, true, false);
    // Checked after the press and again after the release, to show that the press alone decides
    // and that letting go neither hides the hand nor brings it back.
    EXPECT_EQ(Obj(Hand(c.bottle)).ActiveSelf(), !c.hidesHand);
    Pointer(at, false, false, true);
    EXPECT_EQ(Obj(Hand(c.bottle)).ActiveSelf(), !c.hidesHand);
}

INSTANTIATE_TEST_SUITE_P(Bottles, Level7HandTest,
                         ::testing::Values(HandCase{"Mustard", 0, false}, HandCase{"Jam", 1, false},
                                           HandCase{"Chocolate", 2, false}, HandCase{"Ketchup2", 3, true}),
                         CaseName());

TEST_F(Level7Test, ABottleNamedAlmostKetchup2KeepsItsHand) {
    // The trailing space is the whole point: the name has to match in full. From here on the
    // bottle can be found only under its new name.
    Obj("mustard").SetName("ketchup 2 ");
    Pointer(Obj("ketchup 2 ").Position(), true, true, false);
    EXPECT_TRUE(Obj(Hand(0)).ActiveSelf());
}

// ---------------------------------------------------------------- pouring

TEST_F(Level7Test, TouchingTheBunPoursReportsHalfASecondLaterAndStopsPouringASecondAfterThat) {
    RunFor(1.1);
    PressAndMove(Obj("mustard").Position(), Obj(Bun(0)).Position());
    ASSERT_TRUE(Pouring(0));
    EXPECT_FALSE(BunCollider(0));
    // Contact starts the effect and switches the bun's collider off at once, while the count stays
    // at 0 because the report is still half a second away.
    EXPECT_EQ(EffectLog(), (std::vector<std::pair<int, std::string>>{{11, "PlayEffect"}}));
    EXPECT_EQ(manager->count, 0);

    // The bun stands at depth 0.5 but the bottle is dragged at depth 0, so only x and y are reused
    // for the bottle's expected place below.
    Vec3 bun = Obj(Bun(0)).Position();
    // Passes the report at 0.5 s but stays well short of the pour's end at 1.5 s, so the two
    // moments can be told apart.
    Hold(bun, 0.55);
    EXPECT_EQ(manager->count, 1);
    EXPECT_GT(ToppingScale(0), 0);
    // One report does all of this together: the hand moves on, the used bottle goes dead, the next
    // goes live and the next bun sets off.
    EXPECT_EQ(ActiveHands(), std::vector<std::string>{"Hand1"});
    EXPECT_FALSE(BottleCollider(0));
    EXPECT_TRUE(BottleCollider(1));
    EXPECT_LT(Obj(Bun(1)).Position().x, 10) << "the next bun is on its way";
    EXPECT_TRUE(Pouring(0)) << "the bottle still pours";

    // Brings the time since contact to at least 1.55 s, just past 0.5 + 1.
    Hold(bun, 1.0);
    EXPECT_FALSE(Pouring(0));
    EXPECT_EQ(EffectLog(), (std::vector<std::pair<int, std::string>>{{11, "PlayEffect"}, {3, "PlayEffectComplete"}}));
    // Held all along, the bottle is still under the pointer.
    ExpectNear(Obj("mustard").Position(), {bun.x, bun.y, 0});
    // Let go at last, without its collider, it still goes home.
    Pointer(bun, false, false, true);
    // Long enough for the one-second glide home, and for the second bun, under way since the
    // report, to finish its slide.
    RunFor(1.1);
    ExpectNear(Obj("mustard").Position(), {-7, -4, 0}, 1e-5f);
    ExpectNear(Obj(Bun(1)).Position(), {0, 0, 0.5});
}

TEST_F(Level7Test, ABottleLetGoDuringItsPourGlidesHomeStillPouring) {
    RunFor(1.1);
    Vec3 home = Obj("mustard").Position();
    Drag(home, Obj(Bun(0)).Position());
    RunFor(0.2);
    EXPECT_TRUE(Pouring(0));
    float x = Obj("mustard").Position().x;
    // The bottle glides from x = 0 to -7. Between -6.5 and -0.5 it has left the bun and is not
    // home yet, so pour and glide run side by side.
    EXPECT_GT(x, home.x + 0.5f) << "on its way home";
    EXPECT_LT(x, -0.5f) << "on its way home";
    // With the 0.2 s before, 1.6 s have gone by since the release, which covers both the 1.5 s
    // pour and the glide.
    RunFor(1.4);
    EXPECT_FALSE(Pouring(0));
    ExpectNear(Obj("mustard").Position(), home, 1e-5f);
}

TEST_F(Level7Test, ThePouringAnimationPlaysFromItsStartWhenTheBottleTouches) {
    RunFor(1.1);
    // After 1.1 s in the scene the state time is still 0: the animation does not run while its
    // controller is off, so the pour begins at its first frame.
    EXPECT_DOUBLE_EQ(Component<engine::AnimationController>("mustard")->StateTime(), 0);
    PressAndMove(Obj("mustard").Position(), Obj(Bun(0)).Position());
    RunFor(0.5);
    EXPECT_TRUE(Obj("mustard/Pour").ActiveSelf());
    EXPECT_NEAR(Obj("mustard/Picture").LocalEulerAngles().z, 180, 1e-2);
}

struct TagCase {
    const char* name;
    const char* tag;
};
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class Level7TagTest : public Level7Test, public ::testing::WithParamInterface<TagCase> {};

TEST_P(Level7TagTest, ABunIgnoresWhatIsNotTaggedJam) {
    RunFor(1.1);
    // Changed before the drag, so the tag is the only difference from a bottle that pours. "Jam"
    // and "jams" show that case and length both count.
    Obj("mustard").SetTag(GetParam().tag);
    PressAndMove(Obj("mustard").Position(), Obj(Bun(0)).Position());
    // Longer than the 1.5 s a pour takes, so a late report or finishing effect would be caught
    // too.
    RunFor(2.0);
    EXPECT_FALSE(Pouring(0));
    EXPECT_TRUE(BunCollider(0));
    EXPECT_EQ(manager->count, 0);
    EXPECT_FLOAT_EQ(ToppingScale(0), 0);
    EXPECT_TRUE(Effects().empty());
}

INSTANTIATE_TEST_SUITE_P(Tags, Level7TagTest,
                         ::testing::Values(TagCase{"Untagged", "Untagged"}, TagCase{"Capital", "Jam"},
                                           TagCase{"Longer", "jams"}, TagCase{"Empty", ""}),
                         CaseName());

TEST_F(Level7Test, AToppedBunIgnoresTheNextBottle) {
    ToppBun(0);
    RunFor(0.6);
    // A bottle with its collider off could not be dragged at all, and the checks below would then
    // pass without testing anything, so the test stops here if the jam bottle is not live.
    ASSERT_TRUE(BottleCollider(1));
    // The jam bottle goes to the topped bun instead of the new one.
    Drag(Obj("jam").Position(), Obj(Bun(0)).Position());
    RunFor(2.0);
    EXPECT_EQ(manager->count, 1);
    EXPECT_FALSE(Pouring(1));
    EXPECT_EQ(EffectLog().size(), 2u) << "one pour, one finish";
}

TEST_F(Level7Test, ABottleTouchingTwiceInOneStepPoursOnce) {
    RunFor(1.1);
    auto* bun = Component<Brimlow::Scene_7::PizzaMaker>(Bun(0));
    auto* bottle = Component<engine::BoxCollider>("mustard");
    // Calling the handler directly leaves no frame between the two reports. Switching the collider
    // off cannot stop the second call, so the bun itself has to ignore it.
    bun->OnTriggerEnter(*bottle);
    bun->OnTriggerEnter(*bottle); // a second shape's report, after the collider went off
    RunFor(2.0);
    EXPECT_EQ(manager->count, 1);
    EXPECT_EQ(EffectLog(), (std::vector<std::pair<int, std::string>>{{11, "PlayEffect"}, {3, "PlayEffectComplete"}}));
}

// ---------------------------------------------------------------- the topping

TEST_F(Level7Test, TheToppingGrowsOnTheSmoothstepCurveToFullSizeInAboutASecond) {
    // This bun is still waiting outside the column. The growth starts from ShowObject alone and
    // needs neither the slide nor a pour.
    auto* bun = Component<Brimlow::Scene_7::PizzaMaker>(Bun(2));
    bun->ShowObject();
    // No frame has run since the call, yet the scale already stands one frame along the curve:
    // growth takes its first step inside ShowObject.
    EXPECT_NEAR(ToppingScale(2), Brimlow::SmoothStep01(static_cast<float>(kFrame)), 1e-5);
    // One frame is taken off because the call itself used it, which puts the growth at exactly
    // 0.25 s.
    RunFor(0.25 - kFrame);
    // Smoothstep gives 3 * 0.0625 - 2 * 0.015625 = 0.156 here, where a linear growth would give
    // 0.25. At the half-way point below both give 0.5, so this is the check that tells them apart.
    EXPECT_NEAR(ToppingScale(2), Brimlow::SmoothStep01(0.25f), 1e-3) << "slow at first, not linear";
    RunFor(0.25);
    EXPECT_NEAR(ToppingScale(2), 0.5f, 1e-3);
    RunFor(0.55);
    Vec3 s = Obj(Bun(2) + "/Topping").LocalScale();
    // Compared exactly: the last step must set the scale to 1, not merely come close.
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_EQ(s.y, 1.0f);
    EXPECT_EQ(s.z, 1.0f);
}

TEST_F(Level7Test, ABunWithoutAToppingLayerShowsNothingAndDoesNotFail) {
    engine::SceneObject& bare =
        Make("BareBun", [](engine::SceneObject& o) { o.AddComponent<Brimlow::Scene_7::PizzaMaker>(); });
    bare.GetComponent<Brimlow::Scene_7::PizzaMaker>()->ShowObject();
    RunFor(1.2);
    // The missing layer must be passed over quietly, so even a logged warning counts as a failure.
    EXPECT_EQ(world.Log().Warnings().size(), 0u);
}

// ---------------------------------------------------------------- the chain and the end

TEST_F(Level7Test, EachToppedBunMovesTheHandAndTheOnlyLiveBottleOn) {
    // Stops at three because the fourth bun has no next hand or bottle; it ends the level instead.
    for (int i = 0; i < 3; ++i) {
        ToppBun(i);
        RunFor(0.6);
        EXPECT_EQ(ActiveHands(), std::vector<std::string>{Hand(i + 1)}) << "after bun " << i;
        // Only bottle i + 1 may be live. After bun 1 the four flags read off, off, on, off.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(BottleCollider(k), k == i + 1) << "bottle " << k << " after bun " << i;
    }
}

TEST_F(Level7Test, TheFourthBunCompletesTheLevelWithTheValue8AndThePanelComesWithAnAdvert) {
    for (int i = 0; i < 4; ++i) ToppBun(i);
    // The fourth report comes half a second after contact, so this ends just past it and the waits
    // below count from about there.
    RunFor(0.55);
    ASSERT_EQ(manager->count, 4);
    // All four stand in the column at x = 0, each in its own row, fully topped later.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Obj(Bun(i)).Position().x, 0) << Bun(i);
    EXPECT_FLOAT_EQ(Obj(Bun(3)).Position().y, 4);
    // The second argument is returned when nothing is stored, so 1 means that no unlock has been
    // written yet.
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 1);

    RunFor(4.05); // the routine's wait: unlock at once, before the reward
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 8);
    EXPECT_EQ(world.Settings().GetInt("Coins", 0), 0);
    RunFor(2.0); // the reward
    int coins = world.Settings().GetInt("Coins", 0);
    // The reward is not a fixed sum, so the test accepts 100 to 149 and then holds the label to
    // the amount actually stored.
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_EQ(Component<engine::Text>("Coins")->text, std::to_string(coins));
    EXPECT_FALSE(Obj("Panel").ActiveSelf());
    EXPECT_TRUE(AdCalls().empty());
    // About 7.5 s after the fourth report the panel opens, and the advert is asked for then and
    // not before.
    RunFor(1.5);
    EXPECT_TRUE(Obj("Panel").ActiveSelf());
    EXPECT_EQ(AdCalls(), std::vector<std::string>{"ShowInterstitial"});
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ToppingScale(i), 1) << Bun(i);
    // The last hand went when "ketchup 2" was pressed.
    EXPECT_EQ(ActiveHands(), std::vector<std::string>{});
}

TEST_F(Level7Test, CompletingWithAHigherLevelOpenLeavesItOpen) {
    // Set before the reports, so an unlock that simply wrote 8 would show up as a drop from 9.
    world.Settings().SetInt("Level", 9);
    CountingShowable bun;
    for (int i = 0; i < 4; ++i) manager->OnMakingPizza(bun);
    // Covers the whole completion: 4.05 s to the unlock, 2 s to the reward and 1.5 s to the panel.
    RunFor(7.6);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 9);
    EXPECT_TRUE(Obj("Panel").ActiveSelf());
}

TEST_F(Level7Test, ReportsPastTheFourthShowTheirBunButPayOnce) {
    CountingShowable bun;
    // Reports five and six reach a manager whose completion is already under way. They must still
    // be counted and shown, but must not start it again.
    for (int i = 0; i < 6; ++i) manager->OnMakingPizza(bun);
    EXPECT_EQ(bun.shown, 6);
    EXPECT_EQ(manager->count, 6);
    RunFor(8.0);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_EQ(AdCalls(), std::vector<std::string>{"ShowInterstitial"});
    int completes = 0;
    // The comparison adds 1 for each entry with index 18 and 0 for the rest, so a second
    // completion would make the total 2.
    for (const auto& e : EffectLog()) completes += e.first == 18;
    EXPECT_EQ(completes, 1);
}

TEST_F(Level7Test, AControllerWithShortListsStillCountsAndCompletes) {
    // One bun, no hands and two bottles: later reports ask for entries past the end of each list,
    // so each list needs its own bounds check and the count must not depend on any of them.
    manager->bunList.resize(1);
    manager->handlist.clear();
    manager->bottleList.resize(2);
    CountingShowable bun;
    for (int i = 0; i < 4; ++i) manager->OnMakingPizza(bun);
    RunFor(7.6);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 8);
    EXPECT_TRUE(Obj("Panel").ActiveSelf());
    EXPECT_EQ(world.Log().Warnings().size(), 0u);
}

TEST_F(Level7Test, ABunReportingAfterTheControllerIsGoneDoesNotFail) {
    RunFor(1.1);
    PressAndMove(Obj("mustard").Position(), Obj(Bun(0)).Position());
    // Destroyed after contact but before the report at half a second, so the bun finds no manager
    // when it comes to report.
    world.Destroy(Obj("GameManager"));
    RunFor(2.0);
    // The instance must read as null once its object is gone; the fixture's own pointer is not
    // touched again.
    EXPECT_EQ(GameManager::instance.Get(), nullptr);
    EXPECT_FALSE(Pouring(0)) << "the pour still ends";
    EXPECT_EQ(world.Log().Warnings().size(), 0u);
}

} // namespace
