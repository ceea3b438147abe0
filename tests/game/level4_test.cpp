// The tapping level: six handlers report every press, the hint moves one object on a second
// after a press that hits, the sixth press ends the level, and the lower kind of object
// swaps its picture, puffs smoke and slowly turns red.
#include <charconv>
#include <optional>

#include "engine/animation.hpp"
#include "engine/particles.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game_test_support.hpp"
#include "levels/scene_4/click_handler.hpp"
#include "levels/scene_4/game_manager.hpp"

using namespace game_testing;
using Brimlow::ClickHandler;
using Brimlow::Scene_4::GameManager;

namespace {

const engine::Vec3 kEmpty{0, -4, 0}; // no collider there

// Each test plays on a freshly loaded scene with objects, hands and handlers numbered 0 to 5. A
// press makes all six handlers report, so the manager's count rises by 6 per press, while
// countHand rises by 1 only when the press hits a tappable object. Most expected numbers below
// come from these two rates.
class Level4Test : public GameTest {
protected:
    // Set up here and not in a constructor, because ASSERT_NE returns from the function it is in
    // and so needs one returning void.
    void SetUp() override {
        world.Log().SetEcho(false);
        pointerAfter = PointerAfter::Rest;
        world.LoadSceneFile(FixturesDir() / "game/level4/Taps.json", "Taps");
        Run(1);
        manager = GameManager::instance.Get();
        ASSERT_NE(manager, nullptr);
    }

    // Hides the inherited Obj that takes a path, which is why other lookups in this file go
    // through world.FindByPath. The result is dereferenced unchecked, so k must be 0 to 5.
    engine::SceneObject& Obj(int k) { return *world.FindByPath("Obj" + std::to_string(k)); }
    engine::SceneObject& Hand(int k) { return *world.FindByPath("Hand" + std::to_string(k)); }
    ClickHandler& Handler(int k) { return *Obj(k).GetComponent<ClickHandler>(); }
    // The collider is the gate: while it is disabled, a press at the object's position does not
    // count as a hit.
    bool Tappable(int k) { return Obj(k).GetComponent<engine::BoxCollider>()->Enabled(); }
    // Asked only about 0, 1, 3 and 4, the objects of the upper kind. The lid is dereferenced
    // unchecked, so it must still exist.
    bool Opened(int k) {
        return world.FindByPath("Obj" + std::to_string(k) + "/Lid")
            ->GetComponent<engine::AnimationController>()
            ->GetBool("isOpen");
    }
    // Lists the hands in ascending order, so a test can compare the whole set at once and also
    // catch a hand that should be hidden.
    std::vector<int> ShownHands() {
        std::vector<int> shown;
        for (int k = 0; k < 6; ++k)
            if (Hand(k).ActiveSelf()) shown.push_back(k);
        return shown;
    }

    void TapObj(int k) { Tap(Obj(k).Position()); }
    // Taps objects 0 to k-1 in turn, each after its hint has arrived.
    void PlayUpTo(int k) {
        for (int i = 0; i < k; ++i) {
            TapObj(i);
            // The hint takes one second and enables the next object's collider. With a shorter
            // wait the next tap would miss.
            RunFor(1.1);
        }
    }

    int EffectCount(int index) {
        int n = 0;
        for (const auto& e : Effects())
            if (e["index"] == index) ++n;
        return n;
    }
    // Tint values are written as fractions; the counts as whole numbers.
    std::vector<float> TintLines() {
        std::vector<float> out;
        for (const auto& line : world.Log().Lines()) {
            // The decimal point is what tells a tint line from a count line in the shared log.
            if (line.find('.') == std::string::npos) continue;
            float v = 0;
            std::from_chars(line.data(), line.data() + line.size(), v);
            out.push_back(v);
        }
        return out;
    }
    std::vector<std::string> CountLines() {
        std::vector<std::string> out;
        for (const auto& line : world.Log().Lines())
            if (line.find('.') == std::string::npos) out.push_back(line);
        return out;
    }

