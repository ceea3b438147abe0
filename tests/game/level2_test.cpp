// Level 2: the flour bags counting their arrivals on the cart, the sideways glide, the lift
// worked by the steering control, the weighing scale and the level controller.
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/particles.hpp"
#include "engine/physics.hpp"
#include "game_test_support.hpp"
#include "levels/scene_2/calculate_weight.hpp"
#include "levels/scene_2/drag_handler.hpp"
#include "levels/scene_2/game_manager.hpp"
#include "levels/scene_2/glide_to_x.hpp"
#include "levels/scene_2/lift_bag_controller.hpp"
#include "menus/panning.hpp"

using namespace game_testing;
using Brimlow::Scene_2::DragHandler;
using Brimlow::Scene_2::GameManager;
using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr Vec3 kCartAt{6, -3, 0};
constexpr Vec3 kCameraStart{5, 0, -10};

// Each arrival on the cart logs the new count, so comparing all lines shows the number of
// arrivals, their order and that nothing else was logged.
std::vector<std::string> LogLines(engine::World& world) { return world.Log().Lines(); }

// A small storeroom built in code: the camera, the cart with its three children (the third
// is the bag picture, hidden), the steering control and hint hands, and bags made on demand.
class Level2Test : public GameTest {
protected:
    // Makes just the camera and the steering control. A test adds its cart, bags and controller
    // itself, since several need an unusual mix. The control starts inactive, so that an arrival
    // can be seen to bring it up.
    Level2Test() {
        Make("Main Camera", [&](SceneObject& o) {
            o.SetTag("MainCamera");
            o.SetPosition(kCameraStart);
            camera = o.AddComponent<engine::Camera>();
        });
        pointerView = camera;
        pointerAfter = PointerAfter::Keep;
        steering = &Make("Steering", {}, nullptr, false);
    }

    // Takes at most three children, the number of names listed. With two the bag picture is
    // missing, which one test uses on purpose.
    SceneObject& MakeCart(size_t children = 3) {
        SceneObject& c = Make("wooden cart", [&](SceneObject& o) {
            o.SetPosition(kCartAt);
            auto* box = o.AddComponent<engine::BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({3.5f, 2.2f});
        });
        const char* names[] = {"Body", "Sparkle", "FloorBag"};
        for (size_t i = 0; i < children; ++i)
            Make(
                names[i],
                [&](SceneObject& o) {
                    // The third child gets a sprite that is switched off, so that an arrival can
                    // be seen to switch it on.
                    if (i == 2) o.AddComponent<engine::SpriteRenderer>()->SetEnabled(false);
                },
                &c);
        cart = &c;
        return c;
    }

    // Needs the camera and the steering control, whose references the bag stores. With colliderOn
    // false the bag starts with its collider disabled, and a test can watch an arrival enable it.
    DragHandler& MakeBag(const std::string& name, Vec3 at, bool colliderOn = true) {
        DragHandler* bag = nullptr;
        SceneObject& hand = Make(name + "Hand");
        Make(name, [&](SceneObject& o) {
            o.SetTag("MoveAble");
            o.SetPosition(at);
            o.AddComponent<engine::SpriteRenderer>()->size = {1.76f, 2.2f};
            auto* poly = o.AddComponent<engine::PolygonCollider>();
            poly->SetTrigger(true);
            // A trapezium 1.76 wide at the bottom, 1.2 at the top and 2.2 high, which fills the
            // sprite's size from edge to edge at its base.
            poly->SetPoints({{-0.88f, -1.1f}, {0.88f, -1.1f}, {0.6f, 1.1f}, {-0.6f, 1.1f}});
            poly->SetEnabled(colliderOn);
            auto* body = o.AddComponent<engine::RigidBody>();
            body->gravityScale = 0;
            body->fixedRotation = true;
            bag = o.AddComponent<DragHandler>();
            bag->cameraObj = camera->Object().Ref();
            bag->hand = hand.Ref();
            bag->Steering = steering->Ref();
            // By default a bag refers to its own collider here. The first-arrival test points it
            // at the other bag's collider instead.
            bag->col = Ref(poly);
        });
        return *bag;
    }

