// Level 9, the vegetables: dragging the chilli and the onion, the cutting station that turns
// them into pieces in the tray, and the controller that counts the cuts and ends the level,
// on a small copy of the level's scene.
#include <algorithm>
#include <set>

#include "engine/physics.hpp"
#include "game_test_support.hpp"
#include "levels/scene_9/cutting_handler.hpp"
#include "levels/scene_9/drag_handler.hpp"
#include "levels/scene_9/game_manager.hpp"
#include "levels/scene_9/piece_scatter.hpp"

using namespace game_testing;
using engine::Vec3;

namespace {

// Drives the cutting level with a simulated pointer and reads back what changed: active objects,
// pieces in the tray, log lines, recorded effects and stored settings. The constructor loads the
// scene and runs one frame before a test body starts. Cut and CutNow carry a vegetable to the
// station, whose handler produces the pieces while the manager counts, and the second count starts
// the timed completion. RunFor then stops the clock just before and just after an expected moment.
// The closing test needs no level scene and scatters pieces on the plain GameTest fixture.
class Level9Test : public GameTest {
protected:
    Level9Test() {
        world.Log().SetEcho(false);
        world.LoadSceneFile(FixturesDir() / "game" / "level9" / "scenes" / "Cutting.json", "Cutting");
        Run(1);
        camera = world.MainCamera();
        pointerView = camera;
        manager = Obj("GameManager").GetComponent<Brimlow::Scene_9::GameManager>();
    }

    bool Active(const std::string& path) { return Obj(path).ActiveSelf(); }

    // Both positions are read at the moment of the call, so a vegetable that is still gliding home
    // is picked up where it is.
    void Cut(const std::string& vegetable) { Drag(Obj(vegetable).Position(), Obj("CuttingStation").Position()); }
    // Drags a vegetable towards the station and lets go in the frame it is cut, so the
    // clock from here on counts from the cut.
    void CutNow(const std::string& vegetable) {
        engine::SceneObject& veg = Obj(vegetable);
        Vec3 from = veg.Position(), to = Obj("CuttingStation").Position();
        // The three flags are pressed this frame, held, and released this frame; a drag step has
        // only the middle one set.
        Pointer(from, true, true, false);
        // The path is split into 40 equal steps, so i = 20 is halfway. The loop also stops once
        // the vegetable goes inactive, which is the sign that the station has taken it.
        for (int i = 1; i <= 40 && veg.ActiveSelf(); ++i)
            Pointer(from + (to - from) * (static_cast<float>(i) / 40.0f), false, true, false);
        // A fatal assertion returns from this helper alone, so the calling test goes on with its
        // own checks afterwards.
        ASSERT_FALSE(veg.ActiveSelf()) << vegetable << " never reached the station";
        // Input is reset without a release event. A test that wants the release must send it
        // itself.
        world.SetInput({});
    }

    // Names come back in child order, which is the order in which pieces were added to the tray.
    // Pieces with another parent do not show up here.
    std::vector<std::string> PieceNames() {
        std::vector<std::string> out;
        for (const engine::SceneObject* piece : Obj("Tray/Tray_Front").Children()) out.push_back(piece->Name());
        return out;
    }
    // An object that only a name tells apart from a vegetable, put on the station.
    engine::SceneObject& Intruder(const std::string& name) {
        // Without gravity the object stays where it was made instead of falling off the station.
        // No position is set, so the tests count on the default place overlapping the station.
        return Make(name, [](engine::SceneObject& o) {
            o.AddComponent<engine::BoxCollider>()->SetTrigger(true);
            o.AddComponent<engine::RigidBody>()->gravityScale = 0;
        });
    }

