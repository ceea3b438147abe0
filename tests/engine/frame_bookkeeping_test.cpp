// The frame's own bookkeeping: the main camera the world remembers between changes, the
// handler lists while a scene load runs inside a handler, ended tasks being dropped, and
// transform changes reaching every object below the one moved.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.hpp"

using namespace engine;
using testing_support::kFrame;

namespace {

// Loads a scene from its per-frame handler once asked to (and then fails, if told to),
// and notes each frame it runs.
struct SceneSwitcher : Component {
    // Text of the scene to load, not a file name. Empty means there is nothing to do, so a test
    // arms the component by filling this in between frames.
    std::string scene;
    bool failAfter = false;
    std::vector<std::string>* trace = nullptr;
    void OnFrame() override {
        // Noted before the load, because the component and its object may not exist once the load
        // returns.
        if (trace) trace->push_back(Object().Name() + " frame");
        if (scene.empty()) return;
        // Moves the text into a local and empties the member in one step. The load then reads a
        // string that does not live in the component being removed, and a switcher that survives
        // the load does not load again in the next frame.
        std::string text = std::exchange(scene, {});
        // Copied while the component still exists; after the load, the code below may use nothing
        // but locals.
        bool fail = failAfter;
        World& world = GetWorld();
        world.LoadSceneText(text, "switched.json", "Switched"); // this component is gone now
        if (fail) throw std::runtime_error("after the load");
    }
};

// Notes its frames in a shared trace, like the objects of a loaded scene would.
struct Noter : Component {
    // Static because the Noters of a loaded scene are created from text, so a test has no chance
    // to hand each one a pointer. It points at a vector local to a test, which must set it back to
    // null before that vector goes away. Null means nothing is noted.
    static std::vector<std::string>* trace;
    void OnFrame() override {
        if (trace) trace->push_back(Object().Name() + " frame");
    }
};
std::vector<std::string>* Noter::trace = nullptr;

// Built once on first use and shared by the tests of the fixture below. The names given here are
// the ones scene text uses as a component's "type". Tests that need other components build a
// registry of their own.
ComponentRegistry& Reg() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<SceneSwitcher>("Test::SceneSwitcher");
        reg.Add<Noter>("Test::Noter");
        return reg;
    }();
    return r;
}

struct Bookkeeping : ::testing::Test {
    // The test framework makes a new fixture for each test, so no objects, log entries or routines
    // carry over from one to the next.
    World world{Reg(), WorldConfig{}};
};