    // The bags must exist already, as the controller takes references to them in the given order.
    // Tests run a frame after this and before the first arrival, because the stored count is set
    // back to 0 at the start.
    GameManager& MakeManager(const std::vector<DragHandler*>& bags) {
        GameManager* manager = nullptr;
        panel = &Make("CompletePanel", {}, nullptr, false);
        engine::Text* coins = nullptr;
        Make("Coins", [&](SceneObject& o) { coins = o.AddComponent<engine::Text>(); });
        coinsText = coins;
        engine::ParticleSystem* particles = nullptr;
        Make("Particles", [&](SceneObject& o) { particles = o.AddComponent<engine::ParticleSystem>(); });
        std::vector<SceneObject*> stars;
        for (int i = 0; i < 3; ++i) stars.push_back(&Make("Star" + std::to_string(i), {}, nullptr, false));
        Make("GameManager", [&](SceneObject& o) {
            manager = o.AddComponent<GameManager>();
            // Passes on the whole list, however long, which lets a test give the controller one
            // bag or three.
            for (DragHandler* b : bags) manager->dragHandler.push_back(Ref(b));
            manager->completePanel = panel->Ref();
            manager->coinsText = Ref(coins);
            manager->completeParticles = Ref(particles);
            for (auto* s : stars) manager->startArray.push_back(s->Ref());
        });
        return *manager;
    }

    // Puts the bag on the cart (or anywhere) and lets the physics step see it.
    void MoveTo(DragHandler& bag, Vec3 at) {
        bag.Object().SetPosition(at);
        Run(3);
    }
    void Enter(DragHandler& bag) { MoveTo(bag, kCartAt); }
    // Takes the bag off the cart. Without this a further Enter would leave it where it is and
    // bring no new contact.
    void Leave(DragHandler& bag) { MoveTo(bag, {-8, -3, 0}); }

    // The fallback of -1 keeps a missing count apart from a stored 0.
    int Count() { return world.Settings().GetInt("count", -1); }
    // Looks at the sprite and not at the active state. A delivered bag loses its picture but its
    // object stays in play, which is why it can arrive again.
    bool Shown(const SceneObject& o) { return o.GetComponent<engine::SpriteRenderer>()->Enabled(); }
    float CameraX() { return camera->Object().Position().x; }

    engine::Camera* camera = nullptr;
    SceneObject* steering = nullptr;
    SceneObject* cart = nullptr;
    SceneObject* panel = nullptr;
    engine::Text* coinsText = nullptr;
};

TEST_F(Level2Test, FirstArrivalShowsTheBagOnTheCartAndGlidesTheCamera) {
    MakeCart();
    // The second bag is made first and with its collider off, because the first bag is then
    // pointed at that collider.
    DragHandler& second = MakeBag("Bag2", {-4, -3, 0}, false);
    DragHandler& first = MakeBag("Bag1", {-2, -3, 0});
    first.col = second.col;
    MakeManager({&first, &second});
    Run(1);
    ASSERT_EQ(Count(), 0);

    Enter(first);
    EXPECT_FALSE(Shown(first.Object()));
    EXPECT_TRUE(Shown(cart->Child(2)));
    // Each bag has its own hand, and an arrival hides that of the arriving bag only.
    EXPECT_FALSE(first.hand.Get()->ActiveSelf());
    EXPECT_TRUE(second.hand.Get()->ActiveSelf());
    EXPECT_TRUE(steering->ActiveSelf());
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(LogLines(world), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(second.col.Get()->Enabled()); // the second bag can be picked up now
    EXPECT_FALSE(panel->ActiveSelf());
    // One arrival unlocks nothing; the level completes with the second.
    EXPECT_FALSE(world.Settings().HasKey("Level"));

    // The camera glides to -3.72, gently at first, is there after 4 seconds and keeps its
    // height and depth.
    RunFor(0.5);
    // Half a second in, the camera must be strictly between its start at 5 and its target, so it
    // neither jumps nor waits.
    EXPECT_LT(CameraX(), kCameraStart.x);
    EXPECT_GT(CameraX(), DragHandler::kFirstArrivalCameraX);
    // Together with the half second above this makes 4.1 seconds, just past the end of the glide.
    RunFor(3.6);
    EXPECT_FLOAT_EQ(CameraX(), DragHandler::kFirstArrivalCameraX);
    EXPECT_FLOAT_EQ(camera->Object().Position().y, kCameraStart.y);
    EXPECT_FLOAT_EQ(camera->Object().Position().z, kCameraStart.z);
}

TEST_F(Level2Test, SecondArrivalCompletesWithThreeAndStartsTheCountOver) {
    MakeCart();
    DragHandler& first = MakeBag("Bag1", {-2, -3, 0});
    DragHandler& second = MakeBag("Bag2", {-4, -3, 0});
    MakeManager({&first, &second});
    Run(1);
    Enter(first);
    steering->SetActive(false); // as a press of the steering control leaves it
    Enter(second);

    EXPECT_EQ(LogLines(world), (std::vector<std::string>{"1", "2"}));
    // The second arrival sets the count to 0 again after logging 2, so the stored value is back
    // where the level began.
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(steering->ActiveSelf()); // every arrival brings the steering control back
    EXPECT_FALSE(Shown(second.Object()));
    EXPECT_FALSE(second.hand.Get()->ActiveSelf());
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 3);
    // The reward is there within the few frames that Enter runs. No coins were stored before, so
    // the value is the reward alone, 100 to 149.
    int coins = world.Settings().GetInt("Coins", 0);
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_EQ(coinsText->text, std::to_string(coins));
    // The panel follows 2 seconds after the reward.
    RunFor(1.9);
    EXPECT_FALSE(panel->ActiveSelf());
    RunFor(0.2);
    EXPECT_TRUE(panel->ActiveSelf());
}

