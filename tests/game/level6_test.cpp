// Level 6, the buns: the buns coming to the cutting spot, the knife's cut and its glide back,
// the end of each bun's cutting animation and the level's completion, on a small copy of the
// level's scene whose cutting clip lasts half a second.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game_test_support.hpp"
#include "levels/scene_6/bun_cutting_handler.hpp"
#include "levels/scene_6/drag_handler.hpp"
#include "levels/scene_6/game_manager.hpp"

using namespace game_testing;
using Brimlow::Scene_6::BunCuttingHandler;
using engine::Vec3;

namespace {

// The waits in the tests are worked out from this, so it has to agree with the length of the clip
// in the scene file.
constexpr double kCutClip = 0.5; // the fixture's cutting clip
const Vec3 kSpot{0, 0, 0};
const Vec3 kKnifeStart{6, 3, 0};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class Level6Test : public GameTest {
protected:
    // The set-up is done in the constructor, where the framework's ASSERT macros cannot be used,
    // so the pointers taken here are not checked.
    Level6Test() {
        world.Log().SetEcho(false);
        world.LoadSceneFile(FixturesDir() / "game" / "level6" / "scenes" / "Buns.json", "Buns");
        Run(1);
        camera = world.MainCamera();
        pointerView = camera;
        manager = Component<Brimlow::Scene_6::GameManager>("GameManager");
        knife = Component<Brimlow::Scene_6::DragHandler>("Knife");
        // Read after the first frame, when bun 0 may already be on its way; the tests therefore
        // compare with the entries of buns 1 to 3.
        for (int i = 0; i < 4; ++i) starts.push_back(Obj(BunName(i)).Position());
    }

    static std::string BunName(int i) { return "Bun" + std::to_string(i); }
    template <typename T>
    T* Component(const std::string& path) {
        return Obj(path).GetComponent<T>();
    }
    BunCuttingHandler* Bun(int i) { return Component<BunCuttingHandler>(BunName(i)); }
    bool SpriteOn(const std::string& path) { return Component<engine::SpriteRenderer>(path)->Enabled(); }
    // Judged by the bun's outline, which is switched off by the cut and so also keeps the knife
    // from cutting the bun again.
    bool Cut(int i) { return !Component<engine::PolygonCollider>(BunName(i))->Enabled(); }

    // Puts `object` on bun i and runs frames until a physics step has seen the contact.
    void Touch(const std::string& object, int i) {
        Obj(object).SetPosition(Obj(BunName(i)).Position());
        Run(2);
    }
    // The knife touches bun i, is taken off again, and the bun's cutting clip plays through.
    void CutAndFinish(int i) {
        Touch("Knife", i);
        // A knife left lying on the spot would meet the next bun when it slides in and cut it too.
        Obj("Knife").SetPosition(kKnifeStart);
        // The small margin puts the end of the clip, and with it the bun's report, before the
        // return of this method.
        RunFor(kCutClip + 0.05);
    }

    std::vector<std::string> EffectOps() {
        std::vector<std::string> out;
        for (const auto& e : Effects()) out.push_back(e["op"].get<std::string>());
        return out;
    }
    // Every raise of bun i's hook from now on.
    std::vector<int>& Watch(int i) {
        // Added beside the manager's own handling of the hook. Watching several buns collects
        // their values in the same vector, in the order of the raises.
        Bun(i)->OnCompleteCurrentBunAction.Subscribe([this](int32_t v) { raised.push_back(v); });
        return raised;
    }

    engine::Camera* camera = nullptr;
    Brimlow::Scene_6::GameManager* manager = nullptr;
    Brimlow::Scene_6::DragHandler* knife = nullptr;
    std::vector<Vec3> starts; // the buns' positions after the first frame
    std::vector<int> raised;
};

// ---------------------------------------------------------------- the way in

TEST_F(Level6Test, TheFirstBunComesToTheSpotInOneSecondWhileTheOthersWait) {
    ExpectNear(manager->bunInitialPos, kSpot);
    ExpectNear(manager->bunFinalPos, {30, 0, 0});
    ExpectNear(knife->startPos, kKnifeStart);
    RunFor(0.5);
    // The bun covers 12 units in a second, from -12 to 0, so at half time it is at -6.
    ExpectNear(Obj("Bun0").Position(), {-6, 0, 0}, 0.05f); // linear: half way at half time
    RunFor(0.55);
    ExpectNear(Obj("Bun0").Position(), kSpot);
    for (int i = 1; i < 4; ++i) ExpectNear(Obj(BunName(i)).Position(), starts[static_cast<size_t>(i)]);
    EXPECT_EQ(manager->count, 0);
    EXPECT_TRUE(Effects().empty());
}

// ---------------------------------------------------------------- the cut

TEST_F(Level6Test, TheKnifeCutsTheBunShowsBothHalvesAndHidesItself) {
    RunFor(1.05);
    Touch("Knife", 0);
    BunCuttingHandler* bun = Bun(0);
    EXPECT_TRUE(Cut(0));
    EXPECT_TRUE(SpriteOn("Bun0/Bottom"));
    EXPECT_TRUE(SpriteOn("Bun0/Top"));
    // The knife's picture is switched off while the object itself stays in play, which is why
    // tests can still move it and bring it into contact.
    EXPECT_FALSE(SpriteOn("Knife"));
    EXPECT_TRUE(Component<engine::AnimationController>("Bun0")->GetBool("isCutting"));
    // The bun keeps the collider that cut it, so the end of the clip has a knife to bring back.
    EXPECT_EQ(bun->other.Get(), Component<engine::Collider>("Knife"));
    EXPECT_EQ(EffectIndices(), (std::vector<int>{12}));
    EXPECT_EQ(EffectOps(), (std::vector<std::string>{"PlayEffect"}));
    // The other buns are untouched.
    EXPECT_FALSE(Cut(1));
    EXPECT_FALSE(SpriteOn("Bun1/Top"));
}

TEST_F(Level6Test, TheEndOfTheCuttingClipReportsTheBunBringsTheKnifeBackAndHidesTheTopHalf) {
    // Subscribed before the cut, so an early report would be caught as well as the one at the
    // clip's end.
    std::vector<int>& hook = Watch(0);
    RunFor(1.05);
    Touch("Knife", 0);
    // The two frames in Touch have already used about 0.03 seconds of the clip, so this stops near
    // 0.43 of 0.5 and the next wait passes the end.
    RunFor(kCutClip - 0.1);
    EXPECT_TRUE(hook.empty());
    EXPECT_FALSE(SpriteOn("Knife"));
    RunFor(0.15);
    EXPECT_EQ(hook, (std::vector<int>{0}));
    EXPECT_TRUE(SpriteOn("Knife"));
    EXPECT_TRUE(SpriteOn("Bun0/Bottom"));
    EXPECT_FALSE(SpriteOn("Bun0/Top"));
    EXPECT_EQ(manager->count, 1);
    EXPECT_EQ(EffectIndices(), (std::vector<int>{12, 3}));
    EXPECT_EQ(EffectOps().back(), "PlayEffectComplete");
}

TEST_F(Level6Test, AFinishedBunSlidesThirtyUnitsRightWhileTheNextComesInOverTwoSeconds) {
    RunFor(1.05);
    Touch("Knife", 0);
    while (manager->count == 0 && world.Time().unscaledTime < 5) Run(1); // up to the frame of the report
    ASSERT_EQ(manager->count, 1);
    // The two movements start together but last differently: after one second the finished bun has
    // arrived 30 units to the right, while the next is half way through its two.
    RunFor(1.0);
    ExpectNear(Obj("Bun0").Position(), kSpot + Vec3{30, 0, 0});
    ExpectNear(Obj("Bun1").Position(), starts[1] + (kSpot - starts[1]) * 0.5f, 0.05f); // linear
    RunFor(1.05);
    ExpectNear(Obj("Bun1").Position(), kSpot);
    ExpectNear(Obj("Bun2").Position(), starts[2]);
}

TEST_F(Level6Test, TheSlideAwayEasesBackBeforeItGoes) {
    RunFor(1.05);
    Touch("Knife", 0);
    RunFor(kCutClip + 0.02);
    RunFor(0.15); // early in the in-out-back curve the bun first swings left of the spot
    // The slide goes right, so a position left of the spot can only come from the curve dipping
    // below its start value first.
    EXPECT_LT(Obj("Bun0").Position().x, kSpot.x);
}

struct NameCase {
    const char* name;
    const char* objectName;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class Level6NameTest : public Level6Test, public ::testing::WithParamInterface<NameCase> {};

// Only an object named exactly "Knife" cuts: the spoon renamed to near misses never does.
TEST_P(Level6NameTest, ContactWithAnythingButTheKnifeIsIgnored) {
    // The object has to be looked up by its new name from here on, which is why the lines below
    // use the case's name and not "Spoon".
    Obj("Spoon").SetName(GetParam().objectName);
    RunFor(1.05);
    Obj(GetParam().objectName).SetPosition(kSpot);
    // Longer than the clip, so a cut made by mistake would also have been reported and counted by
    // the time of the checks.
    RunFor(kCutClip + 0.5);
    EXPECT_FALSE(Cut(0));
    EXPECT_FALSE(SpriteOn("Bun0/Top"));
    EXPECT_FALSE(Component<engine::AnimationController>("Bun0")->GetBool("isCutting"));
    EXPECT_TRUE(SpriteOn(GetParam().objectName));
    EXPECT_TRUE(SpriteOn("Knife"));
    EXPECT_EQ(manager->count, 0);
    EXPECT_TRUE(Effects().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, Level6NameTest,
                         ::testing::Values(NameCase{"Spoon", "Spoon"}, NameCase{"LowerCase", "knife"},
                                           NameCase{"Clone", "Knife(Clone)"}, NameCase{"TrailingSpace", "Knife "}),
                         CaseName());

TEST_F(Level6Test, ACutBunIgnoresTheKnifeComingBack) {
    RunFor(1.05);
    Touch("Knife", 0);
    Obj("Knife").SetPosition(kKnifeStart);
    // The knife must be seen away from the bun first; without these frames the old contact would
    // simply go on and no new one would begin.
    Run(2);
    Touch("Knife", 0); // back on the bun while it still plays its clip
    RunFor(kCutClip + 0.5);
    EXPECT_EQ(EffectIndices(), (std::vector<int>{12, 3}));
    EXPECT_EQ(manager->count, 1);
    EXPECT_TRUE(SpriteOn("Knife"));
}

TEST_F(Level6Test, AContactArrivingAfterTheCutInTheSameStepIsIgnored) {
    RunFor(1.05);
    auto* knifeCollider = Component<engine::Collider>("Knife");
    // The handler is called directly, twice in a row, to stand for two contacts queued in one
    // physics step, where switching off the outline comes too late for the second.
    Bun(0)->OnTriggerEnter(*knifeCollider);
    Bun(0)->OnTriggerEnter(*knifeCollider);
    EXPECT_EQ(EffectIndices(), (std::vector<int>{12}));
    RunFor(kCutClip + 0.05);
    EXPECT_TRUE(SpriteOn("Knife"));
    EXPECT_EQ(manager->count, 1);
}

// ---------------------------------------------------------------- the order of the buns

TEST_F(Level6Test, ABunCutBeforeItsTurnBringsInTheBunAfterItNotTheNextInLine) {
    CutAndFinish(2); // bun 2 still waits off the spot
    EXPECT_EQ(manager->count, 1);
    RunFor(1.0);
    // The slide is 30 units from wherever the bun stands, not from the spot, so a bun cut while
    // waiting ends 30 units right of its waiting place.
    ExpectNear(Obj("Bun2").Position(), starts[2] + Vec3{30, 0, 0});
    ExpectNear(Obj("Bun1").Position(), starts[1]); // not called in
    Vec3 coming = Obj("Bun3").Position();
    // One second into its two-second way the bun must be clear of both ends, which shows that bun
    // 3, the one after the cut bun 2, was called in.
    EXPECT_GT(coming.x, starts[3].x + 0.5f);
    EXPECT_LT(coming.x, kSpot.x - 0.5f);

    CutAndFinish(0);
    RunFor(2.05);
    ExpectNear(Obj("Bun1").Position(), kSpot);
    // Bun 3 has had its two seconds by now, so both buns lie on the spot: a bun is called in
    // whether or not another is there.
    ExpectNear(Obj("Bun3").Position(), kSpot);
    EXPECT_EQ(manager->count, 2);
    EXPECT_FALSE(Cut(1));
    EXPECT_FALSE(Cut(3));
}

TEST_F(Level6Test, TheLastBunMovesNoFurtherBunIn) {
    RunFor(1.05);
    // Index 3 is the last entry, so there is no bun after it to call in, although three buns are
    // still uncut.
    CutAndFinish(3);
    RunFor(2.05);
    ExpectNear(Obj("Bun3").Position(), starts[3] + Vec3{30, 0, 0});
    ExpectNear(Obj("Bun0").Position(), kSpot);
    ExpectNear(Obj("Bun1").Position(), starts[1]);
    ExpectNear(Obj("Bun2").Position(), starts[2]);
}

TEST_F(Level6Test, ABunWhoseClipNeverEndsHoldsTheLevel) {
    RunFor(1.05);
    // With the controller off the clip does not play and its end event does not come. The report,
    // the slide, the next bun and the knife's return all hang on that event.
    Component<engine::AnimationController>("Bun0")->SetEnabled(false);
    Touch("Knife", 0);
    RunFor(5.0);
    EXPECT_EQ(manager->count, 0);
    EXPECT_FALSE(SpriteOn("Knife"));
    EXPECT_TRUE(SpriteOn("Bun0/Top"));
    ExpectNear(Obj("Bun0").Position(), kSpot);
    ExpectNear(Obj("Bun1").Position(), starts[1]);
    EXPECT_EQ(EffectIndices(), (std::vector<int>{12}));
}

// ---------------------------------------------------------------- completion

TEST_F(Level6Test, TheFourthBunOpensLevelSixAndShowsThePanelThreeAndAHalfSecondsLater) {
    // The buns are cut without waiting for them to arrive: Touch moves the knife to wherever the
    // bun is at that moment.
    for (int i = 0; i < 3; ++i) CutAndFinish(i);
    EXPECT_FALSE(world.Settings().HasKey("Level"));
    CutAndFinish(3);
    EXPECT_EQ(manager->count, 4);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 6);
    EXPECT_FALSE(world.Settings().HasKey("Coins")); // the reward comes 2 seconds later
    // CutAndFinish returns up to about 0.08 seconds after the report, so this wait ends just short
    // of the two seconds and the next 0.15 go past them.
    RunFor(1.9);
    EXPECT_FALSE(world.Settings().HasKey("Coins"));
    RunFor(0.15);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_EQ(Component<engine::Text>("Coins")->text, std::to_string(coins));
    EXPECT_TRUE(Component<engine::ParticleSystem>("Confetti")->IsPlaying());
    EXPECT_TRUE(Obj("Star1").ActiveSelf());
    EXPECT_FALSE(Obj("Panel").ActiveSelf());
    // Brings the time since the fourth report to about 3.6 seconds, just beyond the 3.5 at which
    // the panel appears.
    RunFor(1.5);
    EXPECT_TRUE(Obj("Panel").ActiveSelf());
    // Each bun asks for 12 at the cut and 3 at the end of its clip; 18 follows once, with the
    // reward.
    EXPECT_EQ(EffectIndices(), (std::vector<int>{12, 3, 12, 3, 12, 3, 12, 3, 18}));
}

struct UnlockCase {
    const char* name;
    int stored; // 0: no "Level" stored yet
    int expected;
};
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class Level6UnlockTest : public Level6Test, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(Level6UnlockTest, CompletingRaisesLevelToSixButNeverLowersIt) {
    // For 0 nothing is written, so the case runs with the key missing and not with a stored zero.
    if (GetParam().stored) world.Settings().SetInt("Level", GetParam().stored);
    for (int i = 0; i < 4; ++i) CutAndFinish(i);
    RunFor(3.6);
    // The result is the larger of the stored level and 6: 3 becomes 6, while 7, which completing
    // the oven level stores, stays 7.
    EXPECT_EQ(world.Settings().GetInt("Level", 1), GetParam().expected);
    EXPECT_TRUE(Obj("Panel").ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Stored, Level6UnlockTest,
                         ::testing::Values(UnlockCase{"FreshInstall", 0, 6}, UnlockCase{"Lower", 3, 6},
                                           UnlockCase{"Same", 6, 6}, UnlockCase{"LevelFiveDone", 7, 7},
                                           UnlockCase{"Higher", 8, 8}),
                         CaseName());

// A clip that reports a bun twice counts twice (the level counts reports, not buns), but the
// level is paid and shown once.
TEST_F(Level6Test, AnExtraReportAfterTheFourthPaysNoSecondReward) {
    for (int i = 0; i < 4; ++i) CutAndFinish(i);
    // Calls the clip's end event by hand, which takes the count past the four that complete the
    // level.
    Bun(3)->OnCompleteCutAnim();
    EXPECT_EQ(manager->count, 5);
    RunFor(4.0);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_LE(coins, 149);
    // The first wait covers one completion; this one gives a second, delayed payment time to show
    // up as a changed sum.
    RunFor(4.0);
    EXPECT_EQ(world.Settings().GetInt("Coins", 0), coins);
    std::vector<int> effects = EffectIndices();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), 18), 1);
}