TEST_F(Bookkeeping, MainCameraSeesEveryChangeThatCanChangeIt) {
    SceneObject& holder = world.CreateObject("Holder");
    // Put below Holder so that its camera can be lost and regained by switching the parent alone,
    // without touching Plain itself.
    SceneObject& plain = world.CreateObject("Plain", &holder);
    Camera* plainCam = plain.AddComponent<Camera>();
    EXPECT_EQ(world.MainCamera(), plainCam);

    SceneObject& main = world.CreateObject("Main");
    Camera* mainCam = main.AddComponent<Camera>();
    EXPECT_EQ(world.MainCamera(), plainCam) << "untagged: the first in creation order";

    // Each step changes one thing and names the camera expected after it.
    SceneObject* later = nullptr;
    // The expected camera is a function, not a pointer, because one of the cameras does not exist
    // yet when the table is built. It is called after the change has been made.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<Camera*()> expected;
    };
    // The steps build on each other, so their order matters. Holder, for example, stays inactive
    // from its deactivation until "holder activated", which is why Main's camera is still expected
    // after its tag is taken away, although Plain's was created first.
    std::vector<Step> steps = {
        {"tag set", [&] { main.SetTag("MainCamera"); }, [&] { return mainCam; }},
        {"tagged camera disabled", [&] { mainCam->SetEnabled(false); }, [&] { return plainCam; }},
        {"tagged camera enabled", [&] { mainCam->SetEnabled(true); }, [&] { return mainCam; }},
        {"tagged object deactivated", [&] { main.SetActive(false); }, [&] { return plainCam; }},
        {"parent of the other deactivated", [&] { holder.SetActive(false); }, [&] { return nullptr; }},
        {"tagged object activated", [&] { main.SetActive(true); }, [&] { return mainCam; }},
        {"tag taken away", [&] { main.SetTag("Untagged"); }, [&] { return mainCam; }},
        {"reparented under the inactive holder", [&] { main.SetParent(&holder); }, [&] { return nullptr; }},
        {"reparented back to the root", [&] { main.SetParent(nullptr); }, [&] { return mainCam; }},
        {"new tagged camera",
         [&] {
             // Fills the variable that this step's expected function and the next step's Destroy
             // read; both capture it by reference.
             later = &world.CreateObject("Later");
             later->SetTag("MainCamera");
             later->AddComponent<Camera>();
         },
         [&] { return later->GetComponent<Camera>(); }},
        {"tagged camera marked for destruction", [&] { world.Destroy(*later); }, [&] { return mainCam; }},
        {"end of frame", [&] { world.Frame(kFrame); }, [&] { return mainCam; }},
        {"holder activated", [&] { holder.SetActive(true); }, [&] { return plainCam; }},
        {"camera object destroyed",
         [&] {
             // Plain's camera is the main one at this point, being the earlier of two untagged
             // ones, so removing it has to hand the role to Main's.
             world.Destroy(plain);
             world.Frame(kFrame);
         },
         [&] { return mainCam; }},
    };
    for (const Step& s : steps) {
        s.change();
        // Asked twice on purpose: the first call has to notice the change, the second has to get
        // the same answer from whatever the first left remembered.
        EXPECT_EQ(world.MainCamera(), s.expected()) << "after: " << s.what;
        EXPECT_EQ(world.MainCamera(), s.expected()) << "asked again after: " << s.what;
    }
}

TEST_F(Bookkeeping, MainCameraFollowsSceneLoads) {
    // Side comes first in the text, so creation order alone would choose its camera. The expected
    // name is reached only if the tag takes precedence.
    const char* scene = R"({ "objects": [
        { "name": "Side", "components": [ { "type": "Camera" } ] },
        { "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Camera" } ] } ] })";
    world.LoadSceneText(scene, "a.json", "A");
    Camera* first = world.MainCamera();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Object().Name(), "Main Camera");
    // A scene without cameras must give null, not the pointer remembered from the scene just
    // replaced.
    world.LoadSceneText(R"({ "objects": [ { "name": "Empty" } ] })", "b.json", "B");
    EXPECT_EQ(world.MainCamera(), nullptr);
    // Loading the first scene again checks that the remembered null does not stick either.
    world.LoadSceneText(scene, "a.json", "A");
    ASSERT_NE(world.MainCamera(), nullptr);
    EXPECT_EQ(world.MainCamera()->Object().Name(), "Main Camera");
}

TEST_F(Bookkeeping, SceneLoadInsideAHandlerEndsThePassCleanly) {
    std::vector<std::string> trace;
    Noter::trace = &trace;
    // Creation order is the order in which handlers run, so Before, Switcher, After and Kept place
    // one handler ahead of the load and two behind it, of which one belongs to an object that
    // survives.
    world.CreateObject("Before").AddComponent<Noter>();
    auto* switcher = world.CreateObject("Switcher").AddComponent<SceneSwitcher>();
    switcher->trace = &trace;
    world.CreateObject("After").AddComponent<Noter>();
    SceneObject& kept = world.CreateObject("Kept");
    kept.AddComponent<Noter>();
    world.KeepAcrossScenes(kept);
    world.Frame(kFrame); // first-frame steps
    trace.clear();

    // Arms the switcher; the load happens in the middle of the next pass, between Switcher's
    // handler and the ones listed after it.
    switcher->scene = R"({ "objects": [
        { "name": "New1", "components": [ { "type": "Test::Noter" } ] },
        { "name": "New2", "components": [ { "type": "Test::Noter" } ] } ] })";
    world.Frame(kFrame);
    // The old scene's later handler is gone with its object, the kept object's still runs,
    // and the new scene's objects start in the next frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"Before frame", "Switcher frame", "Kept frame"}));
    EXPECT_EQ(world.SceneName(), "Switched");

    // Kept comes first now because it is older than the loaded objects. The second round shows
    // that the list stays the same, with no handler lost or run twice.
    for (int i = 0; i < 2; ++i) {
        trace.clear();
        world.Frame(kFrame);
        EXPECT_EQ(trace, (std::vector<std::string>{"Kept frame", "New1 frame", "New2 frame"})) << "frame " << i;
    }
    // The vector is about to go out of scope, and a Noter in a later test would otherwise write
    // through a dangling pointer.
    Noter::trace = nullptr;
}