// Arrivals are counted, not bags: one bag that goes on, off and on again completes the level while
// the other stays where it is.
TEST_F(Level2Test, ABagThatEntersTheCartAgainCountsAgain) {
    MakeCart();
    DragHandler& first = MakeBag("Bag1", {-2, -3, 0});
    DragHandler& second = MakeBag("Bag2", {-4, -3, 0});
    MakeManager({&first, &second});
    Run(1);
    Enter(first);
    Leave(first);
    Enter(first);
    EXPECT_EQ(LogLines(world), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 3);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Level2Test, AnEntryAfterTheCountReturnedToZeroIsAFirstArrivalAgain) {
    MakeCart();
    DragHandler& first = MakeBag("Bag1", {-2, -3, 0});
    DragHandler& second = MakeBag("Bag2", {-4, -3, 0});
    MakeManager({&first, &second});
    Run(1);
    Enter(first);
    Enter(second);
    // Remembers the sum after the first completion, so that any further payment would show.
    int coins = world.Settings().GetInt("Coins", 0);
    // The glide holds the camera on its target until 8 seconds have passed. Moving the camera back
    // any earlier would be undone in the next frame.
    RunFor(8.5); // the first glide is over
    camera->Object().SetPosition(kCameraStart);
    Leave(first);
    Enter(first);
    EXPECT_EQ(LogLines(world), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(world.Settings().GetInt("Coins", 0), coins); // no second reward
    RunFor(4.1);
    EXPECT_FLOAT_EQ(CameraX(), DragHandler::kFirstArrivalCameraX); // glided again
}

TEST_F(Level2Test, EveryStartOfTheLevelResetsAStoredCount) {
    // If the stored 1 survived the start, the first arrival would count as the second, log 2 and
    // complete the level.
    world.Settings().SetInt("count", 1); // left by an earlier run that was quit half-way
    MakeCart();
    DragHandler& first = MakeBag("Bag1", {-2, -3, 0});
    DragHandler& second = MakeBag("Bag2", {-4, -3, 0});
    MakeManager({&first, &second});
    Run(1);
    EXPECT_EQ(Count(), 0);
    Enter(second);
    EXPECT_EQ(LogLines(world), (std::vector<std::string>{"1"}));
    EXPECT_FALSE(world.Settings().HasKey("Level"));
}

TEST_F(Level2Test, ContactsWithOtherObjectsAreIgnored) {
    DragHandler& bag = MakeBag("Bag1", {-2, -3, 0});
    MakeManager({&bag});
    // Near misses of the cart's name: a number added, other capitals, the name of its child, a
    // space at the end. The match has to be exact.
    for (const char* name : {"wooden cart (1)", "Wooden Cart", "FloorBag", "wooden cart "}) {
        SceneObject& other = Make(name, [&](SceneObject& o) {
            o.SetPosition({0, 8, 0});
            auto* box = o.AddComponent<engine::BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({3, 3});
            // Three children with a hidden third, like the real cart, so that a wrong match would
            // show a picture here and be caught.
            Make("A", {}, &o);
            Make("B", {}, &o);
            Make(
                "C", [](SceneObject& c) { c.AddComponent<engine::SpriteRenderer>()->SetEnabled(false); }, &o);
        });
        Run(1);
        MoveTo(bag, other.Position());
        EXPECT_TRUE(Shown(bag.Object())) << name;
        EXPECT_FALSE(Shown(other.Child(2))) << name;
        EXPECT_FALSE(steering->ActiveSelf()) << name;
        EXPECT_EQ(Count(), 0) << name;
        Leave(bag);
        // The objects of this loop all stand at the same place, so each has to be gone before the
        // next is made.
        world.Destroy(other);
        Run(1);
    }
    EXPECT_TRUE(LogLines(world).empty());
}

// With two children there is no third one to show. The arrival must still count, and no warning
// may be logged.
TEST_F(Level2Test, ACartWithoutItsBagPictureStillCountsTheArrival) {
    MakeCart(2);
    DragHandler& first = MakeBag("Bag1", {-2, -3, 0});
    DragHandler& second = MakeBag("Bag2", {-4, -3, 0});
    MakeManager({&first, &second});
    Run(1);
    Enter(first);
    Enter(second);
    EXPECT_EQ(LogLines(world), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 3);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(Level2Test, OnlyTheFirstTwoBagsAreSubscribed) {
    MakeCart();
    DragHandler& a = MakeBag("BagA", {-2, -3, 0});
    DragHandler& b = MakeBag("BagB", {-4, -3, 0});
    DragHandler& c = MakeBag("BagC", {-6, -3, 0});
    MakeManager({&a, &b, &c});
    Run(1);
    Enter(a);
    Enter(c); // the second arrival, but by a bag nobody listens to
    EXPECT_EQ(LogLines(world), (std::vector<std::string>{"1", "2"}));
    // The count went back to 0 although no listener heard the second arrival. Counting is done by
    // the bags and completing by the controller.
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(world.Settings().HasKey("Level"));
    EXPECT_FALSE(world.Settings().HasKey("Coins"));
    // The panel would open 2 seconds after a completion, so by now it would be visible.
    RunFor(2.5);
    EXPECT_FALSE(panel->ActiveSelf());
    // The listened-to bags still finish the level.
    Enter(b);
    // Bag b was arrival 1 of the new round. Bag a is still on the cart from before, so it has to
    // leave first for its return to count as arrival 2.
    Leave(a);
    Enter(a);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 3);
}

// A list shorter than two is allowed: the single bag brings both arrivals, and its second one
// completes the level.
TEST_F(Level2Test, AControllerWithOneBagCompletesThroughIt) {
    MakeCart();
    DragHandler& bag = MakeBag("Bag1", {-2, -3, 0});
    MakeManager({&bag});
    Run(1);
    Enter(bag);
    Leave(bag);
    Enter(bag);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 3);
}

