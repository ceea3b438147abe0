// Level 10, the pizza: the dough that becomes the base, toppings fixed onto it with the
// persisted "Layer" order, the pizza that becomes draggable at the fifth topping, the oven
// door, the bake and the completion, on a small copy of the level's scene.
#include <climits>

#include "engine/animation.hpp"
#include "engine/particles.hpp"
#include "engine/physics.hpp"
#include "game_test_support.hpp"
#include "levels/scene_10/drag_handler.hpp"
#include "levels/scene_10/game_manager.hpp"
#include "levels/scene_10/pizza_maker.hpp"
#include "levels/scene_10/pizza_props.hpp"

using namespace game_testing;
using Brimlow::Scene_10::DragHandler;
using Brimlow::Scene_10::GameManager;
using Brimlow::Scene_10::PizzaMaker;
using Brimlow::Scene_10::PizzaProps;
using engine::Vec3;

namespace {

class Level10Test : public GameTest {
protected:
    Level10Test() {
        world.Log().SetEcho(false);
        world.LoadSceneFile(FixturesDir() / "game" / "level10" / "scenes" / "Pizza.json", "Pizza");
        Run(1);
        camera = world.MainCamera();
        pointerView = camera;
        pizza = Obj("Pizza").GetComponent<PizzaMaker>();
        manager = Obj("GameManager").GetComponent<GameManager>();
    }

    bool Active(const std::string& path) { return Obj(path).ActiveSelf(); }
    int Order(const std::string& path) { return Obj(path).GetComponent<engine::SpriteRenderer>()->sortingOrder; }
    int Layer() { return world.Settings().GetInt("Layer", -1); }
    template <typename T>
    bool EnabledOn(const std::string& path) {
        return Obj(path).GetComponent<T>()->Enabled();
    }

    void DragTo(const std::string& what, Vec3 to) { Drag(Obj(what).Position(), to); }
    void PlaceDough() {
        DragTo("Bread", Obj("Pizza/BreadTarget").Position());
        RunFor(0.1);
    }

    // The effects other than the bake's tick, as "index op".
    std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        for (const auto& e : Effects())
            if (e["index"] != 14)
                out.push_back(std::to_string(e["index"].get<int>()) + " " + e["op"].get<std::string>());
        return out;
    }

    engine::Camera* camera = nullptr;
    PizzaMaker* pizza = nullptr;
    GameManager* manager = nullptr;
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---------------------------------------------------------------- the dough

TEST_F(Level10Test, TheDoughReleasedAwayFromTheSpotGlidesBackAndKeepsItsHint) {
    ExpectNear(Obj("Bread").GetComponent<DragHandler>()->startPos, {-5, 3, 0});
    DragTo("Bread", {-3, -3, 0});
    ExpectNear(Obj("Bread").Position(), {-3, -3, 0}, 0.01f); // the glide has taken its first step
    RunFor(1.1);
    ExpectNear(Obj("Bread").Position(), {-5, 3, 0});
    EXPECT_TRUE(Active("Bread"));
    EXPECT_TRUE(Active("DoughHand"));
    EXPECT_FALSE(Active("ToppingHand"));
    EXPECT_FALSE(EnabledOn<engine::SpriteRenderer>("Pizza/BreadTarget"));
    EXPECT_TRUE(Effects().empty());
}

TEST_F(Level10Test, TheDoughOnTheSpotBecomesTheBaseAndTheHintMovesToTheToppings) {
    PlaceDough();
    EXPECT_FALSE(Active("Bread"));
    EXPECT_TRUE(EnabledOn<engine::SpriteRenderer>("Pizza/BreadTarget"));
    EXPECT_FALSE(Active("DoughHand"));
    EXPECT_TRUE(Active("ToppingHand"));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"3 PlayEffectComplete"}));
    EXPECT_EQ(pizza->count, 0); // the dough is no topping
}

// ---------------------------------------------------------------- toppings