TEST_F(Bookkeeping, TwoSceneLoadsInOnePassLeaveTheSecondScene) {
    auto* first = world.CreateObject("Switcher").AddComponent<SceneSwitcher>();
    // Created second and kept, so its handler is still due after the first switcher's load has
    // removed the rest of the old scene.
    SceneObject& keptObj = world.CreateObject("KeptSwitcher");
    auto* kept = keptObj.AddComponent<SceneSwitcher>();
    world.KeepAcrossScenes(keptObj);
    world.Frame(kFrame);
    first->scene = R"({ "objects": [ { "name": "First", "components": [ { "type": "Test::Noter" } ] } ] })";
    kept->scene = R"({ "objects": [ { "name": "Second", "components": [ { "type": "Test::Noter" } ] } ] })";
    // Both loads happen in this one frame: Switcher replaces the scene with First, then
    // KeptSwitcher, which survived, replaces First with Second.
    world.Frame(kFrame);
    EXPECT_EQ(world.FindByPath("First"), nullptr);
    ASSERT_NE(world.FindByPath("Second"), nullptr);
    // Compares addresses: the kept object must be the very same one after two loads, not a copy.
    EXPECT_EQ(world.FindByPath("KeptSwitcher"), &keptObj);
    std::vector<std::string> trace;
    Noter::trace = &trace;
    world.Frame(kFrame);
    Noter::trace = nullptr;
    // KeptSwitcher runs too, but its own trace pointer was never set, so it adds nothing. An entry
    // from First would mean that a handler of the replaced scene was still listed.
    EXPECT_EQ(trace, (std::vector<std::string>{"Second frame"}));
}

TEST_F(Bookkeeping, HandlerThatFailsAfterLoadingASceneIsReported) {
    world.Log().SetEcho(false);
    auto* switcher = world.CreateObject("Switcher").AddComponent<SceneSwitcher>();
    world.CreateObject("After").AddComponent<Noter>();
    world.Frame(kFrame);
    switcher->scene = R"({ "objects": [ { "name": "New", "components": [ { "type": "Test::Noter" } ] } ] })";
    switcher->failAfter = true;
    world.Frame(kFrame);
    // An ASSERT, since the next check reads element 0 and must not be reached with an empty list.
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    // The exception is thrown when the component that raised it is already gone, yet the warning
    // must still carry the step and the exception's text.
    EXPECT_NE(world.Log().Warnings()[0].find("frame update: after the load"), std::string::npos)
        << world.Log().Warnings()[0];
    std::vector<std::string> trace;
    Noter::trace = &trace;
    // One more frame shows that the world still works after the failure: the new scene's object
    // runs, and After is gone with the old scene.
    world.Frame(kFrame);
    Noter::trace = nullptr;
    EXPECT_EQ(trace, (std::vector<std::string>{"New frame"}));
}