TEST_F(Level6Test, ABunReportedTwiceCountsTwice) {
    CutAndFinish(0);
    Bun(0)->OnCompleteCutAnim();
    EXPECT_EQ(manager->count, 2);
    // The cut is requested once, but the end effect comes with each report, so the second report
    // adds another 3.
    EXPECT_EQ(EffectIndices(), (std::vector<int>{12, 3, 3}));
}

// ---------------------------------------------------------------- the knife

TEST_F(Level6Test, ReleasingTheKnifeHidesTheHandAndGlidesItBackInJustOverASecond) {
    ASSERT_TRUE(Obj("Hand").ActiveSelf());
    Drag(kKnifeStart, {3, -3, 0});
    // The tolerance is wide because the glide back may already have moved the knife a little by
    // the time the drag returns.
    ExpectNear(Obj("Knife").Position(), {3, -3, 0}, 0.2f);
    EXPECT_FALSE(Obj("Hand").ActiveSelf());
    RunFor(0.2);
    Vec3 partway = Obj("Knife").Position();
    // The way back runs from x = 3 to x = 6, so a value between 3.1 and 5.9 shows a glide in
    // progress and not a jump.
    EXPECT_GT(partway.x, 3.1f);
    EXPECT_LT(partway.x, 5.9f);
    RunFor(0.9);
    ExpectNear(Obj("Knife").Position(), kKnifeStart);
    EXPECT_TRUE(Effects().empty()); // dropped on nothing: no cut, no sound

    Drag(kKnifeStart, {2, 0, 0}); // later releases leave the hand hidden
    EXPECT_FALSE(Obj("Hand").ActiveSelf());
    RunFor(1.1);
    ExpectNear(Obj("Knife").Position(), kKnifeStart);
}