    GameManager* manager = nullptr;
};

TEST_F(Level4Test, OnePressGivesSixReportsAndMovesTheHintOneSecondLater) {
    TapObj(0);
    EXPECT_EQ(manager->count, 6);
    EXPECT_EQ(manager->countHand, 1);
    EXPECT_EQ(CountLines(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(Opened(0));
    EXPECT_EQ(EffectCount(ClickHandler::kUpperEffect), 6) << "every handler reacts to the press";
    EXPECT_EQ(ShownHands(), std::vector<int>{}) << "the tagged object hides its hand at once";
    EXPECT_FALSE(Tappable(1));

    // 0.9 s and then 1.05 s in total bracket the one-second delay of the hint.
    RunFor(0.9);
    EXPECT_FALSE(Tappable(1));
    RunFor(0.15);
    EXPECT_TRUE(Tappable(1));
    EXPECT_EQ(ShownHands(), std::vector<int>{1});
}

// Shares its name with a struct in the level 3 tests. Both sit in unnamed namespaces, so they do
// not clash when linked together.
struct MissCase {
    const char* name;
    int object; // -1: empty space
};

class MissTest : public Level4Test, public ::testing::WithParamInterface<MissCase> {};

TEST_P(MissTest, CountsSixReportsButChangesNothing) {
    const MissCase& c = GetParam();
    if (c.object < 0)
        Tap(kEmpty);
    else
        TapObj(c.object);
    // Outlasts the one-second hint delay, so a hint wrongly started by a miss would have arrived
    // by now.
    RunFor(1.5);
    EXPECT_EQ(manager->count, 6);
    EXPECT_EQ(manager->countHand, 0);
    EXPECT_EQ(Effects().size(), 0u);
    for (int k : {0, 1, 3, 4}) EXPECT_FALSE(Opened(k)) << k;
    EXPECT_FALSE(Tappable(1));
    EXPECT_EQ(ShownHands(), std::vector<int>{}) << "only the tagged object's hand went";
    EXPECT_TRUE(world.Log().Warnings().empty());
}

INSTANTIATE_TEST_SUITE_P(Presses, MissTest,
                         ::testing::Values(MissCase{"EmptySpace", -1}, MissCase{"ObjectStillDisabled", 1},
                                           MissCase{"LowerObjectStillDisabled", 2}),
                         CaseName());

TEST_F(Level4Test, SixPressesOnNothingFinishTheLevel) {
    for (int i = 0; i < 5; ++i) Tap(kEmpty);
    // Five presses with six reports each make 30. The sixth press brings 36 and ends the level,
    // even though nothing was hit.
    EXPECT_EQ(manager->count, 30);
    Tap(kEmpty);
    EXPECT_EQ(manager->count, 36);
    EXPECT_FALSE(world.Settings().HasKey("Level"));

    // 1.9 s and then 2.05 s bracket the unlock, two seconds after the sixth press.
    RunFor(1.9);
    EXPECT_FALSE(world.Settings().HasKey("Level"));
    RunFor(0.15);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), GameManager::kUnlockValue);
    EXPECT_FALSE(world.Settings().HasKey("Coins")) << "the reward comes five seconds after the unlock";

    // 2.05 + 4.9 = 6.95 s, just short of the reward at seven seconds. The next 0.15 s crosses it.
    RunFor(4.9);
    EXPECT_FALSE(world.Settings().HasKey("Coins"));
    RunFor(0.15);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_FALSE(world.FindByPath("CompletePanel")->ActiveSelf());
    RunFor(1.5);
    EXPECT_TRUE(world.FindByPath("CompletePanel")->ActiveSelf());
    EXPECT_EQ(EffectCount(18), 1);
}

TEST_F(Level4Test, PlayedInOrderEachHintShowsAloneAndEveryObjectReacts) {
    for (int k = 0; k < 6; ++k) {
        if (k > 0) {
            EXPECT_EQ(ShownHands(), std::vector<int>{k}) << "before tap " << k;
        }
        EXPECT_TRUE(Tappable(k));
        TapObj(k);
        RunFor(1.1);
    }
    EXPECT_EQ(manager->count, 36);
    EXPECT_EQ(ShownHands(), std::vector<int>{}) << "the last hand goes with the last press";
    for (int k : {0, 1, 3, 4}) EXPECT_TRUE(Opened(k)) << k;
    // Every handler applies its own picture in turn; the last one's stays.
    EXPECT_EQ(Obj(2).GetComponent<engine::SpriteRenderer>()->sprite.path, "art/off.svg");
    EXPECT_EQ(Obj(5).GetComponent<engine::SpriteRenderer>()->sprite.path, "art/off.svg");
    // Four upper objects times six handlers make 24, and two lower ones times six make 12.
    EXPECT_EQ(EffectCount(ClickHandler::kUpperEffect), 24);
    EXPECT_EQ(EffectCount(ClickHandler::kLowerEffect), 12);
    // Handler 3 holds the lid of object 4, not its own: a handler keeps the parts of the object
    // that was hit, whichever object it sits on itself.
    EXPECT_EQ(Handler(3).animator.Get(), world.FindByPath("Obj4/Lid")->GetComponent<engine::AnimationController>())
        << "the last upper object acted on";
    EXPECT_EQ(Handler(3).currentType, ClickType::LOWER_BTN) << "the kind of the last object hit";
    RunFor(8.5);
    EXPECT_TRUE(world.FindByPath("CompletePanel")->ActiveSelf());
}

TEST_F(Level4Test, TheLowerObjectPuffsSmokeAndTurnsRedOverTenSeconds) {
    // Object 2 becomes tappable only after hits on 0 and 1 have moved the hint there.
    PlayUpTo(2);
    auto* rend = Obj(2).GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(rend->color, (engine::Color{1, 1, 1, 1}));
    TapObj(2);
    EXPECT_TRUE(world.FindByPath("Obj2/Smoke")->GetComponent<engine::ParticleSystem>()->IsPlaying());
    EXPECT_EQ(rend->color.r, 1.0f);
    EXPECT_LT(rend->color.g, 1.0f);
    EXPECT_GT(rend->color.g, 0.99f);
    EXPECT_EQ(rend->color.g, rend->color.b);

    RunFor(5);
    // Green and blue fall from 1 to 0.5 over ten seconds, so after five they stand at 1 - 0.5 * 5
    // / 10 = 0.75.
    EXPECT_NEAR(rend->color.g, 0.75f, 0.01f);
    // 10.1 s in total. The tint stops at exactly 0.5 and does not go on darkening.
    RunFor(5.1);
    EXPECT_EQ(rend->color, (engine::Color{1, 0.5f, 0.5f, 1}));
    std::vector<float> tints = TintLines();
    ASSERT_FALSE(tints.empty());
    EXPECT_EQ(tints.back(), 0.5f);
    // Read backwards the values must never fall, which means they never rise in log order. Equal
    // neighbours are allowed, as six routines write in each frame.
    EXPECT_TRUE(std::is_sorted(tints.rbegin(), tints.rend())) << "one press: the tint only deepens";

    // The routines never end on their own: six of them, each writing every frame.
    size_t before = world.Log().Lines().size();
    Run(1);
    EXPECT_EQ(world.Log().Lines().size() - before, 6u);
}

TEST_F(Level4Test, PressingTheLowerObjectAgainStartsSixMoreTintsThatLightenIt) {
    PlayUpTo(2);
    TapObj(2);
    // Four seconds bring green to about 0.8, clearly apart from the fresh value near 1 expected
    // after the second press.
    RunFor(4);
    auto* rend = Obj(2).GetComponent<engine::SpriteRenderer>();
    float deep = rend->color.g;
    EXPECT_LT(deep, 0.85f);
    TapObj(2);
    Run(1);
    EXPECT_GT(rend->color.g, 0.99f) << "the newest routines write last";
    size_t before = world.Log().Lines().size();
    Run(1);
    // The six routines of the first press still run beside the six new ones, and each logs one
    // line per frame.
    EXPECT_EQ(world.Log().Lines().size() - before, 12u);
    EXPECT_EQ(manager->countHand, 4) << "an already tapped object moves the hint like the current one";
}

TEST_F(Level4Test, TwoQuickHitsStillShowEveryHintInTurn) {
    TapObj(0);
    RunFor(0.2);
    // The two hints are due at 1.0 s and 1.2 s after the first press. The checks fall at 1.05 s
    // and 1.35 s, so each one sees exactly one new hint.
    TapObj(0);
    EXPECT_EQ(manager->countHand, 2);
    RunFor(0.85);
    EXPECT_EQ(ShownHands(), std::vector<int>{1});
    EXPECT_TRUE(Tappable(1));
    EXPECT_FALSE(Tappable(2));
    RunFor(0.3);
    EXPECT_EQ(ShownHands(), std::vector<int>{2});
    EXPECT_TRUE(Tappable(2));
}

TEST_F(Level4Test, QuickHitsAtTheEndNeitherReachPastTheLastObjectNorBringAHandBack) {
    PlayUpTo(4);
    EXPECT_EQ(ShownHands(), std::vector<int>{4});
    TapObj(0); // the fifth hit: hand 5 is due in a second
    RunFor(0.2);
    TapObj(0); // the sixth, before it comes: the level ends
    EXPECT_EQ(manager->countHand, 6);
    RunFor(1.5);
    // The fifth hit's delayed step still enables the last collider. Only the showing of the hand
    // is dropped once the level is done.
    EXPECT_TRUE(Tappable(5));
    EXPECT_EQ(ShownHands(), std::vector<int>{}) << "no hint once the level is done";
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(Level4Test, PressesAfterTheSixthKeepCountingButPayOnce) {
    for (int i = 0; i < 6; ++i) {
        TapObj(0);
        RunFor(1.1);
    }
    EXPECT_EQ(ShownHands(), std::vector<int>{});
    for (int i = 0; i < 3; ++i) {
        // Switched on by hand, because it is already hidden by now and the press could not
        // otherwise be seen to hide it.
        Hand(5).SetActive(true);
        TapObj(0);
        EXPECT_FALSE(Hand(5).ActiveSelf()) << "every report past the end hides the last hand again";
    }
    // Nine presses in all: 9 * 6 = 54 reports, and nine hits for the hint count.
    EXPECT_EQ(manager->count, 54);
    EXPECT_EQ(manager->countHand, 9) << "the count of hints goes on rising";
    RunFor(12);
    EXPECT_EQ(ShownHands(), std::vector<int>{});
    EXPECT_EQ(EffectCount(18), 1);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    // Starting from no coins, one reward lies between 100 and 149. A second one would bring at
    // least 200.
    EXPECT_LE(coins, 149);
    EXPECT_TRUE(world.FindByPath("CompletePanel")->ActiveSelf());
}

TEST_F(Level4Test, CompletingKeepsAHigherUnlockedLevel) {
    world.Settings().SetInt("Level", 7);
    for (int i = 0; i < 6; ++i) Tap(kEmpty);
    // Covers the unlock at two seconds, the reward at seven and the panel, which appears within
    // another 1.5 s.
    RunFor(9);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 7);
    EXPECT_TRUE(world.FindByPath("CompletePanel")->ActiveSelf());
}

struct TagCase {
    const char* name;
    const char* tag;
    bool handHidden;
};

class TagTest : public Level4Test, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TagTest, OnlyAPlayerTaggedHandlerHidesItsHand) {
    // Changed after the scene has already run a frame, so it is the tag at the time of the press
    // that counts. The tap goes to empty space, since hiding the hand does not need a hit.
    Obj(0).SetTag(GetParam().tag);
    Tap(kEmpty);
    EXPECT_EQ(Hand(0).ActiveSelf(), !GetParam().handHidden);
}