TEST_F(Level10Test, AToppingReleasedOverTheBaseIsFixedThereWithTheNextLayer) {
    PlaceDough();
    engine::SceneObject& topping = Obj("Topping1");
    auto* props = topping.GetComponent<PizzaProps>();
    const Vec3 from = topping.Position(), to{0.5f, 0.5f, 0};
    Pointer(from, true, true, false);
    EXPECT_EQ(Order("Topping1"), PizzaProps::kDraggedOrder);
    for (int i = 1; i <= 20; ++i) Pointer(from + (to - from) * (static_cast<float>(i) / 20.0f), false, true, false);
    EXPECT_EQ(Layer(), -1);
    Pointer(to, false, false, true);
    EXPECT_EQ(Order("Topping1"), PizzaProps::kDroppedOrder);
    // The release hides the hint; the next physics step fixes the topping where it lies.
    EXPECT_FALSE(Active("ToppingHand"));
    RunFor(0.05);
    EXPECT_TRUE(props->Placed());
    EXPECT_FALSE(props->isTrue);
    EXPECT_EQ(topping.Parent(), &Obj("Pizza/BreadTarget"));
    ExpectNear(topping.Position(), {0.5f, 0.5f, 0});
    EXPECT_FALSE(topping.GetComponent<DragHandler>()->Enabled());
    EXPECT_EQ(Order("Pizza/BreadTarget/Topping1"), 7);
    EXPECT_EQ(Layer(), 7);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"3 PlayEffectComplete", "3 PlayEffectComplete"}));

    // Dragging it again moves nothing: it stays on the pizza, chimes no more, keeps its layer.
    Drag({0.5f, 0.5f, 0}, {-6, 3, 0});
    RunFor(0.1);
    ExpectNear(topping.Position(), {0.5f, 0.5f, 0});
    EXPECT_EQ(Order("Pizza/BreadTarget/Topping1"), 7);
    EXPECT_EQ(Layer(), 7);
    EXPECT_EQ(Effects().size(), 2u);
}