TEST_F(Level6Test, DraggingTheKnifeOntoTheBunCutsIt) {
    RunFor(1.05);
    Drag(kKnifeStart, kSpot);
    EXPECT_TRUE(Cut(0));
    EXPECT_FALSE(SpriteOn("Knife"));
    // Leaves time for the clip to end and for the knife, hidden meanwhile, to finish its glide
    // home.
    RunFor(kCutClip + 0.6);
    EXPECT_EQ(manager->count, 1);
    EXPECT_TRUE(SpriteOn("Knife"));
    ExpectNear(Obj("Knife").Position(), kKnifeStart);
}

// ---------------------------------------------------------------- authored values out of range

TEST_F(Level6Test, ShortListsAndIndicesOutsideThemAreSkipped) {
    Bun(1)->currentBun = 7;
    Bun(2)->currentBun = -1;
    // Only entries 0 and 1 remain, so index 7 lies beyond the list and -1 before it.
    manager->bunList.resize(2);
    CutAndFinish(1);
    CutAndFinish(2);
    RunFor(2.1);
    EXPECT_EQ(manager->count, 2);
    // Neither of the two cut buns moves, as their indices name no entry to slide away; their
    // reports are still counted.
    ExpectNear(Obj("Bun1").Position(), starts[1]); // entry 7 is no bun: nothing slides
    ExpectNear(Obj("Bun2").Position(), starts[2]);
    ExpectNear(Obj("Bun0").Position(), kSpot); // -1 is "2 or less": entry 0 is called in
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(Level6Test, TheEndEventWithoutACutLeavesTheKnifeAlone) {
    auto* fresh = Bun(1);
    // The bun has not been touched, so it holds no collider of a knife to bring back; the report
    // itself still counts.
    fresh->OnCompleteCutAnim();
    EXPECT_TRUE(SpriteOn("Knife"));
    EXPECT_FALSE(SpriteOn("Bun1/Top"));
    EXPECT_EQ(manager->count, 1);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

} // namespace
