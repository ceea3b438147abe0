// Level 8, the bread machine: the ingredients' drag and hint chain, the machine's arrivals
// and button, the board and the level's completion, on a small copy of the level's scene.
#include <algorithm>

#include "engine/animation.hpp"
#include "engine/particles.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game_test_support.hpp"
#include "levels/scene_8/bread_maker.hpp"
#include "levels/scene_8/drag_handler.hpp"
#include "levels/scene_8/game_manager.hpp"
#include "levels/scene_8/wood_board.hpp"

using namespace game_testing;
using engine::Vec3;

namespace {

// Each test gets a newly loaded bakery, so counts, hints and settings start over.
class Level8Test : public GameTest {
protected:
    Level8Test() {
        world.Log().SetEcho(false);
        world.LoadSceneFile(FixturesDir() / "game" / "level8" / "Bakery.json", "Bakery");
        Run(1);
        camera = world.MainCamera();
        pointerView = camera;
        maker = Component<Brimlow::Scene_8::BreadMaker>("Machine");
        board = Component<Brimlow::Scene_8::WoodBoard>("Board");
        manager = Component<Brimlow::Scene_8::GameManager>("GameManager");
        // Counts the board's raises in the fixture itself, apart from the manager's own count, so
        // a fault in one does not hide behind the other.
        board->onCompletedCurrentAction.Subscribe([this] { ++raised; });
    }

    template <typename T>
    T* Component(const std::string& path) {
        return Obj(path).GetComponent<T>();
    }
    bool Active(const std::string& path) { return Obj(path).ActiveSelf(); }
    // Always in the order Hand, Hand2, Hand3, Hand4, the order the expected lists use. At the
    // start only the first is on.
    std::vector<bool> Hands() { return {Active("Hand"), Active("Hand2"), Active("Hand3"), Active("Hand4")}; }
    // The button can be tapped only while its collider is on, and that is what "open" means
    // throughout these tests.
    bool ButtonOpen() { return Component<engine::CircleCollider>("Machine/MachineBtn")->Enabled(); }

    void TapButton() { Tap(Obj("Machine/MachineBtn").Position()); }
    // Puts an object somewhere and lets the physics see it there.
    void Place(engine::SceneObject& o, Vec3 at) {
        // Moves the object without the pointer, then gives the physics three frames to notice what
        // it now overlaps.
        o.SetPosition(at);
        Run(3);
    }
    void Place(const std::string& path, Vec3 at) { Place(Obj(path), at); }
    // Both ingredients in: the button is open.
    void FillMachine() {
        // Each arrival adds one to the machine's count, and the second opens the button. Clearing
        // the journal afterwards leaves only the effects of what the test does next.
        Place("Floor", {0, 0, 0});
        Place("Egg", {0, 0, 0});
        world.Journal().Clear();
    }
    std::vector<engine::SceneObject*> Loaves() {
        std::vector<engine::SceneObject*> out;
        // A destroyed loaf can still be listed for a while, so marked ones are left out. Callers
        // take back() as the newest loaf, which relies on the world listing objects in order of
        // creation.
        for (const auto& o : world.Objects())
            if (o->Name() == "Bread(Clone)" && !o->MarkedForDestruction()) out.push_back(o.get());
        return out;
    }
    // A new loaf from the button, carried onto the board.
    void DeliverLoaf() {
        // Makes a loaf only if the button is open, so FillMachine has to come first.
        TapButton();
        // Guards the back() below, which must not be called on an empty list. A failed ASSERT
        // leaves only this helper; the calling test carries on.
        ASSERT_FALSE(Loaves().empty());
        Place(*Loaves().back(), Obj("Board").Position());
    }
    // The stranger steps onto the board and off again.
    void StrangerVisitsBoard() {
        Place("Stranger", Obj("Board").Position());
        // Stepping off matters: the board reacts to something entering, so a stranger that stayed
        // would count once, however often it was placed there.
        Place("Stranger", {-6, 3.5, 0});
    }
    int Coins() { return world.Settings().GetInt("Coins", 0); }
    int LitStars() {
        int lit = 0;
        for (const char* star : {"Star1", "Star2", "Star3"}) lit += Active(star) ? 1 : 0;
        return lit;
    }