TEST_F(Level10Test, EachPlacementLiesOneAboveTheLastAndADraggedToppingGoesAboveThemAll) {
    PlaceDough();
    const Vec3 spots[] = {{-0.8f, 0.6f, 0}, {0.8f, 0.6f, 0}, {-0.8f, -0.6f, 0}, {0.8f, -0.6f, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        std::string name = "Topping" + std::to_string(i + 1);
        Pointer(Obj(name).Position(), true, true, false);
        // Held above every topping placed so far (10 until the placements pass it).
        EXPECT_EQ(Order(name), std::max(PizzaProps::kDraggedOrder, 7 + i)) << name;
        Drag(Obj(name).Position(), spots[i]);
        RunFor(0.05);
        EXPECT_EQ(Order("Pizza/BreadTarget/" + name), 7 + i) << name;
    }
    EXPECT_EQ(Layer(), 11);
}

TEST_F(Level10Test, AToppingDroppedAwayIsFixedTheMomentItTouchesTheBaseAgainEvenWhileHeld) {
    PlaceDough();
    engine::SceneObject& topping = Obj("Topping1");
    auto* props = topping.GetComponent<PizzaProps>();
    DragTo("Topping1", {-6, 0, 0});
    RunFor(0.1);
    EXPECT_TRUE(props->isTrue);
    EXPECT_EQ(Order("Topping1"), PizzaProps::kDroppedOrder);
    EXPECT_FALSE(props->Placed());

    // Carried across the base without letting go: fixed at the first overlap, and the finger
    // no longer carries it on.
    Drag({-6, 0, 0}, {6, 0, 0}, 60, /*hold=*/true);
    EXPECT_TRUE(props->Placed());
    EXPECT_EQ(topping.Parent(), &Obj("Pizza/BreadTarget"));
    EXPECT_LT(topping.Position().x, -1.0f); // on the base's left edge, not under the finger
    Pointer({6, 0, 0}, false, false, true);
    EXPECT_EQ(Order("Pizza/BreadTarget/Topping1"), 7);
}

TEST_F(Level10Test, ToppingsDroppedOnTheEmptySpotStickOnlyOnceTheDoughIsThere) {
    engine::SceneObject& topping = Obj("Topping1");
    DragTo("Topping1", {0.5f, 0.5f, 0});
    RunFor(0.2);
    auto* props = topping.GetComponent<PizzaProps>();
    EXPECT_FALSE(props->Placed());
    EXPECT_FALSE(world.Settings().HasKey("Layer"));
    EXPECT_TRUE(Effects().empty());

    PlaceDough();
    EXPECT_TRUE(props->Placed());
    EXPECT_EQ(topping.Parent(), &Obj("Pizza/BreadTarget"));
    EXPECT_EQ(Layer(), 7);
}

// ---------------------------------------------------------------- the "Layer" counter

struct LayerCase {
    const char* name;
    int stored;
    int placed;  // the order a topping placed now gets
    int dragged; // the order of a topping being dragged
    int atStart; // "Layer" after a play starts
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class Level10LayerTest : public GameTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(Level10LayerTest, TheCounterKeepsRisingWithinItsRange) {
    const LayerCase& c = GetParam();
    EXPECT_EQ(PizzaProps::LayerAfter(c.stored), c.placed);
    EXPECT_EQ(PizzaProps::DraggedOrder(c.stored), c.dragged);
    world.Settings().SetInt("Layer", c.stored);
    PizzaProps::RestartLayerIfFull(world.Settings());
    EXPECT_EQ(world.Settings().GetInt("Layer", 0), c.atStart);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, Level10LayerTest,
    ::testing::Values(LayerCase{"Default", 6, 7, 10, 6}, LayerCase{"Early", 8, 9, 10, 8},
                      LayerCase{"PastTheDraggedOrder", 10, 11, 11, 10}, LayerCase{"LaterPlay", 40, 41, 41, 40},
                      LayerCase{"AtTheRestart", 100, 101, 101, 100}, LayerCase{"PastTheRestart", 101, 102, 102, 6},
                      LayerCase{"NearTheHintHand", 189, 190, 190, 6}, LayerCase{"AtTheTop", 190, 7, 10, 6},
                      LayerCase{"Negative", -4, 7, 10, 6}, LayerCase{"Huge", INT_MAX, 7, 10, 6}),
    CaseName());

// A play begins where the last one stopped; a counter run past its range starts again.
struct StartCase {
    const char* name;
    int stored;
    int atStart;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class Level10StartTest : public Level10Test, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Level10StartTest, TheControllerGivesTheCounterRoomBeforeTheFirstFrame) {
    world.Settings().SetInt("Layer", GetParam().stored);
    world.LoadSceneFile(FixturesDir() / "game" / "level10" / "scenes" / "Pizza.json", "Pizza");
    Run(1);
    EXPECT_EQ(Layer(), GetParam().atStart);
}

INSTANTIATE_TEST_SUITE_P(Stored, Level10StartTest,
                         ::testing::Values(StartCase{"Kept", 30, 30}, StartCase{"Damaged", INT_MAX, 6},
                                           StartCase{"Full", 150, 6}),
                         CaseName());

// ---------------------------------------------------------------- the pizza

TEST_F(Level10Test, ThePizzaBecomesDraggableAtTheFifthToppingEntryWhateverTheToppings) {
    auto* drag = Obj("Pizza").GetComponent<DragHandler>();
    auto* animator = Obj("Pizza").GetComponent<engine::AnimationController>();
    // The same topping carried over the pizza and off again four times, without the dough:
    // four entries.
    engine::SceneObject& topping = Obj("Topping1");
    const Vec3 home = topping.Position();
    for (int i = 0; i < 4; ++i) {
        Drag(home, {0, 0, 0}, 20, /*hold=*/true);
        for (int f = 1; f <= 20; ++f)
            Pointer(Vec3{0, 0, 0} + (home - Vec3{0, 0, 0}) * (static_cast<float>(f) / 20.0f), false, true, false);
        Pointer(home, false, false, true);
    }
    RunFor(0.1);
    EXPECT_EQ(pizza->count, 4);
    EXPECT_FALSE(drag->Enabled());
    EXPECT_FALSE(animator->Enabled());

    Drag(Obj("Topping2").Position(), {0, 0, 0});
    RunFor(0.1);
    EXPECT_EQ(pizza->count, 5);
    EXPECT_TRUE(drag->Enabled());
    EXPECT_TRUE(animator->Enabled());
    // The dough, an untagged object, entering the pizza counts nothing.
    DragTo("Bread", {0, 0, 0});
    RunFor(0.1);
    EXPECT_EQ(pizza->count, 5);
}

// Five toppings on the base, then the pizza carried towards the oven and held there.
class Level10OvenTest : public Level10Test {
protected:
    void MakeDraggable() {
        PlaceDough();
        for (int i = 1; i <= 5; ++i) {
            DragTo("Topping" + std::to_string(i), {0.2f * static_cast<float>(i - 3), 0.3f, 0});
            RunFor(0.05);
        }
        ASSERT_TRUE(Obj("Pizza").GetComponent<DragHandler>()->Enabled());
    }
    // Carries the pizza until it has gone into the oven, and keeps holding it.
    void CarryIn() {
        engine::SceneObject& p = Obj("Pizza");
        Vec3 from = p.Position(), to = Obj("FinalPizza").Position();
        Pointer(from, true, true, false);
        for (int i = 1; i <= 60 && !pizza->InOven(); ++i)
            Pointer(from + (to - from) * (static_cast<float>(i) / 60.0f), false, true, false);
        ASSERT_TRUE(pizza->InOven());
    }
};

TEST_F(Level10OvenTest, OnTheOvenSpotThePizzaSettlesShrinksAndStopsAndTheDoorCloses) {
    MakeDraggable();
    size_t before = Effects().size();
    CarryIn();
    engine::SceneObject& p = Obj("Pizza");
    EXPECT_EQ(Effects().size(), before + 1);
    EXPECT_EQ(Effects().back()["index"], 3);
    EXPECT_EQ(Effects().back()["op"], "PlayEffect");
    ExpectNear(p.Position(), Obj("FinalPizza").Position());
    ExpectNear(p.LocalScale(), {0.8f, 0.8f, 0.8f});
    EXPECT_EQ(Order("Pizza"), 1);
    EXPECT_FALSE(EnabledOn<engine::PolygonCollider>("Pizza"));
    EXPECT_FALSE(EnabledOn<engine::AnimationController>("Pizza"));
    EXPECT_FALSE(EnabledOn<DragHandler>("Pizza"));
    // The toppings go in with it, on the base.
    EXPECT_EQ(Obj("Pizza/BreadTarget").ChildCount(), 5u);

    // The finger still moving does not pull the pizza back out, during or after the door.
    Pointer({-4, 2, 0}, false, true, false);
    ExpectNear(p.Position(), Obj("FinalPizza").Position());
    RunFor(2.0);
    float door = Obj("Door").EulerAngles().y;
    EXPECT_GT(door, 171 - 40 * 2.2f);
    EXPECT_LT(door, 171 - 40 * 1.9f);
    EXPECT_FALSE(EnabledOn<engine::Text>("Timer"));
    RunFor(2.4);
    EXPECT_TRUE(EnabledOn<engine::Text>("Timer"));
    EXPECT_TRUE(Obj("Smoke").GetComponent<engine::ParticleSystem>()->IsPlaying());
    Pointer({-4, 2, 0}, false, false, true);
    ExpectNear(p.Position(), Obj("FinalPizza").Position());
}

TEST_F(Level10OvenTest, TheBakeCountsToAHundredTicksEveryFrameAndEndsTheLevel) {
    world.Settings().SetInt("Coins", 40);
    MakeDraggable();
    CarryIn();
    Pointer(Obj("FinalPizza").Position(), false, false, true);
    engine::Text* text = Obj("Timer").GetComponent<engine::Text>();
    engine::Image* bar = Obj("Bar").GetComponent<engine::Image>();
    auto* baked = Obj("Baked").GetComponent<engine::SpriteRenderer>();
    size_t ticksBefore = 0;
    for (const auto& e : Effects()) ticksBefore += e["index"] == 14;
    while (!text->Enabled()) Run(1);
    // The bake's first step runs as the door finishes: a sixtieth of a second is 0.17
    // percent, shown rounded up.
    EXPECT_EQ(text->text, "1 %");
    EXPECT_NEAR(baked->color.a, 1.0f / 600.0f, 1e-4f);
    EXPECT_NEAR(bar->fillAmount, 1.0f / 600.0f, 1e-4f);

    int frames = 1;
    std::string last;
    for (; frames < 700 && text->Enabled(); ++frames) {
        last = text->text;
        EXPECT_LE(bar->fillAmount, 1.01f);
        Run(1);
    }
    EXPECT_EQ(last, "100 %");
    EXPECT_FLOAT_EQ(baked->color.a, 1.0f);
    EXPECT_FALSE(bar->Enabled());
    size_t ticks = 0;
    for (const auto& e : Effects()) ticks += e["index"] == 14;
    // One tick a frame for ten seconds; then the ding, a second's pause and the chime.
    EXPECT_GE(ticks - ticksBefore, 600u);
    EXPECT_LE(ticks - ticksBefore, 602u);
    const std::vector<std::string> sounds = Sounds();
    const std::vector<std::string> tail(sounds.end() - 2, sounds.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"15 PlayEffect", "3 PlayEffectComplete"}));
    EXPECT_TRUE(manager->CompletionStarted());

    // Four seconds later the reward, two more and the panel.
    RunFor(3.9);
    EXPECT_EQ(world.Settings().GetInt("Coins", 0), 40);
    RunFor(0.2);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 140);
    EXPECT_LE(coins, 189);
    EXPECT_EQ(world.Settings().GetInt("Level", 0), 10);
    EXPECT_EQ(Obj("Coins").GetComponent<engine::Text>()->text, std::to_string(coins));
    EXPECT_TRUE(Active("Star1"));
    EXPECT_FALSE(Active("Panel"));
    RunFor(2.0);
    EXPECT_TRUE(Active("Panel"));
}

