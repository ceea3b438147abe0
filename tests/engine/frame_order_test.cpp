// The order of one frame and the lifetimes of components, as game code relies on them.
#include <gtest/gtest.h>

#include "test_support.hpp"

using namespace engine;
using testing_support::Recorder;

namespace {

// Pins down when the world calls component handlers and when objects go away. Most cases attach a
// Recorder through the fixture, run frames by hand and compare the shared trace, whose entries
// read label, colon, event. Because the trace is one list for all recorders, it shows the order
// between objects as well as within one. The HandlerFlags cases build their own registries and
// count calls instead, checking that the flags and direct calls kept for each class agree with the
// handlers it really has.
struct FrameOrder : ::testing::Test {
    World world{testing_support::Registry(), WorldConfig{}};
    std::vector<std::string> trace;

    // On an active object the creation and enabled handlers run before the trace is set, so they
    // leave no entry. Below an inactive parent they wait, and are recorded when the parent is
    // activated.
    Recorder& Make(const std::string& label, SceneObject* parent = nullptr) {
        SceneObject& o = world.CreateObject(label, parent);
        auto* r = o.AddComponent<Recorder>();
        r->label = label;
        r->trace = &trace;
        return *r;
    }
};

TEST_F(FrameOrder, CreationEnabledFirstFrameThenPerFrame) {
    // With the step as long as the frame, each frame holds exactly one physics step, which makes
    // the expected trace exact.
    world.SetPhysicsStep(1.0 / 60.0);
    SceneObject& o = world.CreateObject("a");
    auto* r = o.AddComponent<Recorder>();
    r->label = "a";
    r->trace = &trace; // creation and enabled ran inside AddComponent, before the trace was set
    world.Frame(1.0 / 60.0);
    world.Frame(1.0 / 60.0);
    std::vector<std::string> want{"a:first", "a:physics", "a:frame", "a:physics", "a:frame"};
    EXPECT_EQ(trace, want);
}

TEST_F(FrameOrder, DisabledComponentGetsCreationButNoFrames) {
    Recorder& r = Make("a");
    // Disabling is recorded at once, outside a frame. The frame that follows must add nothing, not
    // even the first-frame event, which waits until the component is enabled.
    r.SetEnabled(false);
    world.Frame(testing_support::kFrame);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:disabled"}));
    trace.clear();
    r.SetEnabled(true);
    world.Frame(testing_support::kFrame);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:enabled", "a:first", "a:physics", "a:frame"}));
}

TEST_F(FrameOrder, InactiveObjectRunsCreationWhenFirstActivated) {
    SceneObject& parent = world.CreateObject("p");
    // The parent must be inactive before the child is made, or the child's creation would run
    // inside Make.
    parent.SetActive(false);
    Recorder& child = Make("c", &parent);
    world.Frame(testing_support::kFrame);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(child.Object().ActiveInHierarchy());
    // Activation itself runs creation and enabled, in that order; no frame is needed, and the
    // first-frame event is still to come.
    parent.SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:create", "c:enabled"}));
}

TEST_F(FrameOrder, DestructionWaitsForTheEndOfTheFrame) {
    Recorder& a = Make("a");
    Make("b");
    world.Frame(testing_support::kFrame);
    trace.clear();
    ObjRef ref = a.Object().Ref();
    world.Destroy(a.Object());
    EXPECT_TRUE(ref); // still there until the frame ends
    world.Frame(testing_support::kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.Find("a"), nullptr);
    // a was marked outside a frame: it still ran this frame, then went at its end.
    EXPECT_EQ(trace,
              (std::vector<std::string>{"a:physics", "b:physics", "a:frame", "b:frame", "a:disabled", "a:destroyed"}));
}

TEST_F(FrameOrder, DelayedDestructionUsesGameTime) {
    Recorder& a = Make("a");
    ObjRef ref = a.Object().Ref();
    world.Destroy(a.Object(), 0.5);
    // The delay of 0.5 falls due in the 30th frame: after 29 the object must still be there, and
    // one more removes it.
    for (int i = 0; i < 29; ++i) world.Frame(testing_support::kFrame);
    EXPECT_TRUE(ref);
    world.Frame(testing_support::kFrame);
    EXPECT_FALSE(ref);
}

TEST_F(FrameOrder, LookUpsSeeActiveObjectsInCreationOrder) {
    SceneObject& a = world.CreateObject("dup");
    a.SetTag("T");
    SceneObject& b = world.CreateObject("dup");
    b.SetTag("T");
    Make("rec");
    EXPECT_EQ(world.Find("dup"), &a);
    // With the older of the two inactive, both look-ups pass on to the next in creation order, and
    // the tag count drops from two to one.
    a.SetActive(false);
    EXPECT_EQ(world.Find("dup"), &b);
    EXPECT_EQ(world.FindWithTag("T"), &b);
    EXPECT_EQ(world.FindAllWithTag("T").size(), 1u);
    EXPECT_NE(world.FindComponent<Recorder>(), nullptr);
    EXPECT_NE(world.FindComponentByClass("Test::Recorder"), nullptr);
    EXPECT_EQ(world.FindComponentByClass("Nope"), nullptr);
}

TEST_F(FrameOrder, ChildrenByIndexAndWorldTransforms) {
    SceneObject& p = world.CreateObject("p");
    p.SetPosition({2, 0, 0});
    p.SetLocalScale({2, 2, 1});
    p.SetEulerAngles({0, 0, 90});
    SceneObject& c0 = world.CreateObject("c0", &p);
    SceneObject& c1 = world.CreateObject("c1", &p);
    // The parent's scale makes (1, 0) into (2, 0), its quarter turn makes that (0, 2), and its
    // position moves it to (2, 2), the values expected below.
    c1.SetLocalPosition({1, 0, 0});
    EXPECT_EQ(&p.Child(0), &c0);
    EXPECT_EQ(&p.Child(1), &c1);
    EXPECT_THROW(p.Child(2), MissingObject);
    Vec3 w = c1.Position();
    EXPECT_NEAR(w.x, 2, 1e-5);
    EXPECT_NEAR(w.y, 2, 1e-5);
    // Setting a world position has to undo the parent's transform: (5, 5) less (2, 0) is (3, 5),
    // turned back (5, -3), and halved (2.5, -1.5) as the local position.
    c1.SetPosition({5, 5, 0});
    EXPECT_NEAR(c1.Position().x, 5, 1e-5);
    EXPECT_NEAR(c1.Position().y, 5, 1e-5);
    // Passing true keeps the world placement, so the scale of 2 that came from the parent must
    // move into the child's own scale.
    c1.SetParent(nullptr, true);
    EXPECT_NEAR(c1.Position().x, 5, 1e-5);
    EXPECT_NEAR(c1.LossyScale().x, 2, 1e-5);
    EXPECT_EQ(p.ChildCount(), 1u);
}

TEST_F(FrameOrder, HandlerFaultIsLoggedAndTheFrameGoesOn) {
    world.Log().SetEcho(false);
    Recorder& a = Make("a");
    Make("b");
    a.failOnFrame = true;
    world.Frame(testing_support::kFrame);
    EXPECT_EQ(trace.back(), "b:frame"); // b still ran after a failed
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    // The warning has to name the class, the object, the handler and the error text. Only this
    // part is matched, so other text may surround it.
    EXPECT_NE(world.Log().Warnings()[0].find("Test::Recorder on \"a\", frame update: boom"), std::string::npos);

    // A reference to a destroyed object throws instead of dangling.
    ObjRef ref = a.Object().Ref();
    world.Destroy(a.Object());
    world.Frame(testing_support::kFrame);
    EXPECT_FALSE(ref);
    EXPECT_THROW((void)ref->Name(), MissingObject);
}

// Handler classes for the per-class handler flags: the world visits only classes that have
// a per-frame or per-physics-step handler, so each way of having one must be seen.
struct NoHandlers : Component {};
struct FrameCounter : Component {
    int frames = 0;
    void OnFrame() override { ++frames; }
};
struct FromABase : FrameCounter {}; // its handler comes from a base below Component
struct StepOnly : Component {
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};
// Access is checked against the type a call names, not the object's real type, so detection must
// not depend on naming this override from outside the class.
class PrivateFrame : public Component {
public:
    int frames = 0;

private:
    void OnFrame() override { ++frames; }
};
struct StayOnly : Component {
    void OnTriggerStay(Collider&) override {}
};
struct Bumper : Component {
    void OnCollisionEnter(const Collision&) override {}
};
struct BumperFromABase : Bumper {};

TEST(HandlerFlags, EveryWayOfHavingAHandlerIsSeen) {
    ComponentRegistry reg;
    struct Case {
        const char* name;
        // Held by reference while later classes are added, so the registry must not move its
        // earlier entries.
        const ClassInfo& info;
        bool frame, step, contacts;
    };
    const Case cases[] = {
        {"none", reg.Add<NoHandlers>("NoHandlers"), false, false, false},
        {"own per-frame handler", reg.Add<FrameCounter>("FrameCounter"), true, false, false},
        {"per-frame handler from a base", reg.Add<FromABase>("FromABase"), true, false, false},
        {"per-step handler only", reg.Add<StepOnly>("StepOnly"), false, true, false},
        {"private per-frame handler", reg.Add<PrivateFrame>("PrivateFrame"), true, false, false},
        {"trigger stay handler only", reg.Add<StayOnly>("StayOnly"), false, false, true},
        {"collision handler", reg.Add<Bumper>("Bumper"), false, false, true},
        {"collision handler from a base", reg.Add<BumperFromABase>("BumperFromABase"), false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.info.hasFrame, c.frame) << c.name;
        EXPECT_EQ(c.info.hasPhysicsStep, c.step) << c.name;
        EXPECT_EQ(c.info.hasContacts, c.contacts) << c.name;
    }

    World world{reg, WorldConfig{}};
    world.SetPhysicsStep(1.0 / 60.0);
    SceneObject& o = world.CreateObject("o");
    o.AddComponent<NoHandlers>();
    auto* based = o.AddComponent<FromABase>();
    auto* step = o.AddComponent<StepOnly>();
    auto* hidden = o.AddComponent<PrivateFrame>();
    // Step and frame are equally long, so three frames mean three calls of either kind.
    for (int i = 0; i < 3; ++i) world.Frame(1.0 / 60.0);
    EXPECT_EQ(based->frames, 3);
    EXPECT_EQ(step->steps, 3);
    EXPECT_EQ(hidden->frames, 3);
}

// A class's own handler is called without the virtual look-up only on components of exactly
// that class: one whose class information makes another (here a subclass) still gets the
// handlers of what was made.
struct Twice : FrameCounter {
    int steps = 0;
    // Counting by two tells the handlers apart: three frames give 6 here, but 3 if the handler of
    // Counts were called.
    void OnFrame() override { frames += 2; }
    void OnPhysicsStep() override { steps += 2; }
};
// Its per-frame handler is inherited and its per-step handler is its own; the test expects a
// direct call for both.
struct Counts : FrameCounter {
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};

TEST(HandlerFlags, HandlersGoToTheClassOfWhatWasMade) {
    ComponentRegistry reg;
    const ClassInfo& counts = reg.Add<Counts>("Counts");
    ASSERT_NE(counts.frameCall, nullptr);
    ASSERT_NE(counts.stepCall, nullptr);
    // A copy leaves the registered entry as it was, and being declared before the world it
    // outlives the component attached from it.
    ClassInfo madeAsTwice = counts; // the calls of Counts, but it makes a Twice
    madeAsTwice.make = [] { return std::make_unique<Twice>(); };

    World world{reg, WorldConfig{}};
    world.SetPhysicsStep(1.0 / 60.0);
    SceneObject& o = world.CreateObject("o");
    auto* plain = o.AddComponent<Counts>();
    // The cast throws if Attach made anything but a Twice, so the counts below cannot come from
    // the wrong class.
    auto& twice = dynamic_cast<Twice&>(world.Attach(o, madeAsTwice));
    for (int i = 0; i < 3; ++i) world.Frame(1.0 / 60.0);
    EXPECT_EQ(plain->frames, 3);
    EXPECT_EQ(plain->steps, 3);
    EXPECT_EQ(twice.frames, 6) << "a Twice was given the per-frame handler of Counts";
    EXPECT_EQ(twice.steps, 6) << "a Twice was given the per-step handler of Counts";
}

TEST_F(FrameOrder, StepPhysicsNowStepsAndTellsContactsWithoutPerStepHandlers) {
    Recorder& a = Make("a");
    Recorder& b = Make("b");
    for (Recorder* r : {&a, &b}) {
        // Kept inactive while colliders, trigger flag and body are set, so both objects enter
        // physics fully set up.
        r->Object().SetActive(false);
        r->Object().AddComponent<CircleCollider>();
    }
    b.Object().GetComponent<CircleCollider>()->SetTrigger(true);
    // Without gravity the body stays where it overlaps b, as neither object was given a position.
    a.Object().AddComponent<RigidBody>()->gravityScale = 0;
    a.Object().SetActive(true);
    b.Object().SetActive(true);
    trace.clear();
    EXPECT_EQ(world.StepPhysicsNow(), 2u);
    // Each side hears of the other once. No physics entry appears, though a Recorder notes one for
    // every step of a normal frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:enter b", "b:enter a"}));
    EXPECT_NEAR(world.Time().fixedTime, world.Time().fixedDelta, 1e-12);
}

} // namespace