    engine::Camera* camera = nullptr;
    Brimlow::Scene_9::GameManager* manager = nullptr;
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---------------------------------------------------------------- dragging

TEST_F(Level9Test, AVegetableReleasedAwayFromTheStationGlidesBackAndHidesItsHand) {
    // Taken before the press, because the vegetable follows the pointer from then on. Pressing
    // exactly at its centre means that it should later sit exactly under the pointer.
    Vec3 start = Obj("Onion").Position();
    Pointer(start, true, true, false);
    Pointer({-2, 3, 0}, false, true, false);
    ExpectNear(Obj("Onion").Position(), {-2, 3, 0});
    EXPECT_TRUE(Active("OnionHand")); // the press alone hides nothing
    Pointer({-2, 3, 0}, false, false, true);
    EXPECT_FALSE(Active("OnionHand"));
    EXPECT_TRUE(Active("ChilliHand"));
    EXPECT_TRUE(Active("Onion"));

    RunFor(0.15);
    // After 0.15 seconds the vegetable must have left the drop point but not yet arrived. This
    // tells a glide apart from a jump straight home.
    Vec3 partway = Obj("Onion").Position();
    EXPECT_GT(engine::Distance(partway, start), 0.05f);
    EXPECT_LT(engine::Distance(partway, start), engine::Distance({-2, 3, 0}, start));
    // Together with the 0.15 seconds above this makes 1.1 seconds, by which time the glide must be
    // over.
    RunFor(0.95);
    ExpectNear(Obj("Onion").Position(), start);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(manager->count, 0);
}

TEST_F(Level9Test, TheStartIsWhereTheVegetableStoodBeforeItsFirstFrame) {
    auto* chilli = Obj("Chilli").GetComponent<Brimlow::Scene_9::DragHandler>();
    ExpectNear(chilli->startPos, {-5, 2, 0});
    // Dropped twice: it comes back to the same place both times.
    Drag({-5, 2, 0}, {-3, -3, 0});
    RunFor(0.4);
    // The second drag starts from wherever the chilli is 0.4 seconds after the first drop. A start
    // position taken again at each press could then end up somewhere other than (-5, 2, 0).
    Drag(Obj("Chilli").Position(), {-7, 4, 0});
    RunFor(1.1);
    ExpectNear(Obj("Chilli").Position(), {-5, 2, 0});
}

// ---------------------------------------------------------------- cutting

TEST_F(Level9Test, TheChilliOnTheStationBecomesFivePiecesAtTheDropPointUnderTheTray) {
    Cut("Chilli");
    // The cut vegetable is switched off, not destroyed, so it can still be looked up by name
    // afterwards.
    EXPECT_FALSE(Active("Chilli"));
    EXPECT_EQ(PieceNames(), std::vector<std::string>(5, "ChilliPiece(Clone)"));
    for (const engine::SceneObject* piece : Obj("Tray/Tray_Front").Children())
        ExpectNear(piece->Position(), Obj("Tray/PiecesDrop").Position());
    EXPECT_EQ(manager->count, 1);
    // The manager logs its running count, so the log gives a second view of how many cuts it has
    // seen.
    EXPECT_EQ(world.Log().Lines(), (std::vector<std::string>{"1"}));
}

TEST_F(Level9Test, AVegetableCutWhileHeldTakesItsHintWithIt) {
    // The release goes to the pressed object, which is gone by then: it never arrives.
    CutNow("Chilli");
    Pointer(Obj("CuttingStation").Position(), false, false, true);
    // Normally the release hides the hand. Here the cut has to do it, since no release reaches the
    // chilli. The board's hand stays because one vegetable is still left.
    EXPECT_FALSE(Active("ChilliHand"));
    EXPECT_TRUE(Active("OnionHand"));
    EXPECT_TRUE(Active("BoardHand"));
}

TEST_F(Level9Test, EachCutChimesBeforeItChops) {
    Cut("Onion");
    RunFor(1.0);
    Cut("Chilli");
    // Each cut gives the pair 3, 8: the chime that goes with the count, then the chop from the
    // station itself. The order within the pair is part of the check.
    ASSERT_EQ(EffectIndices(), (std::vector<int>{3, 8, 3, 8}));
    std::vector<std::string> ops;
    for (const auto& e : Effects()) ops.push_back(e["op"].get<std::string>());
    EXPECT_EQ(ops, (std::vector<std::string>{"PlayEffectComplete", "PlayEffect", "PlayEffectComplete", "PlayEffect"}));
    // New pieces are appended behind the old ones, so the five rings of the first cut come before
    // the chilli pieces.
    EXPECT_EQ(PieceNames(),
              (std::vector<std::string>{"OnionRing(Clone)", "OnionRing(Clone)", "OnionRing(Clone)", "OnionRing(Clone)",
                                        "OnionRing(Clone)", "ChilliPiece(Clone)", "ChilliPiece(Clone)",
                                        "ChilliPiece(Clone)", "ChilliPiece(Clone)", "ChilliPiece(Clone)"}));
}

// A name that is not exactly "Chilli" or "Onion" changes nothing, however it looks.
struct IntruderCase {
    // A label made of letters only, since googletest does not accept spaces or brackets in a test
    // name. The real object name is kept apart in objectName.
    const char* name;
    const char* objectName;
};
// googletest finds this by argument lookup and prints the label in its messages, where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const IntruderCase& c, std::ostream* os) { *os << c.name; }

class Level9IntruderTest : public Level9Test, public ::testing::WithParamInterface<IntruderCase> {};

TEST_P(Level9IntruderTest, AnotherObjectOnTheStationIsNeitherCutNorCounted) {
    engine::SceneObject& other = Intruder(GetParam().objectName);
    // Gives the physics several frames to report the overlap, so that an unchanged scene means the
    // object was ignored and not merely unseen so far.
    RunFor(0.2);
    EXPECT_TRUE(other.ActiveSelf());
    EXPECT_TRUE(PieceNames().empty());
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(manager->count, 0);
    EXPECT_TRUE(world.Log().Lines().empty());
}

// "ChilliPiece(Clone)" is the name the pieces themselves carry, so a piece touching the station
// must not be cut again. The other names differ from a vegetable's by case, suffix or a single
// space.
INSTANTIATE_TEST_SUITE_P(Names, Level9IntruderTest,
                         ::testing::Values(IntruderCase{"Tomato", "Tomato"}, IntruderCase{"LowerCase", "chilli"},
                                           IntruderCase{"Copy", "Chilli(Clone)"},
                                           IntruderCase{"Piece", "ChilliPiece(Clone)"},
                                           IntruderCase{"TrailingSpace", "Onion "}),
                         CaseName());

// ---------------------------------------------------------------- completion

struct OrderCase {
    const char* name;
    const char* first;
    const char* second;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class Level9OrderTest : public Level9Test, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(Level9OrderTest, TheSecondCutFinishesTheLevelFourSecondsOnWithThePanelTwoLater) {
    Cut(GetParam().first);
    // Longer than the four plus two seconds of a completion, so one wrongly started by the first
    // cut would already show.
    RunFor(6.5);
    EXPECT_TRUE(Active("BoardHand"));
    EXPECT_FALSE(manager->isDone);
    EXPECT_FALSE(world.Settings().HasKey("Level"));

    // CutNow rather than Cut, because the checks below leave only a tenth of a second on either
    // side of each moment.
    CutNow(GetParam().second);
    EXPECT_FALSE(Active("BoardHand"));
    EXPECT_TRUE(manager->isDone);
    EXPECT_EQ(world.Log().Lines(), (std::vector<std::string>{"1", "2"}));
    // The clock now stands at 3.9 seconds after the cut, and the next step takes it to 4.1, so the
    // reward must fall in between.
    RunFor(3.9);
    EXPECT_FALSE(world.Settings().HasKey("Level"));
    EXPECT_FALSE(world.Settings().HasKey("Coins"));
    RunFor(0.2);
    EXPECT_EQ(world.Settings().GetInt("Level", 0), 10);
    int coins = world.Settings().GetInt("Coins", 0);
    // Nothing was stored before, so the whole sum is this one reward.
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_EQ(EffectIndices().back(), 18);
    EXPECT_FALSE(Active("Panel"));
    // The panel is bracketed in the same way: 5.9 seconds after the cut it is still hidden, and at
    // 6.1 it is shown.
    RunFor(1.8);
    EXPECT_FALSE(Active("Panel"));
    RunFor(0.2);
    EXPECT_TRUE(Active("Panel"));
    EXPECT_TRUE(Active("Star1"));
}

INSTANTIATE_TEST_SUITE_P(Orders, Level9OrderTest,
                         ::testing::Values(OrderCase{"ChilliFirst", "Chilli", "Onion"},
                                           OrderCase{"OnionFirst", "Onion", "Chilli"}),
                         CaseName());

TEST_F(Level9Test, ALaterCutCountsAndChimesButFinishesTheLevelOnlyOnce) {
    Cut("Chilli");
    Cut("Onion");
    // A second chilli arrives while the completion is on its way.
    Intruder("Chilli");
    RunFor(0.1);
    EXPECT_EQ(manager->count, 3);
    EXPECT_EQ(EffectIndices(), (std::vector<int>{3, 8, 3, 8, 3, 8}));
    EXPECT_EQ(PieceNames().size(), 15u);
    RunFor(7);
    std::vector<int> effects = EffectIndices();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), 18), 1);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    // Two rewards would add up to at least 200, so this limit also proves that the level paid
    // once.
    EXPECT_LE(coins, 149);
}