    engine::Camera* camera = nullptr;
    Brimlow::Scene_8::BreadMaker* maker = nullptr;
    Brimlow::Scene_8::WoodBoard* board = nullptr;
    Brimlow::Scene_8::GameManager* manager = nullptr;
    // Goes up once for each raise of the board's event, whatever caused it.
    int raised = 0;
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---------------------------------------------------------------- dragging and hints

struct ReleaseCase {
    const char* name;
    // The name in the scene, which is what the hint chain goes by: the flour's object is called
    // "Floor".
    const char* object;
    std::vector<bool> hands; // Hand, Hand2, Hand3, Hand4 after the release
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class Level8ReleaseTest : public Level8Test, public ::testing::WithParamInterface<ReleaseCase> {};

// Released far from the machine: the hints move on all the same, by the object's name.
TEST_P(Level8ReleaseTest, ReleasingMovesTheHintChainByName) {
    // With Hand2 on, every case starts from on, on, off, off. The flour's release turns Hand off,
    // the egg's swaps Hand2 for Hand3, and the stranger's changes nothing.
    Obj("Hand2").SetActive(true);
    Vec3 start = Obj(GetParam().object).Position();
    Vec3 drop = start + Vec3{1, 2.5f, 0};
    Drag(start, drop);
    EXPECT_EQ(Hands(), GetParam().hands);
    // Left where it was dropped: the default is ONLY_DRAGABLE.
    RunFor(1.5);
    ExpectNear(Obj(GetParam().object).Position(), drop);
    // The drop is well away from the machine, so a hint that moved cannot have come from an
    // arrival there.
    EXPECT_EQ(maker->count, 0);
    EXPECT_TRUE(Effects().empty());
}

INSTANTIATE_TEST_SUITE_P(Objects, Level8ReleaseTest,
                         ::testing::Values(ReleaseCase{"Flour", "Floor", {false, true, false, false}},
                                           ReleaseCase{"Egg", "Egg", {true, false, true, false}},
                                           ReleaseCase{"Other", "Stranger", {true, true, false, false}}),
                         CaseName());

TEST_F(Level8Test, BackToStartGlidesBackAfterEveryReleaseAndLandsExactly) {
    auto* drag = Component<Brimlow::Scene_8::DragHandler>("Egg");
    // Replaces the default, under which a released object stays where it was dropped.
    drag->dragType = DragType::BACK_TO_START;
    Vec3 start = Obj("Egg").Position();
    // The second round presses at the start position again, so it can grab the egg only if the
    // first glide really brought it back.
    for (Vec3 drop : {Vec3{-3, 3, 0}, Vec3{-7, -1, 0}}) {
        Drag(start, drop);
        Run(3);
        Vec3 partway = Obj("Egg").Position();
        // After three frames the egg must have left the drop without having reached home, which
        // rules out both standing still and jumping back.
        EXPECT_GT(engine::Distance(partway, drop), 0.01f);
        EXPECT_GT(engine::Distance(partway, start), 0.01f);
        RunFor(1.1);
        ExpectNear(Obj("Egg").Position(), start);
    }
}

TEST_F(Level8Test, AGlideBackEndsAtTheDepthItStartedAt) {
    // Made from the template while the scene runs, so it has to be positioned before its first
    // frame, when it records where it started.
    engine::SceneObject& loaf = world.Instantiate(*world.FindByPath("templates/Bread"));
    loaf.SetPosition({4, 3, -0.2f});
    Run(1); // its first frame takes the start
    // The pointer works at depth 0 and the loaf started at -0.2, so the glide has to restore the
    // depth as well as x and y.
    Drag({4, 3, 0}, {1, 4, 0});
    RunFor(1.1);
    ExpectNear(loaf.Position(), {4, 3, -0.2f});
    EXPECT_EQ(Hands(), (std::vector<bool>{true, false, false, false})); // a loaf moves no hint
}

TEST_F(Level8Test, AnIngredientTakenAwayWhileHeldCountsAsLetGo) {
    Pointer(Obj("Floor").Position(), true, true, false);
    Pointer({-2, 1, 0}, false, true, false);
    Obj("Floor").SetActive(false); // as the pouring animation does at its end
    // No frame has run since the flour was switched off, so the hint moves at that very moment.
    EXPECT_EQ(Hands(), (std::vector<bool>{false, true, false, false}));
    // The real release comes later and must not move the chain a second time.
    Pointer({-2, 1, 0}, false, false, true);
    EXPECT_EQ(Hands(), (std::vector<bool>{false, true, false, false}));

    // One that goes while nobody holds it moves nothing.
    Obj("Egg").SetActive(false);
    EXPECT_EQ(Hands(), (std::vector<bool>{false, true, false, false}));
}

// ---------------------------------------------------------------- the machine

TEST_F(Level8Test, TheFlourThenTheEggArriveAndOpenTheButton) {
    Place("Floor", {0, 0, 0});
    EXPECT_EQ(EffectIndices(), (std::vector<int>{7}));
    EXPECT_TRUE(Component<engine::ParticleSystem>("Floor/Dust")->IsPlaying());
    auto* flourAnim = Component<engine::AnimationController>("Floor");
    EXPECT_TRUE(flourAnim->Enabled());
    EXPECT_TRUE(flourAnim->GetBool("isFloor"));
    // The machine keeps hold of the controller of the ingredient that came last; after the egg it
    // is the egg's.
    EXPECT_EQ(maker->animator.Get(), flourAnim);
    EXPECT_EQ(maker->count, 1);
    EXPECT_FALSE(ButtonOpen());

    Place("Egg", {0, 0, 0});
    EXPECT_EQ(EffectIndices(), (std::vector<int>{7, 11}));
    // Only the picture is switched off. The egg's object stays active, so its animation can still
    // run.
    EXPECT_FALSE(Component<engine::SpriteRenderer>("Egg")->Enabled());
    auto* eggAnim = Component<engine::AnimationController>("Egg");
    EXPECT_TRUE(eggAnim->Enabled());
    EXPECT_TRUE(eggAnim->GetBool("isEgg"));
    // Each ingredient has a controller of its own, and only the flag meant for it is set.
    EXPECT_FALSE(eggAnim->GetBool("isFloor"));
    EXPECT_EQ(maker->animator.Get(), eggAnim);
    EXPECT_EQ(maker->count, 2);
    EXPECT_TRUE(ButtonOpen());
}

TEST_F(Level8Test, TheSameIngredientTwiceOpensTheButtonWithoutTheEgg) {
    Place("Floor", {0, 0, 0});
    // Taken out again first, because only a new entry counts.
    Place("Floor", {-6, -3, 0});
    Place("Floor", {0, 0, 0});
    // The count adds up arrivals, not different ingredients, so the flour twice makes 2 and opens
    // the button.
    EXPECT_EQ(maker->count, 2);
    EXPECT_TRUE(ButtonOpen());
    EXPECT_EQ(EffectIndices(), (std::vector<int>{7, 7}));
    EXPECT_TRUE(Component<engine::SpriteRenderer>("Egg")->Enabled());
}

TEST_F(Level8Test, AnythingElseEnteringTheMachineIsIgnored) {
    Place("Stranger", {0, 0, 0});
    EXPECT_EQ(maker->count, 0);
    EXPECT_TRUE(Effects().empty());
    EXPECT_FALSE(Component<engine::AnimationController>("Stranger")->Enabled());
    EXPECT_TRUE(Component<engine::SpriteRenderer>("Stranger")->Enabled());
    // The stranger must not be taken as the machine's animator either; it stays empty until a real
    // ingredient arrives.
    EXPECT_FALSE(maker->animator);
}

struct TapCase {
    const char* name;
    // False leaves the button shut, so that case taps a closed button; the others tap beside an
    // open one.
    bool fill; // both ingredients in first
    Vec3 at;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class Level8MissTest : public Level8Test, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Level8MissTest, ATapThatDoesNotHitTheOpenButtonMakesNothing) {
    if (GetParam().fill) FillMachine();
    // A tap that works turns Hand3 off and Hand4 on. Switching Hand3 on first makes such a change
    // visible.
    Obj("Hand3").SetActive(true);
    Tap(GetParam().at);
    EXPECT_TRUE(Loaves().empty());
    EXPECT_TRUE(Effects().empty());
    EXPECT_TRUE(Active("Hand3"));
    EXPECT_FALSE(Active("Hand4"));
}

INSTANTIATE_TEST_SUITE_P(Places, Level8MissTest,
                         ::testing::Values(TapCase{"ShutButton", false, {0, -2, 0}},
                                           TapCase{"Nothing", true, {5, 3, 0}},
                                           TapCase{"MachineBody", true, {0, 0.5f, 0}},
                                           TapCase{"Board", true, {6, -3, 0}}),
                         CaseName());

TEST_F(Level8Test, EveryTapOnTheOpenButtonMakesALoafAtItsPlace) {
    FillMachine();
    Obj("Hand3").SetActive(true);
    // The button stays open after a tap, so each further tap adds one more loaf at the same place.
    for (size_t taps = 1; taps <= 3; ++taps) {
        TapButton();
        ASSERT_EQ(Loaves().size(), taps);
        ExpectNear(Loaves().back()->Position(), Obj("BreadPos").Position());
    }
    // One effect for each tap, and nothing from the filling, which FillMachine cleared from the
    // journal.
    EXPECT_EQ(EffectIndices(), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(Active("Hand3"));
    EXPECT_TRUE(Active("Hand4"));
    // A loaf made there stays there until it is carried.
    RunFor(1.5);
    ExpectNear(Loaves().front()->Position(), Obj("BreadPos").Position());
}

TEST_F(Level8Test, ATapOnTheInterfaceDoesNotReachTheButtonBehindIt) {
    FillMachine();
    Make("Interface", [](engine::SceneObject& o) { o.AddComponent<engine::InterfaceRoot>(); });
    Make(
        "Cover",
        [](engine::SceneObject& o) {
            auto* rect = o.AddComponent<engine::UiRect>();
            // Anchors from 0 to 1 with no size added stretch the image over its whole parent, so
            // wherever the button appears on screen, the cover lies over it.
            rect->SetAnchorMin({0, 0});
            rect->SetAnchorMax({1, 1});
            rect->SetSizeDelta({0, 0});
            o.AddComponent<engine::Image>();
        },
        world.Find("Interface"));
    // The cover's rectangle has to be worked out before the tap, or there would be nothing on the
    // interface to hit.
    world.LayoutInterface();
    TapButton();
    EXPECT_TRUE(Loaves().empty());
    EXPECT_TRUE(Effects().empty());

    // With the interface off, the same tap makes a loaf. This proves that the button was open all
    // along and that only the cover stopped it.
    world.Find("Interface")->SetActive(false);
    TapButton();
    EXPECT_EQ(Loaves().size(), 1u);
}

// ---------------------------------------------------------------- the board

TEST_F(Level8Test, ALoafOnTheBoardIsTakenShownOffAndTheButtonPointedAtAgain) {
    FillMachine();
    DeliverLoaf();
    // The loaf is used up on arrival, so the board is free for the next one.
    EXPECT_TRUE(Loaves().empty());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(board->count, 1);
    EXPECT_FALSE(Active("Hand4"));
    auto* anim = Component<engine::AnimationController>("Board");
    EXPECT_TRUE(anim->GetBool("isWood"));
    // The show lasts 4 s from the arrival. The checks at about 3.8 s and 4.1 s bracket that
    // moment, when the flag drops and Hand3 returns.
    RunFor(3.8);
    EXPECT_TRUE(anim->GetBool("isWood"));
    EXPECT_FALSE(Active("Hand3"));
    RunFor(0.3);
    EXPECT_FALSE(anim->GetBool("isWood"));
    EXPECT_TRUE(Active("Hand3"));
}

TEST_F(Level8Test, AnythingElseOnTheBoardRaisesTheHookButStaysAndIsNotShownOff) {
    // Switched on so that it can be seen to stay; a loaf would have turned it off.
    Obj("Hand4").SetActive(true);
    Place("Stranger", Obj("Board").Position());
    EXPECT_EQ(raised, 1);
    // The manager counts every entry and the board only loaves, so the two counts part here: 1 and
    // 0.
    EXPECT_EQ(manager->count, 1);
    EXPECT_EQ(board->count, 0);
    EXPECT_TRUE(Obj("Stranger").ActiveInHierarchy());
    EXPECT_FALSE(Obj("Stranger").MarkedForDestruction());
    EXPECT_FALSE(Component<engine::AnimationController>("Board")->GetBool("isWood"));
    EXPECT_TRUE(Active("Hand4"));
    // Outlasts the 4 s after which a loaf would have brought the hint back.
    RunFor(4.5);
    EXPECT_FALSE(Active("Hand3"));
}

// ---------------------------------------------------------------- the level's end

TEST_F(Level8Test, FiveLoavesFinishTheLevelAndTheLastBringsNoHint) {
    FillMachine();
    // Each delivery starts with a tap that turns Hand3 off, so finding it on again 4.1 s later is
    // a new result every round.
    for (int loaf = 1; loaf <= 4; ++loaf) {
        DeliverLoaf();
        RunFor(4.1);
        EXPECT_TRUE(Active("Hand3")) << "after loaf " << loaf;
    }
    EXPECT_FALSE(manager->CompletionStarted());
    DeliverLoaf();
    EXPECT_EQ(manager->count, 5);
    EXPECT_TRUE(manager->CompletionStarted());
    RunFor(3.8);
    // At 3.8 s nothing has been paid or unlocked. The checks after the next 0.3 s therefore pin
    // the reward to the 4 s mark.
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 1);
    RunFor(0.3); // 4 s: the reward, the stars and the unlock
    EXPECT_GE(Coins(), 100);
    EXPECT_LE(Coins(), 149);
    EXPECT_EQ(Component<engine::Text>("Coins")->text, std::to_string(Coins()));
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 9);
    EXPECT_GE(LitStars(), 1);
    EXPECT_TRUE(Component<engine::ParticleSystem>("Particles")->IsPlaying());
    EXPECT_EQ(EffectIndices().back(), 18);
    EXPECT_FALSE(Active("Hand3")); // no hint after the fifth loaf
    EXPECT_FALSE(Active("Panel"));
    // Brings the time to 5.4 s, just before the panel is due; the next step reaches 5.6 s, just
    // after it.
    RunFor(1.3);
    EXPECT_FALSE(Active("Panel"));
    RunFor(0.2); // 5.5 s after the fifth loaf
    EXPECT_TRUE(Active("Panel"));
    EXPECT_FALSE(Active("Hand3"));
}

TEST_F(Level8Test, FourArrivalsDoNotFinish) {
    // Strangers count towards the end of the level just as loaves do, which lets the test make
    // arrivals without filling the machine.
    for (int i = 0; i < 4; ++i) StrangerVisitsBoard();
    EXPECT_EQ(manager->count, 4);
    // Longer than the 5.5 s a full completion takes, so one started by mistake would have paid and
    // opened the panel by now.
    RunFor(6);
    EXPECT_FALSE(manager->CompletionStarted());
    EXPECT_EQ(Coins(), 0);
    EXPECT_FALSE(Active("Panel"));
}

TEST_F(Level8Test, ArrivalsAfterTheFifthAreCountedButPayOnce) {
    world.Settings().SetInt("Level", 10);
    for (int i = 0; i < 5; ++i) StrangerVisitsBoard();
    // The completion has started but the reward, due at 4 s, is still to come, so the three extra
    // arrivals fall in the middle of it.
    RunFor(2);
    for (int i = 0; i < 3; ++i) StrangerVisitsBoard();
    EXPECT_EQ(manager->count, 8);
    RunFor(4);
    int paid = Coins();
    EXPECT_GE(paid, 100);
    EXPECT_LE(paid, 149);
    // Time enough for a second completion to run its full course, had one of the extra arrivals
    // started it.
    RunFor(8);
    EXPECT_EQ(Coins(), paid);
    std::vector<int> effects = EffectIndices();
    // Effect 18 comes with the completion, so finding it once backs up what the coins show.
    EXPECT_EQ(std::count(effects.begin(), effects.end(), 18), 1);
    EXPECT_TRUE(Active("Panel"));
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 10); // never lowered
}

} // namespace