// ---------------------------------------------------------------- faults kept out

TEST_F(Level10Test, ASecondBakeReportPaysNoSecondReward) {
    pizza->onCompleteCurrentAction.Raise();
    pizza->onCompleteCurrentAction.Raise();
    RunFor(6.2);
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    size_t fanfares = 0;
    for (int index : EffectIndices()) fanfares += index == 18;
    EXPECT_EQ(fanfares, 1u);
    EXPECT_TRUE(Active("Panel"));
}

TEST_F(Level10Test, AToppingArrivingInTheSameStepAsTheOvenSpotDoesNotFreeThePizzaAgain) {
    pizza->count = 4;
    pizza->OnTriggerEnter(*Obj("FinalPizza").GetComponent<engine::Collider>());
    pizza->OnTriggerEnter(*Obj("Topping1").GetComponent<engine::Collider>());
    pizza->OnTriggerEnter(*Obj("FinalPizza").GetComponent<engine::Collider>());
    EXPECT_EQ(pizza->count, 5);
    EXPECT_FALSE(EnabledOn<DragHandler>("Pizza"));
    EXPECT_FALSE(EnabledOn<engine::AnimationController>("Pizza"));
    ExpectNear(Obj("Pizza").LocalScale(), {0.8f, 0.8f, 0.8f}); // shrunk once
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"3 PlayEffect"}));
}