TEST_F(Level9Test, ALevelAlreadyFurtherOnKeepsItsUnlock) {
    world.Settings().SetInt("Level", 12);
    Cut("Chilli");
    Cut("Onion");
    RunFor(6.1);
    // Finishing this level offers 10, which is below the stored 12 and must not replace it.
    EXPECT_EQ(world.Settings().GetInt("Level", 0), 12);
    EXPECT_TRUE(Active("Panel"));
}

// ---------------------------------------------------------------- a scene missing parts

TEST_F(Level9Test, WithoutATrayThePiecesStillComeOutAtTheDropPoint) {
    Obj("Tray/Tray_Front").SetActive(false); // look-ups see active objects only
    Cut("Onion");
    // The rings are gathered from the whole world, because without an active tray they have no
    // parent to list them under.
    std::vector<engine::SceneObject*> rings;
    for (const auto& o : world.Objects())
        if (o->Name() == "OnionRing(Clone)") rings.push_back(o.get());
    ASSERT_EQ(rings.size(), 5u);
    for (engine::SceneObject* ring : rings) {
        EXPECT_EQ(ring->Parent(), nullptr);
        ExpectNear(ring->Position(), Obj("Tray/PiecesDrop").Position());
    }
    EXPECT_TRUE(world.Log().Warnings().empty());
    EXPECT_EQ(EffectIndices(), (std::vector<int>{3, 8}));
}