// Starts routines and delayed calls and stops some of them from other tasks.
struct Tasker : Component {
    std::vector<std::string> trace;
    // Takes the name by value so that the coroutine's frame owns it; a reference to the caller's
    // string could dangle after the first wait. The first entry is made as the routine starts,
    // then one per frame: count 2 gives name0 and name1, and the routine ends when it is resumed
    // after the second.
    Routine Steps(std::string name, int count) {
        for (int i = 0; i < count; ++i) {
            trace.push_back(name + std::to_string(i));
            co_await WaitOneFrame{};
        }
    }
    // Runs as a delayed call, so it ends routines and cancels another call while the world is
    // itself working through its tasks.
    void Stop() {
        trace.push_back("stop");
        StopAllRoutines();
        CancelCalls("Late");
    }
    void Late() { trace.push_back("late"); }
    // Waits for ever; `freed` turns true when its frame is freed.
    Routine Holding(bool* freed) {
        // A local of a coroutine lives in the coroutine's frame, so this destructor runs when that
        // frame is destroyed. A routine that is merely forgotten would leave the flag false.
        struct Flag {
            bool* freed;
            ~Flag() { *freed = true; }
        } flag{freed};
        for (;;) co_await WaitOneFrame{};
    }
    // Waits for ever; freeing its frame stops the other component's routines.
    Routine StopsOtherWhenFreed(Tasker* other) {
        // The destructor ends another component's routines in the middle of a clean-up. The other
        // component must therefore still exist when this frame is freed.
        struct Stopper {
            Tasker* other;
            ~Stopper() { other->StopAllRoutines(); }
        } stopper{other};
        for (;;) co_await WaitOneFrame{};
    }
    // Delayed calls are started and cancelled by name, and these are the names the tests use for
    // them.
    static void Describe(ClassBuilder<Tasker>& c) { c.Method("Stop", &Tasker::Stop).Method("Late", &Tasker::Late); }
};

TEST(BookkeepingTasks, EndedTasksAreDroppedAndNeverRunAgain) {
    ComponentRegistry reg;
    RegisterEngineComponents(reg);
    reg.Add<Tasker>("Test::Tasker");
    World world(reg, WorldConfig{});
    auto* t = world.CreateObject("t").AddComponent<Tasker>();
    t->StartRoutine(t->Steps("a", 2)); // a0 now, a1 next frame, then it ends
    t->StartRoutine(t->Steps("b", 10));
    // Half frames keep the due time clear of a frame boundary, so rounding cannot shift it: 2.5
    // falls due in the third frame, 4.5 in the fifth.
    t->CallLater("Stop", 2.5 * kFrame);
    t->CallLater("Late", 4.5 * kFrame);
    EXPECT_EQ(world.RunningRoutines().size(), 2u);
    // Six frames go past the point where Late would have been due, so its absence from the trace
    // shows that it was cancelled and not just still waiting.
    for (int i = 0; i < 6; ++i) world.Frame(kFrame);
    // Frame 1 adds a1 and b1, frame 2 ends a and adds b2, and frame 3 adds b3 before the delayed
    // Stop runs. Nothing may follow "stop", although b had six more steps to go.
    EXPECT_EQ(t->trace, (std::vector<std::string>{"a0", "b0", "a1", "b1", "b2", "b3", "stop"}));
    EXPECT_TRUE(world.RunningRoutines().empty());
    // A new routine after all that runs as the first ones did.
    t->StartRoutine(t->Steps("c", 2));
    // c0 was noted at the start, the first frame adds c1, and the second lets the routine end
    // without a further entry.
    world.Frame(kFrame);
    world.Frame(kFrame);
    EXPECT_EQ(t->trace.back(), "c1");
}