TEST_F(Level10Test, LevelTenIsNeverLoweredByFinishingThisLevel) {
    for (int stored : {3, 10, 12}) {
        world.Settings().SetInt("Level", stored);
        Brimlow::LevelCompletion::UnlockLevel(world, GameManager::kUnlockValue);
        EXPECT_EQ(world.Settings().GetInt("Level", 0), std::max(stored, 10)) << stored;
    }
}

// ---------------------------------------------------------------- the percentage

struct PercentCase {
    const char* name;
    float t;
    const char* text;
};
void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.name; }

class Level10PercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(Level10PercentTest, ShowsTheProgressRoundedUpAndNeverPastAHundred) {
    EXPECT_EQ(PizzaMaker::PercentText(GetParam().t), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Progress, Level10PercentTest,
                         ::testing::Values(PercentCase{"Nothing", 0.0f, "0 %"}, PercentCase{"FirstFrame", 0.17f, "1 %"},
                                           PercentCase{"Whole", 55.0f, "55 %"}, PercentCase{"JustOver", 55.01f, "56 %"},
                                           PercentCase{"AlmostDone", 99.2f, "100 %"},
                                           PercentCase{"Done", 100.0f, "100 %"},
                                           PercentCase{"Overshoot", 100.17f, "100 %"}),
                         CaseName());

} // namespace