TEST_F(Level9Test, WithoutADropPointThePiecesComeOutOnTheStation) {
    // An empty reference makes the handler fall back to the station's own position.
    Obj("CuttingStation").GetComponent<Brimlow::Scene_9::CuttingHandler>()->vegiPos = {};
    Cut("Chilli");
    ASSERT_EQ(PieceNames().size(), 5u);
    for (const engine::SceneObject* piece : Obj("Tray/Tray_Front").Children())
        ExpectNear(piece->Position(), Obj("CuttingStation").Position());
}

TEST_F(Level9Test, AStationWithoutSubscribersStillCutsButNothingCounts) {
    // A station of its own, not the manager's: cutting works, no count and no chime.
    Obj("CuttingStation").SetActive(false);
    // Nobody subscribes to this station's cuts, which separates the handler's own work from what
    // the manager adds.
    Make("SpareStation", [this](engine::SceneObject& o) {
        o.SetPosition({0, 0, 0});
        auto* box = o.AddComponent<engine::BoxCollider>();
        box->SetTrigger(true);
        box->SetSize({2, 2});
        auto* station = o.AddComponent<Brimlow::Scene_9::CuttingHandler>();
        station->vegitables = {world.FindByPath("templates/ChilliPiece")->Ref(),
                               world.FindByPath("templates/OnionRing")->Ref()};
        station->vegiPos = Obj("Tray/PiecesDrop").Ref();
    });
    Drag(Obj("Chilli").Position(), {0, 0, 0});
    EXPECT_FALSE(Active("Chilli"));
    EXPECT_EQ(PieceNames().size(), 5u);
    // The 8 comes from the station alone. The 3 of the other tests is missing because it belongs
    // to the counting side.
    EXPECT_EQ(EffectIndices(), (std::vector<int>{8}));
    EXPECT_EQ(manager->count, 0);
}

// ---------------------------------------------------------------- the pieces settling

TEST_F(GameTest, PiecesPlacedAtOnePointStepApartAndAreTossed) {
    std::vector<engine::SceneObject*> pieces;
    for (int i = 0; i < 5; ++i)
        pieces.push_back(&Make("Piece", [](engine::SceneObject& o) {
            // All five start on exactly the same point, so any distance between them later comes
            // from the scatter and the collisions it leads to.
            o.SetPosition({2, 1, 0});
            o.AddComponent<engine::CircleCollider>()->SetRadius(0.3f);
            o.AddComponent<engine::RigidBody>()->gravityScale = 0;
            auto* scatter = o.AddComponent<Brimlow::Scene_9::PieceScatter>();
            scatter->spread = 0.3f;
            scatter->toss = 1.5f;
        }));
    Run(1);
    std::set<float> xs;
    for (engine::SceneObject* p : pieces) {
        Vec3 at = p->Position();
        // With a frame of a sixtieth of a second the allowance is 0.3 + 0.025 + 0.31 = 0.635, so x
        // must lie between 1.365 and 2.635.
        EXPECT_NEAR(at.x, 2, 0.3f + 1.5f * kFrame + 0.31f); // its step, one frame of toss, a push from a neighbour
        xs.insert(at.x);
        engine::Vec2 v = p->GetComponent<engine::RigidBody>()->Velocity();
        // The toss must not throw a piece downwards; the margin of 0.5 leaves room for a push from
        // a neighbour.
        EXPECT_GE(v.y, -0.5f);
    }
    // The set drops equal values, so it has five entries only if all five x positions differ.
    EXPECT_EQ(xs.size(), pieces.size()); // no two left on top of each other
}

} // namespace