TEST_F(Bookkeeping, MovingAnObjectChangesEveryTransformBelowIt) {
    SceneObject& root = world.CreateObject("Root");
    SceneObject& child = world.CreateObject("Child", &root);
    SceneObject& grandchild = world.CreateObject("Grandchild", &child);
    // Everything above is still at the origin, unturned and unscaled, so the world position equals
    // this local one.
    grandchild.SetLocalPosition({1, 0, 0});
    EXPECT_EQ(grandchild.Position(), (Vec3{1, 0, 0}));
    struct Move {
        const char* what;
        std::function<void()> move;
        Vec3 expected;
    };
    // The moves add up. Scaling the root by 2 turns the offset (1, 0, 0) into (2, 0, 0), and with
    // the root at (0, 2, 0) that gives (2, 2, 0). Turning the child 90 degrees about z points the
    // offset along y, giving (0, 4, 0). Moving the child by (1, 0, 0) adds 2 in x after scaling,
    // giving (2, 4, 0).
    std::vector<Move> moves = {
        {"root moved",
         [&] {
             root.SetLocalPosition({0, 2, 0});
         },
         {1, 2, 0}},
        {"root scaled",
         [&] {
             root.SetLocalScale({2, 2, 2});
         },
         {2, 2, 0}},
        {"child turned",
         [&] {
             child.SetLocalRotation(Quat::Euler({0, 0, 90}));
         },
         {0, 4, 0}},
        {"child moved",
         [&] {
             child.SetLocalPosition({1, 0, 0});
         },
         {2, 4, 0}},
    };
    for (const Move& m : moves) {
        // The grandchild's own local values never change in the loop, so its version can grow only
        // if the change reaches it from above. How much it grows is left open.
        uint64_t before = grandchild.TransformVersion();
        m.move();
        EXPECT_GT(grandchild.TransformVersion(), before) << m.what;
        Vec3 p = grandchild.Position();
        // Compared with a tolerance because a quarter turn computed in floating point does not
        // give exact zeros and ones.
        EXPECT_NEAR(p.x, m.expected.x, 1e-5) << m.what;
        EXPECT_NEAR(p.y, m.expected.y, 1e-5) << m.what;
        EXPECT_NEAR(p.z, m.expected.z, 1e-5) << m.what;
    }
}

TEST(BookkeepingTasks, RoutinesEndedWhileFreeingOthersAreFreedToo) {
    ComponentRegistry reg;
    RegisterEngineComponents(reg);
    reg.Add<Tasker>("Test::Tasker");
    World world(reg, WorldConfig{});
    auto* held = world.CreateObject("held").AddComponent<Tasker>();
    SceneObject& stopperObj = world.CreateObject("stopper");
    auto* stopper = stopperObj.AddComponent<Tasker>();
    bool freed = false;
    // Started first so that it is listed ahead of the stopper's routine; the order of these two
    // starts is what sets up the case.
    held->StartRoutine(held->Holding(&freed));
    stopper->StartRoutine(stopper->StopsOtherWhenFreed(held));
    world.Frame(kFrame);
    ASSERT_EQ(world.RunningRoutines().size(), 2u);
    // Destroying the stopper frees its routine, which ends the held one listed before it.
    world.Destroy(stopperObj);
    // Destroy only marks the object; this frame does the clean-up, in which the stopper's routine
    // is freed and its local's destructor stops the held one.
    world.Frame(kFrame);
    EXPECT_TRUE(freed) << "the routine ended during the clean-up was dropped without being freed";
    EXPECT_TRUE(world.RunningRoutines().empty());
}

// Runs a change once from its per-frame handler, noting its frames as Noter does.
struct Changer : Component {
    std::function<void()> change;
    void OnFrame() override {
        if (Noter::trace) Noter::trace->push_back(Object().Name() + " frame");
        // The change is taken out of the member before it is called. It therefore runs once, and a
        // change that itself runs a frame finds the member empty when this handler is entered
        // again, instead of recursing without end.
        if (auto f = std::exchange(change, {})) f();
    }
};

