// Dragging: following the pointer, stopping on release, and the glide back.
#include "shell/drag.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game_test_support.hpp"
#include "shell/smooth_glide.hpp"

using namespace game_testing;
using engine::Vec3;

namespace {

// Moves items by pointer input given in world coordinates and checks where they come to rest. The
// fixture owns the camera, which turns those coordinates into screen positions; building an item
// also stores its drag component, so the glide tests can start the return routine by hand. The
// glide is checked three ways: as a routine over many frames, as a bare curve and step, and
// through the older event-driven handler.
class DragTest : public GameTest {
protected:
    DragTest() { camera = &MakeCamera(); }

    // The 2 by 2 collider lets a press land up to 1 unit from the centre on either axis. Gravity
    // is off, so the item moves only when dragged or glided. The drag field always points at the
    // item made last.
    engine::SceneObject& MakeItem(Vec3 at) {
        return Make("Item", [&](engine::SceneObject& o) {
            o.SetPosition(at);
            o.AddComponent<engine::BoxCollider>()->SetSize({2, 2});
            auto* body = o.AddComponent<engine::RigidBody>();
            body->gravityScale = 0;
            drag = o.AddComponent<Brimlow::Drag::MainDragSprite>();
        });
    }
    // Sets the input and then runs one frame, so each call is exactly one frame of pointer
    // history.
    void Pointer(Vec3 at, bool pressed, bool held, bool released) {
        Vec3 s = camera->WorldToScreen(at);
        engine::InputState in;
        in.pointer = {s.x, s.y};
        in.pressed = pressed;
        in.held = held;
        in.released = released;
        world.SetInput(in);
        Run(1);
    }