INSTANTIATE_TEST_SUITE_P(Tags, TagTest,
                         ::testing::Values(TagCase{"Player", "Player", true}, TagCase{"Untagged", "Untagged", false},
                                           TagCase{"OtherCase", "player", false}),
                         CaseName());

TEST_F(Level4Test, APressOnTheInterfaceReachesNoObjectBehindIt) {
    Make("Interface", [&](engine::SceneObject& o) {
        o.AddComponent<engine::InterfaceRoot>();
        // Far larger than the view, so that the object's position lies behind the panel.
        o.AddComponent<engine::UiRect>()->SetSizeDelta({4000, 4000});
        o.AddComponent<engine::Image>()->hit = true;
    });
    world.LayoutInterface();
    TapObj(0);
    EXPECT_EQ(manager->count, 6) << "still a press, still six reports";
    EXPECT_EQ(manager->countHand, 0);
    EXPECT_FALSE(Opened(0));
    EXPECT_EQ(Effects().size(), 0u);
}

TEST_F(Level4Test, AColliderWithoutAHandlerIsNoTappableObject) {
    Make("Shelf", [&](engine::SceneObject& o) {
        // Puts a collider exactly where the other tests find nothing, so the press hits something
        // that has no handler.
        o.SetPosition({kEmpty.x, kEmpty.y, 0});
        o.AddComponent<engine::BoxCollider>()->SetSize({2, 2});
    });
    Run(1);
    Tap(kEmpty);
    RunFor(1.2);
    EXPECT_EQ(manager->count, 6);
    EXPECT_EQ(manager->countHand, 0);
    EXPECT_EQ(Effects().size(), 0u);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(Level4Test, APressedObjectWithoutItsPartsStillCountsAndMovesTheHint) {
    // An upper object with no child and a lower one with no renderers or smoke.
    world.Destroy(*world.FindByPath("Obj0/Lid"));
    Run(1);
    TapObj(0);
    EXPECT_EQ(manager->countHand, 1);
    EXPECT_EQ(Handler(0).animator.Get(), nullptr);
    RunFor(1.1);
    TapObj(1);
    RunFor(1.1);
    // Only the pressed object's own handler is emptied, yet the picture stays as it was after all
    // six react. They take these parts from the object that was hit, and each one skips what is
    // absent but still plays its sound.
    Handler(2).currentSprite = {};
    Handler(2).spriteRenderer = {};
    Handler(2).smokeParticles = {};
    TapObj(2);
    EXPECT_EQ(manager->count, 18);
    EXPECT_EQ(manager->countHand, 3);
    EXPECT_EQ(EffectCount(ClickHandler::kLowerEffect), 6);
    EXPECT_EQ(Obj(2).GetComponent<engine::SpriteRenderer>()->sprite.path, "art/lock.svg");
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(Level4Test, TheManagerIsTheInstanceAndListensToTheNamedHandler) {
    // One subscriber here, and a raise made by hand counts as one report. A press gives six
    // because six handlers react to it.
    EXPECT_EQ(Handler(0).onCompleteCurrentAction.Size(), 1u);
    Handler(0).onCompleteCurrentAction.Raise();
    EXPECT_EQ(manager->count, 1);
    world.Destroy(*world.FindByPath("GameManager"));
    // The instance reads null after this frame. The fixture's manager pointer still refers to the
    // destroyed object and must not be used from here on.
    Run(1);
    EXPECT_EQ(GameManager::instance.Get(), nullptr);
    Tap(kEmpty); // handlers with no manager: nothing to report to, nothing fails
    EXPECT_TRUE(world.Log().Warnings().empty());
}

} // namespace