TEST(BookkeepingPass, ChangesDuringAPassReachTheRestOfThatPass) {
    ComponentRegistry reg;
    RegisterEngineComponents(reg);
    reg.Add<Noter>("Test::Noter");
    reg.Add<Changer>("Test::Changer");
    using Trace = std::vector<std::string>;
    // Handed to both callbacks by reference, so `before` can point an entry at another component
    // for `change` to use.
    struct Objects {
        Noter* a;
        Changer* changer;
        Noter* b;
        Noter* c;
    };
    // A, the changer, B and C run in that order; before the measured frame `before` sets
    // them up (B off, A off...), then the changer's handler makes `change` in the middle
    // of the pass. `now` is that frame, `next` the one after.
    struct Case {
        const char* what;
        std::function<void(World&, Objects&)> before;
        std::function<void(World&, Objects&)> change;
        Trace now, next;
    };
    auto none = [](World&, Objects&) {};
    // The rules the table pins down: disabling or enabling a started component counts for the
    // handlers still to come in the same pass, while one whose turn has passed waits for the next
    // frame. A destroyed object finishes the current frame, and a component that has not started
    // yet begins in the next one.
    std::vector<Case> cases = {
        {"nothing changes",
         none,
         [](World&, Objects&) {},
         {"A frame", "Changer frame", "B frame", "C frame"},
         {"A frame", "Changer frame", "B frame", "C frame"}},
        {"a later one disabled",
         none,
         [](World&, Objects& o) { o.b->SetEnabled(false); },
         {"A frame", "Changer frame", "C frame"},
         {"A frame", "Changer frame", "C frame"}},
        {"a later started one enabled again",
         [](World&, Objects& o) { o.b->SetEnabled(false); },
         [](World&, Objects& o) { o.b->SetEnabled(true); },
         {"A frame", "Changer frame", "B frame", "C frame"},
         {"A frame", "Changer frame", "B frame", "C frame"}},
        {"an earlier one enabled again",
         [](World&, Objects& o) { o.a->SetEnabled(false); },
         [](World&, Objects& o) { o.a->SetEnabled(true); },
         {"Changer frame", "B frame", "C frame"},
         {"A frame", "Changer frame", "B frame", "C frame"}},
        {"a later object deactivated",
         none,
         [](World&, Objects& o) { o.c->Object().SetActive(false); },
         {"A frame", "Changer frame", "B frame"},
         {"A frame", "Changer frame", "B frame"}},
        {"the changer disables itself",
         none,
         [](World&, Objects& o) { o.changer->SetEnabled(false); },
         {"A frame", "Changer frame", "B frame", "C frame"},
         {"A frame", "B frame", "C frame"}},
        {"a later one disabled and enabled again",
         none,
         [](World&, Objects& o) {
             // Off and on again within one handler must leave B running exactly once, neither
             // dropped from the pass nor listed twice.
             o.b->SetEnabled(false);
             o.b->SetEnabled(true);
         },
         {"A frame", "Changer frame", "B frame", "C frame"},
         {"A frame", "Changer frame", "B frame", "C frame"}},
        {"a later one destroyed",
         none,
         [](World& w, Objects& o) { w.Destroy(o.b->Object()); },
         {"A frame", "Changer frame", "B frame", "C frame"},
         {"A frame", "Changer frame", "C frame"}},
        {"a new one made",
         none,
         [](World& w, Objects&) { w.CreateObject("D").AddComponent<Noter>(); },
         {"A frame", "Changer frame", "B frame", "C frame"},
         {"A frame", "Changer frame", "B frame", "C frame", "D frame"}},
        {"a later one enabled for the first time",
         [](World& w, Objects& o) {
             // Created disabled, so it has not started when the change enables it. That is the
             // difference from the case where B is enabled again, which runs in the same frame.
             // The original C is untouched and keeps its place in both traces.
             SceneObject& late = w.CreateObject("Late");
             auto* n = late.AddComponent<Noter>();
             n->SetEnabled(false);
             o.c = n; // stands in for C from here on
         },
         [](World&, Objects& o) { o.c->SetEnabled(true); },
         {"A frame", "Changer frame", "B frame", "C frame"},
         {"A frame", "Changer frame", "B frame", "C frame", "Late frame"}},
    };
    for (const Case& k : cases) {
        // A new world for each case, so that disabled or destroyed objects do not leak into the
        // next one.
        World world(reg, WorldConfig{});
        Objects o{};
        o.a = world.CreateObject("A").AddComponent<Noter>();
        o.changer = world.CreateObject("Changer").AddComponent<Changer>();
        o.b = world.CreateObject("B").AddComponent<Noter>();
        o.c = world.CreateObject("C").AddComponent<Noter>();
        world.Frame(kFrame); // first-frame steps
        k.before(world, o);
        // Lets the effect of `before` settle in a whole frame of its own, so the measured pass
        // starts with that state already in place.
        world.Frame(kFrame);
        Trace trace;
        // Set only now, which keeps the two preparing frames out of the trace.
        Noter::trace = &trace;
        o.changer->change = [&] { k.change(world, o); };
        world.Frame(kFrame);
        EXPECT_EQ(trace, k.now) << k.what << ": the frame of the change";
        trace.clear();
        world.Frame(kFrame);
        EXPECT_EQ(trace, k.next) << k.what << ": the frame after";
        Noter::trace = nullptr;
    }
}