    engine::Camera* camera = nullptr;
    Brimlow::Drag::MainDragSprite* drag = nullptr;
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(DragTest, OffCentreGrabPutsTheCentreUnderThePointerFromTheNextFrame) {
    engine::SceneObject& item = MakeItem({1, 1, 2});
    Run(1);
    // The grab is (0.6, -0.5) from the centre, inside the collider's reach of 1. The item also
    // leaves depth 2 for depth 0.
    Pointer({1.6f, 0.5f, 0}, true, true, false); // grabbed off-centre
    // The press frame's update already follows (the press came first in the frame).
    ExpectNear(item.Position(), {1.6f, 0.5f, 0});
    Pointer({-2, -1, 0}, false, true, false);
    ExpectNear(item.Position(), {-2, -1, 0});
    Pointer({-3, 2, 0}, false, false, true); // let go here
    Pointer({4, 4, 0}, false, false, false);
    Run(30);
    // The release point (-3, 2) is not followed: the item keeps the last place where the pointer
    // was still held.
    ExpectNear(item.Position(), {-2, -1, 0}); // a plain drag sprite stays where it was left
}

TEST_F(DragTest, PointerElsewhereDoesNotMoveIt) {
    engine::SceneObject& item = MakeItem({3, 0, 0});
    Run(1);
    // The press lands 6 units from the item, so holding and moving afterwards must not pick it up.
    Pointer({-3, 0, 0}, true, true, false);
    Pointer({-2, 1, 0}, false, true, false);
    EXPECT_EQ(item.Position(), (Vec3{3, 0, 0}));
}

struct GlideCase {
    const char* name;
    Vec3 from;
    Vec3 start;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const GlideCase& c, std::ostream* os) { *os << c.name; }

class GlideTest : public DragTest, public ::testing::WithParamInterface<GlideCase> {};

TEST_P(GlideTest, GlideBackLandsExactlyOnItsStartInJustOverASecond) {
    const GlideCase& c = GetParam();
    engine::SceneObject& item = MakeItem(c.from);
    Run(1);
    drag->StartRoutine(drag->BackToStartPos(c.start));
    float initial = engine::Distance(c.from, c.start);
    float before = initial;
    bool closer = true;
    for (int i = 0; i < 55; ++i) {
        Run(1);
        float now = engine::Distance(item.Position(), c.start);
        // Equal distances are allowed because the AlreadyThere case stays at 0 throughout; a
        // single step away from the goal turns the flag false for good.
        closer = closer && now <= before;
        before = now;
        // A case that starts on its goal has no middle to look at, hence the check for a distance
        // above 0.
        if (i == 20 && initial > 0) {
            // Under way: neither at the start of the glide nor at its end.
            EXPECT_GT(now, 0.0f);
            EXPECT_LT(now, initial);
        }
    }
    EXPECT_TRUE(closer);
    RunFor(0.1);
    // Compared exactly, without a tolerance: the last step must set the goal itself, not come
    // close to it.
    EXPECT_EQ(item.Position(), c.start);
    // The routine is over: the item can be placed elsewhere and stays.
    item.SetPosition({0, 0, 0});
    Run(3);
    EXPECT_EQ(item.Position(), (Vec3{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Distances, GlideTest,
                         ::testing::Values(GlideCase{"Short", {0.1f, 0.2f, 0}, {0.3f, 0.1f, 0}},
                                           GlideCase{"Long", {-40, 25, 0}, {7.3f, -2.9f, 0}},
                                           GlideCase{"OtherDepth", {2, 2, 0}, {-1, 0.5f, 4.5f}},
                                           GlideCase{"AlreadyThere", {1, 1, 0}, {1, 1, 0}}),
                         CaseName());

TEST(SmoothGlide, CurveIsSmoothstepClampedToTheUnitRange) {
    struct Case {
        float t, s;
    };
    // The curve is 3t^2 - 2t^3: at 0.25 that is 0.1875 - 0.03125 = 0.15625. The inputs -1 and 3
    // show the clamping to 0 and 1.
    for (Case c : {Case{-1, 0}, Case{0, 0}, Case{0.25f, 0.15625f}, Case{0.5f, 0.5f}, Case{0.75f, 0.84375f}, Case{1, 1},
                   Case{3, 1}})
        EXPECT_FLOAT_EQ(Brimlow::SmoothStep01(c.t), c.s) << "t = " << c.t;
    // A step with s = 1 lands on the target itself.
    Vec3 target{0.3f, 0.7f, 0.1f};
    EXPECT_EQ(Brimlow::GlideStep({0.1f, 0.2f, 0.9f}, target, 1.0f), target);
    // Half a step covers half the way on each axis: x goes from 1 to 2 on its way to 3, and y and
    // z stay at 1.
    EXPECT_EQ(Brimlow::GlideStep({1, 1, 1}, {3, 1, 1}, 0.5f), (Vec3{2, 1, 1}));
}

TEST_F(GameTest, OldDragHandlerFollowsDragEventsAtDepthZero) {
    MakeCamera();
    engine::SceneObject* item = nullptr;
    engine::EventTrigger* trigger = nullptr;
    item = &Make("Old", [&](engine::SceneObject& o) {
        o.SetPosition({0, 0, 3});
        trigger = o.AddComponent<engine::EventTrigger>();
        o.AddComponent<Brimlow::DragOld::MainDragHandler>();
    });
    Run(1);
    // The test adds an empty trigger list, so the one entry found here was registered by the
    // handler itself.
    ASSERT_EQ(trigger->triggers.size(), 1u);
    EXPECT_EQ(trigger->triggers[0].eventID, engine::TriggerEvent::Drag);
    engine::Camera* cam = world.MainCamera();
    Vec3 screen = cam->WorldToScreen({2.5f, -1.5f, 0});
    engine::PointerEventData data;
    data.position = {screen.x, screen.y};
    // The event is sent straight to the trigger, with no input state involved. The item starts at
    // depth 3 and must end at depth 0.
    trigger->Send(engine::TriggerEvent::Drag, data);
    ExpectNear(item->Position(), {2.5f, -1.5f, 0});
    auto* handler = item->GetComponent<Brimlow::DragOld::MainDragHandler>();
    EXPECT_NEAR(handler->rayPoint.x, 2.5f, 1e-3f);
    // Its glide back is the same glide.
    handler->StartRoutine(handler->GoBack({0, 0, 3}));
    // 1.1 seconds outlast the glide, so the item must be back exactly, depth included.
    RunFor(1.1);
    EXPECT_EQ(item->Position(), (Vec3{0, 0, 3}));
}

} // namespace