TEST_F(Level2Test, ReplayPaysAgainAndKeepsAHigherLevel) {
    world.Settings().SetInt("Level", 6);
    world.Settings().SetInt("Coins", 40);
    MakeCart();
    DragHandler& first = MakeBag("Bag1", {-2, -3, 0});
    DragHandler& second = MakeBag("Bag2", {-4, -3, 0});
    GameManager& manager = MakeManager({&first, &second});
    Run(1);
    Enter(first);
    Enter(second);
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 6);
    int coins = world.Settings().GetInt("Coins", 0);
    // The reward is added to the 40 already stored: 40 + 100 to 40 + 149.
    EXPECT_GE(coins, 140);
    EXPECT_LE(coins, 189);
    // The controller passes on whatever value it is given to the unlock rule.
    manager.OnCompleteCurrentLevel(7);
    // 7 is above the stored 6 and so replaces it, while the 3 from the normal completion left the
    // 6 alone.
    EXPECT_EQ(world.Settings().GetInt("Level", 1), 7);
}

TEST_F(Level2Test, ABagFollowsThePointerStaysWhereItIsLetGoAndDoesNotPanTheView) {
    SceneObject& backdrop = Make("Backdrop", [](SceneObject& o) {
        // Lies at depth 5, behind the bag at 0, and covers the area where the bag is pressed, so
        // both are under the pointer there. The bag has to win the press.
        o.SetPosition({0, 0, 5});
        o.AddComponent<engine::SpriteRenderer>()->size = {32, 10};
        auto* box = o.AddComponent<engine::BoxCollider>();
        box->SetTrigger(true);
        box->SetSize({32, 10});
    });
    auto* panning = camera->Object().AddComponent<Brimlow::ScrollingScript>();
    panning->sprite = Ref(backdrop.GetComponent<engine::SpriteRenderer>());
    DragHandler& bag = MakeBag("Bag1", {3, -2, 0});
    Run(2);

    // The press is 0.3 right of and 0.5 above the bag's centre. The bag still ends exactly under
    // the pointer at (6.3, -1.5), so it centres on the pointer and does not keep the offset.
    Pointer({3.3f, -1.5f, 0}, true, true, false);
    for (int i = 1; i <= 10; ++i) Pointer({3.3f + 0.3f * static_cast<float>(i), -1.5f, 0}, false, true, false);
    Pointer({6.3f, -1.5f, 0}, false, false, true);
    // Compared with the starting x itself, since the panning script on the camera must not have
    // reacted to the bag's drag at all.
    EXPECT_FLOAT_EQ(CameraX(), kCameraStart.x);
    RunFor(2); // it never glides back
    EXPECT_NEAR(bag.Object().Position().x, 6.3f, 1e-3f);
    EXPECT_NEAR(bag.Object().Position().y, -1.5f, 1e-3f);

    // A drag on the backdrop does pan.
    Pointer({-2, 2, 0}, true, true, false);
    for (int i = 1; i <= 10; ++i) Pointer({-2 + 0.2f * static_cast<float>(i), 2, 0}, false, true, false);
    Pointer({0, 2, 0}, false, false, true);
    // The pointer went 2 units to the right and the camera moved left by more than 1: the view
    // shifts against the drag, as if the backdrop were pulled along.
    EXPECT_LT(CameraX(), kCameraStart.x - 1);
}