// A frame run from inside a handler runs a second pass inside the first; a change made in
// the inner pass stops both where they stand, and each goes on through the whole list, so
// the component turned off runs in neither.
TEST(BookkeepingPass, AChangeInAPassInsideAnotherReachesBoth) {
    ComponentRegistry reg;
    RegisterEngineComponents(reg);
    reg.Add<Noter>("Test::Noter");
    reg.Add<Changer>("Test::Changer");
    World world(reg, WorldConfig{});
    world.CreateObject("A").AddComponent<Noter>();
    auto* outer = world.CreateObject("Outer").AddComponent<Changer>();
    auto* inner = world.CreateObject("Inner").AddComponent<Changer>();
    auto* c = world.CreateObject("C").AddComponent<Noter>();
    world.Frame(kFrame); // first-frame steps
    world.Frame(kFrame); // the handlers listed
    std::vector<std::string> trace;
    Noter::trace = &trace;
    // Outer's handler runs a whole frame before it returns, so the outer pass is held at Outer
    // while the inner one goes through the list from A.
    outer->change = [&] { world.Frame(kFrame); };
    inner->change = [&] { c->SetEnabled(false); };
    world.Frame(kFrame);
    // The outer pass notes A and Outer, then the inner pass notes A, Outer and Inner, whose change
    // turns C off. The inner pass ends without C, and the outer one resumes with Inner, whose
    // change is used up by then, and also finds C off.
    EXPECT_EQ(trace, (std::vector<std::string>{"A frame", "Outer frame", "A frame", "Outer frame", "Inner frame",
                                               "Inner frame"}));
    trace.clear();
    world.Frame(kFrame);
    EXPECT_EQ(trace, (std::vector<std::string>{"A frame", "Outer frame", "Inner frame"}));
    Noter::trace = nullptr;
}

// Fails in its per-frame handler after turning another component off.
struct FailingChanger : Component {
    // Null means the handler just notes its frame; a test sets it to make the next frame fail.
    Component* other = nullptr;
    void OnFrame() override {
        if (Noter::trace) Noter::trace->push_back(Object().Name() + " frame");
        if (!other) return;
        // Cleared before the throw, so the handler fails once and not in every frame after it.
        std::exchange(other, nullptr)->SetEnabled(false);
        throw std::runtime_error("after the change");
    }
};

TEST(BookkeepingPass, AHandlerThatFailsAfterAChangeIsReportedAndThePassGoesOn) {
    ComponentRegistry reg;
    RegisterEngineComponents(reg);
    reg.Add<Noter>("Test::Noter");
    reg.Add<FailingChanger>("Test::FailingChanger");
    World world(reg, WorldConfig{});
    world.Log().SetEcho(false);
    auto* failing = world.CreateObject("Failing").AddComponent<FailingChanger>();
    auto* b = world.CreateObject("B").AddComponent<Noter>();
    world.CreateObject("C").AddComponent<Noter>();
    world.Frame(kFrame);
    std::vector<std::string> trace;
    Noter::trace = &trace;
    // B stands between Failing and C, so the trace can tell the two effects apart.
    failing->other = b;
    world.Frame(kFrame);
    Noter::trace = nullptr;
    // B is missing because the change made before the exception still counts; C is present because
    // the exception ends one handler and not the pass.
    EXPECT_EQ(trace, (std::vector<std::string>{"Failing frame", "C frame"}));
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    // The component still exists here, and the warning names its registered type and its object
    // along with the step and the exception's text.
    EXPECT_NE(world.Log().Warnings()[0].find("Test::FailingChanger on \"Failing\", frame update: after the change"),
              std::string::npos)
        << world.Log().Warnings()[0];
}

} // namespace