// One glide along x. The start also carries a height and a depth, so a case can begin like a
// camera or like an object in the scene.
struct SidewaysGlideCase {
    const char* name;
    Vec3 from;
    float target;
};
// GoogleTest calls this to print a parameter, so a failure shows the case's name and not its raw
// bytes.
void PrintTo(const SidewaysGlideCase& c, std::ostream* os) { *os << c.name; }

class SidewaysGlideTest : public Level2Test, public ::testing::WithParamInterface<SidewaysGlideCase> {};

TEST_P(SidewaysGlideTest, ReachesTheTargetInFourSecondsKeepsHeightAndDepthAndHoldsItUntilEight) {
    const SidewaysGlideCase& c = GetParam();
    SceneObject& obj = Make("Mover", [&](SceneObject& o) { o.SetPosition(c.from); });
    Run(1);
    // The routine runs on the camera component but moves another object. The component only hosts
    // it.
    camera->StartRoutine(Brimlow::Scene_2::GlideToX(obj.Ref(), c.target));
    RunFor(1);
    // Skipped when start and target are equal, as the fraction would divide by zero.
    if (c.from.x != c.target) {
        // The share of the way covered. Both differences change sign together, so it works in
        // either direction: from 7.3 to -3.72 with the object at 1.79 it is -5.51 / -11.02 = 0.5.
        float done = (obj.Position().x - c.from.x) / (c.target - c.from.x);
        EXPECT_GT(done, 0.0f);
        EXPECT_LT(done, 1.0f);
    }
    // Something else changes the height and the depth: the glide leaves them so.
    obj.SetPosition({obj.Position().x, 2.5f, -100});
    // Brings the total to 4.05 seconds, just past the arrival.
    RunFor(3.05);
    EXPECT_FLOAT_EQ(obj.Position().x, c.target);
    EXPECT_FLOAT_EQ(obj.Position().y, 2.5f);
    EXPECT_FLOAT_EQ(obj.Position().z, -100);
    // Held on the target until 8 seconds.
    obj.SetPosition({c.target + 5, 2.5f, -100});
    Run(1);
    EXPECT_FLOAT_EQ(obj.Position().x, c.target);
    // Now past 8 seconds. The same push is no longer corrected, which shows that the routine has
    // ended.
    RunFor(4.1);
    obj.SetPosition({c.target + 5, 2.5f, -100});
    Run(2);
    EXPECT_FLOAT_EQ(obj.Position().x, c.target + 5);
}

// Both directions, a distance of only 0.33 and a glide of no length at all, which takes the branch
// that skips the fraction.
INSTANTIATE_TEST_SUITE_P(Glides, SidewaysGlideTest,
                         ::testing::Values(SidewaysGlideCase{"Leftwards", {7.3f, 0, -10}, -3.72f},
                                           SidewaysGlideCase{"Rightwards", {-3.72f, 1, -10}, 9.6f},
                                           SidewaysGlideCase{"Short", {4.5f, -2.8f, 0}, 4.83f},
                                           SidewaysGlideCase{"AlreadyThere", {3.6f, 0, -10}, 3.6f}),
                         CaseName());

TEST_F(Level2Test, AGlideEndsQuietlyWhenItsObjectIsGone) {
    SceneObject& obj = Make("Mover", [](SceneObject& o) { o.SetPosition({0, 0, 0}); });
    Run(1);
    // The routine belongs to the camera, which lives on, so it keeps running after its target is
    // destroyed and has to notice the empty reference itself.
    camera->StartRoutine(Brimlow::Scene_2::GlideToX(obj.Ref(), 5));
    RunFor(1);
    world.Destroy(obj);
    RunFor(1);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

// The lift and the scale come from a small scene file, for their animation controllers.
class Level2PartsTest : public Level2Test {
protected:
    // Sets camera, pointerView and steering again after loading the scene file, in place of those
    // from the base constructor. The steering control is active here, because the lift test clicks
    // it.
    Level2PartsTest() {
        world.LoadSceneFile(FixturesDir() / "game" / "level2" / "Parts.json", "Parts");
        Make("Main Camera", [&](SceneObject& o) {
            o.SetTag("MainCamera");
            o.SetPosition(kCameraStart);
            camera = o.AddComponent<engine::Camera>();
        });
        pointerView = camera;
        steering = &Make("Steering");
        // Looked up by path after the load, so the fixture file must keep the objects Lift/Load
        // and Scale with these components.
        lift = world.FindByPath("Lift/Load")->GetComponent<Brimlow::LiftBagController>();
        scale = world.FindByPath("Scale")->GetComponent<Brimlow::CalculateWeight>();
    }

    // A still object with a small trigger, named `name`, away from everything.
    SceneObject& MakeMarker(const std::string& name, bool shown) {
        return Make(name, [&](SceneObject& o) {
            o.SetPosition({-30, 30, 0});
            o.AddComponent<engine::SpriteRenderer>()->SetEnabled(shown);
            auto* box = o.AddComponent<engine::BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({0.2f, 0.2f});
        });
    }
    // A bag the scale may weigh: a small trigger on a body that moves.
    SceneObject& MakeCarriedBag(const std::string& name) {
        return Make(name, [&](SceneObject& o) {
            o.SetPosition({-30, -30, 0});
            auto* box = o.AddComponent<engine::BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({0.2f, 0.2f});
            auto* body = o.AddComponent<engine::RigidBody>();
            body->gravityScale = 0;
        });
    }
    SceneObject& Load() { return lift->Object(); }
    engine::AnimationController& LiftAnimator() { return *lift->animator.Get(); }

    Brimlow::LiftBagController* lift = nullptr;
    Brimlow::CalculateWeight* scale = nullptr;
};

struct LiftCase {
    // The name of the case, used when a failure is printed; the name that the lift reacts to is
    // the field below.
    const char* name;
    const char* other;
    bool loadBefore; // the bag on the lift is drawn
    bool otherAfter;
    bool loadAfter;
};
void PrintTo(const LiftCase& c, std::ostream* os) { *os << c.name; }

// Runs one body for all the lift's contacts. The cases differ in the name of the object touched
// and in which picture is drawn at first.
class LiftContactTest : public Level2PartsTest, public ::testing::WithParamInterface<LiftCase> {};

TEST_P(LiftContactTest, TheLiftTakesTheBagOverAndPutsItDown) {
    const LiftCase& c = GetParam();
    // Exactly one of the two pictures is drawn at the start, as if a single bag were either on the
    // lift or off it.
    bool otherBefore = !c.loadBefore;
    SceneObject& other = MakeMarker(c.other, otherBefore);
    Load().GetComponent<engine::SpriteRenderer>()->SetEnabled(c.loadBefore);
    Run(2);
    // Moves the other object onto the load rather than driving the lift, so the contact is tested
    // without any animation.
    other.SetPosition(Load().Position());
    Run(3);
    EXPECT_EQ(Shown(other), c.otherAfter);
    EXPECT_EQ(Shown(Load()), c.loadAfter);
}

// A pick-up hides the floor bag and shows the load; putting down does the reverse. The last two
// cases have similar names and must change nothing, so the lift compares the whole name.
INSTANTIATE_TEST_SUITE_P(Contacts, LiftContactTest,
                         ::testing::Values(LiftCase{"PickUp", "FloorBag", false, false, true},
                                           LiftCase{"PutDown", "FinalBag", true, true, false},
                                           LiftCase{"PutDownSecond", "FinalBag2", true, true, false},
                                           LiftCase{"TheWeighedBagIsLeftAlone", "FloorBag (1)", false, true, false},
                                           LiftCase{"OtherName", "FinalBag3", true, false, true}),
                         CaseName());

TEST_F(Level2PartsTest, TheSteeringControlRunsTheLiftForOneSecond) {
    SceneObject& hand = Make("SteeringHand");
    lift->steeringBtn = steering->Ref();
    lift->hand = hand.Ref();
    // The steering control's press, bound by the method's registered name.
    auto* button = steering->AddComponent<engine::Button>();
    engine::BoundCall press;
    press.target = lift->Ref();
    // Finds the method under the name it is registered with. A renamed method gives null and stops
    // the test here, before the click.
    press.method = world.Registry().Of<Brimlow::LiftBagController>().FindMethod("LiftBag");
    ASSERT_NE(press.method, nullptr);
    button->onClick.push_back(press);
    Run(1);

    ASSERT_TRUE(button->Click());
    EXPECT_FALSE(steering->ActiveSelf());
    EXPECT_FALSE(hand.ActiveSelf());
    // The flag and the turned wheel are there straight after the click, while the animator needs
    // the next frame to change its state.
    EXPECT_TRUE(LiftAnimator().GetBool("isFloor"));
    EXPECT_NEAR(steering->EulerAngles().z, 120, 1e-3f);
    Run(1);
    EXPECT_EQ(LiftAnimator().StateName(), "Lifting");

    // About 0.9 seconds after the press the lift is still running; the further 0.15 take it past
    // one second.
    RunFor(0.9);
    EXPECT_TRUE(LiftAnimator().GetBool("isFloor"));
    RunFor(0.15);
    EXPECT_FALSE(LiftAnimator().GetBool("isFloor"));
    EXPECT_NEAR(steering->EulerAngles().z, 0, 1e-3f);
    EXPECT_FALSE(steering->ActiveSelf()); // only the next arrival brings it back
    // The flag is already cleared, and again it takes a frame until the state follows.
    Run(1);
    EXPECT_EQ(LiftAnimator().StateName(), "Parked");
}

// Walks through one weighing by time since the contact: nothing for 2 seconds, then the glides and
// the needle, the hand at 6 seconds, and everything at rest by about 8.5.
TEST_F(Level2PartsTest, WeighingGlidesTheCameraAndTheScaleThenShowsTheHandAndStopsThePanning) {
    SceneObject& backdrop = Make("Backdrop", [](SceneObject& o) {
        o.SetPosition({0, 0, 5});
        o.AddComponent<engine::SpriteRenderer>()->size = {32, 10};
    });
    auto* panning = camera->Object().AddComponent<Brimlow::ScrollingScript>();
    panning->sprite = Ref(backdrop.GetComponent<engine::SpriteRenderer>());
    SceneObject& hand = Make("Hand", {}, nullptr, false);
    scale->cameraTarget = Ref(camera);
    scale->hand = hand.Ref();
    SceneObject& bag = MakeCarriedBag("FloorBag (1)");
    // The animator belongs to the scale and moves its Needle child, so enabling and disabling it
    // starts and stops the needle.
    engine::AnimationController& needle = *scale->animator.Get();
    SceneObject& scaleObj = scale->Object();
    Vec3 scaleStart = scaleObj.Position();
    Run(2);

    bag.SetPosition(scaleStart);
    Run(2); // the contact
    RunFor(1.8);
    EXPECT_FLOAT_EQ(CameraX(), kCameraStart.x);
    EXPECT_EQ(scaleObj.Position(), scaleStart);
    EXPECT_FALSE(needle.Enabled());

    RunFor(0.4); // past 2 seconds: both glide, the needle moves
    // After about 0.2 seconds of gliding the camera has moved left by less than 1.5, so it does
    // not jump.
    EXPECT_GT(CameraX(), kCameraStart.x - 1.5f);
    EXPECT_LT(CameraX(), kCameraStart.x);
    EXPECT_LT(scaleObj.Position().x, scaleStart.x);
    EXPECT_TRUE(needle.Enabled());
    EXPECT_FALSE(hand.ActiveSelf());

    RunFor(3.8); // past 6 seconds: the hand, the needle rests, no more panning
    EXPECT_TRUE(hand.ActiveSelf());
    EXPECT_FALSE(needle.Enabled());
    EXPECT_FALSE(panning->Enabled());
    // The camera is to the left of its last x, so it went past that point earlier and is now
    // coming back to it from the left.
    EXPECT_LT(CameraX(), Brimlow::CalculateWeight::kCameraLastX); // still on its way
    float needleAngle = world.FindByPath("Scale/Needle")->EulerAngles().z;
    // Angles are read from 0 to 360, so a clockwise turn appears as a large value: 30 degrees
    // clockwise reads as 330.
    EXPECT_GT(needleAngle, 180.0f); // turned clockwise, and it stays there
    RunFor(2.5);
    EXPECT_FLOAT_EQ(CameraX(), Brimlow::CalculateWeight::kCameraLastX);
    EXPECT_FLOAT_EQ(scaleObj.Position().x, Brimlow::CalculateWeight::kScaleX);
    EXPECT_FLOAT_EQ(scaleObj.Position().y, scaleStart.y);
    EXPECT_FLOAT_EQ(camera->Object().Position().z, kCameraStart.z);
    // More than two seconds later the angle is the same, so disabling the animator leaves the
    // needle as it was and does not reset it.
    EXPECT_FLOAT_EQ(world.FindByPath("Scale/Needle")->EulerAngles().z, needleAngle);
}

TEST_F(Level2PartsTest, OnlyTheBagNamedFloorBag1IsWeighed) {
    SceneObject& hand = Make("Hand", {}, nullptr, false);
    scale->cameraTarget = Ref(camera);
    scale->hand = hand.Ref();
    SceneObject& a = MakeCarriedBag("FloorBag");
    SceneObject& b = MakeCarriedBag("FloorBag (2)");
    Run(2);
    a.SetPosition(scale->Object().Position());
    b.SetPosition(scale->Object().Position());
    // Seven seconds are longer than the 6 after which a weighing shows the hand, so a weighing
    // started by either bag would be visible.
    RunFor(7);
    EXPECT_FALSE(hand.ActiveSelf());
    EXPECT_FALSE(scale->animator.Get()->Enabled());
    // The camera has not left its start, so no glide began for either name.
    EXPECT_FLOAT_EQ(CameraX(), kCameraStart.x);
}

TEST_F(Level2PartsTest, EveryContactStartsANewWeighingAlsoWhileOneRuns) {
    SceneObject& hand = Make("Hand", {}, nullptr, false);
    scale->cameraTarget = Ref(camera);
    scale->hand = hand.Ref();
    SceneObject& bag = MakeCarriedBag("FloorBag (1)");
    Run(2);
    Vec3 onScale = scale->Object().Position();
    bag.SetPosition(onScale);
    Run(2);
    RunFor(1);
    bag.SetPosition({-30, -30, 0}); // off and on again, one second later
    Run(3);
    bag.SetPosition(onScale);
    Run(3);
    // About 6 seconds after the first contact but only about 5 after the second, so the hand
    // visible now comes from the first weighing.
    RunFor(5); // the first weighing is done
    ASSERT_TRUE(hand.ActiveSelf());
    // Hidden by the test so that the second weighing has something to show. Otherwise the final
    // check would pass on the first one's result.
    hand.SetActive(false);
    // Takes the second weighing past its own 6 seconds, at about 6.2 after its contact.
    RunFor(1.2); // and the second one shows the hand again
    EXPECT_TRUE(hand.ActiveSelf());
}

} // namespace
