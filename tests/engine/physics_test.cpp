// Physics contacts, pointer presses and releases, and the point pick, as game code relies on them.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "test_support.hpp"

using namespace engine;
using testing_support::Recorder;

namespace {

// One frame of 0.02 s runs exactly one physics step of the default length.
constexpr double kStep = 0.02;

enum class Shape { Box, Circle, Capsule };

struct Body {
    std::string name;
    Vec3 position{};
    std::optional<BodyType> body; // none: a collider without a rigid body (static)
    bool trigger = false;
    Shape shape = Shape::Box;
};

using Events = std::vector<std::string>;

// A world with objects built from specs, each carrying a Recorder labelled with its name.
struct Lab {
    World world{testing_support::Registry(), WorldConfig{}};
    std::vector<std::string> trace;

    // Built inactive and then activated, as a scene load does, so the fields are in place
    // when the components join the physics world.
    SceneObject& Make(const Body& s) {
        SceneObject& o = world.CreateObject(s.name);
        o.SetActive(false);
        o.SetPosition(s.position);
        Collider* c = nullptr;
        switch (s.shape) {
            case Shape::Box: c = o.AddComponent<BoxCollider>(); break;
            case Shape::Circle: c = o.AddComponent<CircleCollider>(); break;
            case Shape::Capsule: c = o.AddComponent<CapsuleCollider>(); break;
        }
        c->SetTrigger(s.trigger);
        if (s.body) {
            auto* rb = o.AddComponent<RigidBody>();
            rb->gravityScale = 0;
            rb->bodyType = *s.body;
        }
        Listen(o);
        o.SetActive(true);
        return o;
    }
    Recorder& Listen(SceneObject& o) {
        auto* r = o.AddComponent<Recorder>();
        r->label = o.Name();
        r->trace = &trace;
        return *r;
    }
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) world.Frame(kStep);
    }
    // The events of the given kinds noted since the last call, in the order they were told.
    Events Take(std::initializer_list<const char*> kinds = {":enter ", ":stay ", ":exit ", ":collide "}) {
        Events out;
        for (auto& t : trace)
            for (const char* kind : kinds)
                if (t.find(kind) != std::string::npos) out.push_back(t);
        trace.clear();
        return out;
    }
};

// ---------------------------------------------------------------- trigger contacts

TEST(TriggerContacts, EnterThenStayEveryStepThenExitWhenApart) {
    Lab lab;
    SceneObject& ball = lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    lab.Make({"zone", {0, 0, 0}, std::nullopt, true});
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"}));
    for (int i = 0; i < 3; ++i) {
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"ball:stay zone", "zone:stay ball"})) << "step " << i;
    }
    ball.SetPosition({5, 0, 0});
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:exit zone", "zone:exit ball"}));
    lab.Step(3);
    EXPECT_EQ(lab.Take(), Events{});
}

TEST(TriggerContacts, EndWhenEitherSideIsDisabledDeactivatedOrDestroyed) {
    using End = std::function<void(World&, SceneObject&, SceneObject&)>; // world, ball, zone
    struct Case {
        const char* what;
        End end;
        Events events; // told by the end of the frame in which the contact ended
    };
    const Events exits{"ball:exit zone", "zone:exit ball"};
    // Destruction waits for the end of the frame, so that frame's step still sees a stay.
    const Events stayThenExits{"ball:stay zone", "zone:stay ball", "ball:exit zone", "zone:exit ball"};
    const std::vector<Case> cases{
        {"ball's collider disabled",
         [](World&, SceneObject& b, SceneObject&) { b.GetComponent<Collider>()->SetEnabled(false); }, exits},
        {"zone's collider disabled",
         [](World&, SceneObject&, SceneObject& z) { z.GetComponent<Collider>()->SetEnabled(false); }, exits},
        {"ball deactivated", [](World&, SceneObject& b, SceneObject&) { b.SetActive(false); }, exits},
        {"zone deactivated", [](World&, SceneObject&, SceneObject& z) { z.SetActive(false); }, exits},
        {"ball destroyed", [](World& w, SceneObject& b, SceneObject&) { w.Destroy(b); }, stayThenExits},
        {"zone destroyed", [](World& w, SceneObject&, SceneObject& z) { w.Destroy(z); }, stayThenExits},
    };
    for (const Case& c : cases) {
        Lab lab;
        SceneObject& ball = lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
        SceneObject& zone = lab.Make({"zone", {0, 0, 0}, std::nullopt, true});
        lab.Step(2);
        ASSERT_EQ(lab.Take().size(), 4u) << c.what; // enters, then stays
        c.end(lab.world, ball, zone);
        lab.Step();
        EXPECT_EQ(lab.Take(), c.events) << c.what;
        lab.Step(2);
        EXPECT_EQ(lab.Take(), Events{}) << c.what << ": nothing after the exit";
    }
}

// A destroyed body must leave nothing in the physics world: a record left behind is found
// again by the next object that happens to get the same memory, as after a scene load.
TEST(Bodies, DestroyingABodyWithCollidersBelowItLeavesNoBodyBehind) {
    struct Case {
        const char* what;
        bool bodyFirst;      // the rigid body comes before the parent's own collider
        bool parentCollider; // the parent has a collider of its own
    };
    const Case cases[] = {
        {"body, then collider, child collider", true, true},
        {"collider, then body, child collider", false, true},
        {"body with only a child collider", true, false},
    };
    for (const Case& c : cases) {
        Lab lab;
        SceneObject& parent = lab.world.CreateObject("parent");
        parent.SetActive(false);
        auto addBody = [&] {
            auto* rb = parent.AddComponent<RigidBody>();
            rb->gravityScale = 0;
            rb->bodyType = BodyType::Dynamic;
        };
        if (c.bodyFirst) addBody();
        if (c.parentCollider) parent.AddComponent<BoxCollider>();
        if (!c.bodyFirst) addBody();
        SceneObject& child = lab.world.CreateObject("child");
        child.SetParent(&parent);
        child.AddComponent<CircleCollider>();
        parent.SetActive(true);
        lab.Step();
        ASSERT_EQ(lab.world.Physics().BodyCount(), 1u) << c.what;
        lab.world.Destroy(parent);
        lab.Step();
        EXPECT_EQ(lab.world.Physics().BodyCount(), 0u) << c.what;
        EXPECT_EQ(lab.world.Physics().ColliderCount(), 0u) << c.what;
    }
}

// The write-back passes static bodies by; a body that stops being static must be written
// back again, however it got there.
TEST(Bodies, ABodyThatStopsBeingStaticFollowsItsSimulationAgain) {
    using Change = std::function<void(SceneObject & box)>;
    struct Case {
        const char* what;
        Change makeStatic; // none: the box starts as a lone collider
        Change makeDynamic;
    };
    const std::vector<Case> cases{
        {"body type set to static and back",
         [](SceneObject& b) { b.GetComponent<RigidBody>()->SetBodyType(BodyType::Static); },
         [](SceneObject& b) { b.GetComponent<RigidBody>()->SetBodyType(BodyType::Dynamic); }},
        {"rigid body disabled and enabled", [](SceneObject& b) { b.GetComponent<RigidBody>()->SetEnabled(false); },
         [](SceneObject& b) { b.GetComponent<RigidBody>()->SetEnabled(true); }},
        {"a lone collider given a rigid body", nullptr, [](SceneObject& b) { b.AddComponent<RigidBody>(); }},
    };
    for (const Case& c : cases) {
        Lab lab;
        SceneObject& box = lab.world.CreateObject("box");
        box.SetActive(false);
        box.AddComponent<BoxCollider>();
        if (c.makeStatic) box.AddComponent<RigidBody>();
        box.SetActive(true);
        lab.Step(3);
        if (c.makeStatic) {
            ASSERT_LT(box.Position().y, -0.01f) << c.what << ": falls to begin with";
            c.makeStatic(box);
            lab.Step(); // the step lists the bodies that can move
        }
        const float held = box.Position().y;
        lab.Step(5);
        ASSERT_FLOAT_EQ(box.Position().y, held) << c.what << ": held while static";
        c.makeDynamic(box);
        lab.Step(5);
        EXPECT_LT(box.Position().y, held - 0.01f) << c.what << ": falls again";
    }
}

// A collider taken out from under its body's object (re-parented elsewhere) keeps its
// place in that body until the body goes; then it must get a body of its own and follow
// its object, not stay on a body whose object is gone.
TEST(Bodies, AColliderMovedOutFromUnderItsBodyFollowsItsObjectOnceTheBodyGoes) {
    Lab lab;
    lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    SceneObject& holder = lab.world.CreateObject("holder");
    holder.SetActive(false);
    holder.SetPosition({5, 0, 0});
    holder.AddComponent<RigidBody>()->gravityScale = 0;
    SceneObject& zone = lab.world.CreateObject("zone", &holder);
    zone.AddComponent<BoxCollider>()->SetTrigger(true);
    lab.Listen(zone);
    holder.SetActive(true);
    lab.Step();
    zone.SetParent(nullptr);
    lab.world.Destroy(holder);
    lab.Step(2);
    ASSERT_EQ(lab.Take(), Events{});
    EXPECT_EQ(lab.world.Physics().BodyCount(), 2u) << "the ball's and the zone's own";
    zone.SetPosition({0, 0, 0});
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"}));
}

// Turning a solid collider into a trigger (or back) mid-play changes what its contacts are
// from the next step: the old kind ends and the new one begins.
TEST(TriggerContacts, ATriggerFlagSetMidPlayTakesEffectAtTheNextStep) {
    Lab lab;
    lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    SceneObject& zone = lab.Make({"zone", {5, 0, 0}, std::nullopt, false});
    auto* box = zone.GetComponent<BoxCollider>();
    lab.Step();
    box->SetTrigger(true);
    zone.SetPosition({0, 0, 0});
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"})) << "a trigger now, not a solid";
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:stay zone", "zone:stay ball"}));
    box->SetTrigger(false);
    lab.Step();
    Events events = lab.Take();
    EXPECT_EQ(events, (Events{"ball:exit zone", "zone:exit ball", "ball:collide zone", "zone:collide ball"}))
        << "the trigger contact ends and a collision begins";
}

// Loads another scene from its trigger enter handler, as a level's last trigger might.
struct LoadsSceneOnEnter : Component {
    std::vector<std::string>* trace = nullptr;
    void OnTriggerEnter(Collider& other) override {
        trace->push_back(Object().Name() + ":enter " + other.Object().Name());
        GetWorld().LoadSceneText(R"({ "objects": [ { "name": "Next" } ] })", "next.json", "Next");
    }
};

// The contacts of a step are told one after another; a handler that loads a scene takes
// every object of the step's other contacts away, and those must go untold.
TEST(TriggerContacts, AHandlerThatLoadsASceneLeavesTheRestOfTheStepUntold) {
    static ComponentRegistry reg = [] {
        ComponentRegistry r;
        RegisterEngineComponents(r);
        r.Add<Recorder>("Test::Recorder");
        r.Add<LoadsSceneOnEnter>("Test::LoadsSceneOnEnter");
        return r;
    }();
    World world{reg, WorldConfig{}};
    std::vector<std::string> trace;
    auto make = [&](const char* name, bool trigger) -> SceneObject& {
        SceneObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.AddComponent<CircleCollider>()->SetTrigger(trigger);
        if (!trigger) o.AddComponent<RigidBody>()->gravityScale = 0;
        return o;
    };
    std::vector<SceneObject*> made{&make("ball", false)};
    made[0]->AddComponent<LoadsSceneOnEnter>()->trace = &trace;
    for (const char* name : {"zoneA", "zoneB"}) {
        made.push_back(&make(name, true));
        auto* r = made.back()->AddComponent<Recorder>();
        r->label = name;
        r->trace = &trace;
    }
    for (SceneObject* o : made) o->SetActive(true);
    world.Frame(kStep);
    Events enters;
    for (const std::string& t : trace)
        if (t.find(":enter ") != std::string::npos) enters.push_back(t);
    ASSERT_EQ(enters.size(), 1u) << "only the first enter is told before the load";
    EXPECT_EQ(enters[0].rfind("ball:enter zone", 0), 0u) << enters[0];
    EXPECT_EQ(world.SceneName(), "Next");
    world.Frame(kStep);
    EXPECT_EQ(world.Physics().ColliderCount(), 0u);
}

TEST(TriggerContacts, ReenablingWhileOverlappingRaisesEnterAgain) {
    Lab lab;
    lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    SceneObject& zone = lab.Make({"zone", {0, 0, 0}, std::nullopt, true});
    auto* col = zone.GetComponent<Collider>();
    lab.Step();
    lab.Take();

    col->SetEnabled(false);
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:exit zone", "zone:exit ball"}));
    col->SetEnabled(true);
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"}));
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:stay zone", "zone:stay ball"}));

    // Off and on again between two steps: the exit is told before the new enter.
    col->SetEnabled(false);
    col->SetEnabled(true);
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:exit zone", "zone:exit ball", "ball:enter zone", "zone:enter ball"}));
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:stay zone", "zone:stay ball"}));
}

TEST(TriggerContacts, NeedATriggerOrTwoSolidsAndADynamicBody) {
    struct Case {
        Body a, b;
        Events events; // the first step's events
    };
    const auto dyn = BodyType::Dynamic, kin = BodyType::Kinematic, stat = BodyType::Static;
    const std::optional<BodyType> none;
    const std::vector<Case> cases{
        {{"a", {}, dyn, false}, {"b", {}, none, true}, {"a:enter b", "b:enter a"}},
        {{"a", {}, dyn, true}, {"b", {}, none, false}, {"a:enter b", "b:enter a"}},
        {{"a", {}, dyn, true}, {"b", {}, dyn, true}, {"a:enter b", "b:enter a"}},
        {{"a", {}, kin, true}, {"b", {}, dyn, false}, {"a:enter b", "b:enter a"}},
        {{"a", {}, none, false}, {"b", {}, none, true}, {}},
        {{"a", {}, kin, false}, {"b", {}, none, true}, {}},
        {{"a", {}, kin, false}, {"b", {}, kin, true}, {}},
        {{"a", {}, stat, false}, {"b", {}, none, true}, {}},
        {{"a", {}, kin, true}, {"b", {}, stat, true}, {}},
        {{"a", {}, dyn, false}, {"b", {}, none, false}, {"a:collide b", "b:collide a"}},
        {{"a", {}, dyn, false}, {"b", {}, dyn, false}, {"a:collide b", "b:collide a"}},
        {{"a", {}, dyn, false}, {"b", {}, kin, false}, {"a:collide b", "b:collide a"}},
        {{"a", {}, kin, false}, {"b", {}, none, false}, {}},
        {{"a", {}, kin, false}, {"b", {}, kin, false}, {}},
    };
    auto kind = [](const Body& s) {
        std::string k = !s.body                          ? "no body"
                        : *s.body == BodyType::Dynamic   ? "dynamic"
                        : *s.body == BodyType::Kinematic ? "kinematic"
                                                         : "static";
        return k + (s.trigger ? " trigger" : " solid");
    };
    for (const Case& c : cases) {
        Lab lab;
        lab.Make(c.a);
        lab.Make(c.b);
        lab.Step();
        EXPECT_EQ(lab.Take(), c.events) << kind(c.a) << " with " << kind(c.b);
    }
}

TEST(TriggerContacts, AColliderOfSeveralPartsMakesOneContact) {
    // A capsule is a box and two circles; the trigger sees one collider, not three.
    Lab lab;
    SceneObject& pill = lab.Make({"pill", {0, 0, 0}, BodyType::Dynamic, false, Shape::Capsule});
    lab.Make({"zone", {0, 0, 0}, std::nullopt, true});
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"pill:enter zone", "zone:enter pill"}));
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"pill:stay zone", "zone:stay pill"}));
    pill.SetPosition({0, 0.9f, 0}); // only its lower circle still overlaps
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"pill:stay zone", "zone:stay pill"}));
    pill.SetPosition({0, 5, 0});
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"pill:exit zone", "zone:exit pill"}));
}

TEST(TriggerContacts, MovingByPositionTakesEffectAtTheNextStep) {
    struct Case {
        const char* what;
        int restSteps; // steps before the move, long enough for a resting body to settle
        bool moveZone; // move the static trigger onto the body instead of the body into it
    };
    for (const Case& c : {Case{"body moved in", 1, false}, Case{"body moved in after resting", 100, false},
                          Case{"trigger moved onto a resting body", 100, true}}) {
        Lab lab;
        SceneObject& ball = lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
        SceneObject& zone = lab.Make({"zone", {5, 0, 0}, std::nullopt, true});
        lab.Step(c.restSteps);
        ASSERT_EQ(lab.Take(), Events{}) << c.what;
        (c.moveZone ? zone : ball).SetPosition(c.moveZone ? Vec3{0, 0, 0} : Vec3{5, 0, 0});
        EXPECT_EQ(lab.Take(), Events{}) << c.what << ": nothing before a step";
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"})) << c.what;
        (c.moveZone ? zone : ball).SetPosition(c.moveZone ? Vec3{5, 0, 0} : Vec3{0, 0, 0});
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"ball:exit zone", "zone:exit ball"})) << c.what;
    }
}

TEST(TriggerContacts, TimeScaleZeroRunsNoStepAndNoContacts) {
    Lab lab;
    lab.world.SetTimeScale(0);
    lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    lab.Make({"zone", {0, 0, 0}, std::nullopt, true});
    lab.Step(10);
    EXPECT_EQ(lab.Take({":physics", ":enter ", ":stay ", ":collide "}), Events{});
    EXPECT_EQ(lab.world.Time().fixedTime, 0.0);
    lab.world.SetTimeScale(1);
    lab.Step();
    EXPECT_EQ(lab.Take({":physics", ":enter "}),
              (Events{"ball:physics", "zone:physics", "ball:enter zone", "zone:enter ball"}));
}

// Stays are told only to classes with a stay handler of their own or from a base, including
// one added mid-play; the others on the same object still get their enters and exits.
struct EntersAndExits : Component {
    int enters = 0, exits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
};
struct Stays : Component {
    int stays = 0;
    void OnTriggerStay(Collider&) override { ++stays; }
};
struct StaysFromABase : Stays {};

TEST(TriggerContacts, StaysGoToEveryClassWithAStayHandler) {
    ComponentRegistry reg;
    RegisterEngineComponents(reg);
    EXPECT_FALSE(reg.Add<EntersAndExits>("EntersAndExits").hasTriggerStay);
    EXPECT_TRUE(reg.Add<Stays>("Stays").hasTriggerStay);
    EXPECT_TRUE(reg.Add<StaysFromABase>("StaysFromABase").hasTriggerStay);
    World world{reg, WorldConfig{}};
    SceneObject& zone = world.CreateObject("zone");
    zone.SetActive(false);
    zone.AddComponent<BoxCollider>()->SetTrigger(true);
    zone.SetActive(true);
    auto* both = zone.AddComponent<EntersAndExits>();
    auto* stays = zone.AddComponent<Stays>();
    auto* based = zone.AddComponent<StaysFromABase>();
    SceneObject& ball = world.CreateObject("ball");
    ball.SetActive(false);
    ball.AddComponent<CircleCollider>();
    ball.AddComponent<RigidBody>()->gravityScale = 0;
    ball.SetActive(true);
    for (int i = 0; i < 2; ++i) world.Frame(kStep);
    // The ball had no stay handler when its stays began; one added now gets the rest.
    auto* late = ball.AddComponent<Stays>();
    for (int i = 0; i < 2; ++i) world.Frame(kStep);
    ball.SetPosition({5, 0, 0});
    world.Frame(kStep);
    EXPECT_EQ(both->enters, 1);
    EXPECT_EQ(both->exits, 1);
    EXPECT_EQ(stays->stays, 3);
    EXPECT_EQ(based->stays, 3);
    EXPECT_EQ(late->stays, 2);
}

TEST(TriggerContacts, DisabledComponentsStillGetContactEvents) {
    Lab lab;
    SceneObject& ball = lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    SceneObject& zone = lab.Make({"zone", {0, 0, 0}, std::nullopt, true});
    zone.GetComponent<Recorder>()->SetEnabled(false);
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"}));
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:stay zone", "zone:stay ball"}));
    ball.SetPosition({5, 0, 0});
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:exit zone", "zone:exit ball"}));
}

// A change of a collider's numbers, of its object's scale or of a transform between the
// collider and its body's object reaches the contacts at the next step, with no move of the
// body itself; undoing it ends the contact again.
TEST(TriggerContacts, ShapeChangesMidPlayTakeEffectAtTheNextStep) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& zone, SceneObject& ballPart, bool grow)> change;
    };
    const std::vector<Case> cases{
        {"box size",
         [](SceneObject& z, SceneObject&, bool grow) {
             z.GetComponent<BoxCollider>()->SetSize(grow ? Vec2{5, 1} : Vec2{1, 1});
         }},
        {"collider offset",
         [](SceneObject& z, SceneObject&, bool grow) {
             z.GetComponent<BoxCollider>()->SetOffset(grow ? Vec2{1.5f, 0} : Vec2{});
         }},
        {"trigger's scale",
         [](SceneObject& z, SceneObject&, bool grow) {
             z.SetLocalScale({grow ? 5.0f : 1.0f, 1, 1});
         }},
        {"circle radius", [](SceneObject&, SceneObject& b,
                             bool grow) { b.GetComponent<CircleCollider>()->SetRadius(grow ? 2.0f : 0.5f); }},
        {"scale of the body's object",
         [](SceneObject&, SceneObject& b, bool grow) {
             b.Parent()->SetLocalScale(Vec3{1, 1, 1} * (grow ? 4.0f : 1.0f));
         }},
        {"child moved under its body",
         [](SceneObject&, SceneObject& b, bool grow) {
             b.SetLocalPosition({grow ? -1.5f : 0.0f, 0, 0});
         }},
        {"polygon points",
         [](SceneObject& z, SceneObject&, bool grow) {
             float r = grow ? 2.5f : 0.5f;
             z.GetComponent<PolygonCollider>()->SetPoints({{-0.5f, -0.5f}, {r, -0.5f}, {r, 0.5f}, {-0.5f, 0.5f}});
         }},
    };
    for (const Case& c : cases) {
        Lab lab;
        // The trigger at the origin, 1 x 1 (a polygon in the polygon case); the ball's
        // circle of radius 0.5 on a child of its body's object, 2 to the right: apart.
        SceneObject& zone = lab.world.CreateObject("zone");
        zone.SetActive(false);
        Collider* zc = std::string(c.what) == "polygon points"
                           ? static_cast<Collider*>(zone.AddComponent<PolygonCollider>())
                           : zone.AddComponent<BoxCollider>();
        zc->SetTrigger(true);
        lab.Listen(zone);
        zone.SetActive(true);
        SceneObject& ball = lab.world.CreateObject("ball");
        ball.SetActive(false);
        ball.SetPosition({2, 0, 0});
        ball.AddComponent<RigidBody>()->gravityScale = 0;
        SceneObject& part = lab.world.CreateObject("part", &ball);
        part.AddComponent<CircleCollider>();
        lab.Listen(part);
        ball.SetActive(true);

        lab.Step(3);
        ASSERT_EQ(lab.Take(), Events{}) << c.what << ": apart to begin with";
        c.change(zone, part, true);
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"zone:enter part", "part:enter zone"})) << c.what;
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"zone:stay part", "part:stay zone"})) << c.what;
        c.change(zone, part, false);
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"zone:exit part", "part:exit zone"})) << c.what << ": back as it was";
    }
}

// The step checks the colliders from lists it makes once; a collider made after the lists
// were made must still have its numbers watched, whatever its shape.
TEST(TriggerContacts, ShapeChangesOfACollidersMadeMidPlayTakeEffectAtTheNextStep) {
    struct Case {
        const char* what;
        std::function<Collider*(SceneObject& zone)> make;
        std::function<void(SceneObject& zone)> grow;
    };
    const std::vector<Case> cases{
        {"box", [](SceneObject& z) -> Collider* { return z.AddComponent<BoxCollider>(); },
         [](SceneObject& z) {
             z.GetComponent<BoxCollider>()->SetSize({7, 1});
         }},
        {"circle", [](SceneObject& z) -> Collider* { return z.AddComponent<CircleCollider>(); },
         [](SceneObject& z) { z.GetComponent<CircleCollider>()->SetRadius(3.5f); }},
        {"polygon", [](SceneObject& z) -> Collider* { return z.AddComponent<PolygonCollider>(); },
         [](SceneObject& z) {
             z.GetComponent<PolygonCollider>()->SetPoints({{-3.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-3.5f, 0.5f}});
         }},
        {"capsule", [](SceneObject& z) -> Collider* { return z.AddComponent<CapsuleCollider>(); },
         [](SceneObject& z) {
             z.GetComponent<CapsuleCollider>()->SetSize({7, 0.5f});
         }},
    };
    for (const Case& c : cases) {
        Lab lab;
        lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
        lab.Make({"post", {-20, 0, 0}, std::nullopt, true}); // a collider there from the start
        lab.Step(3);
        SceneObject& zone = lab.world.CreateObject("zone");
        zone.SetActive(false);
        zone.SetPosition({3, 0, 0});
        c.make(zone)->SetTrigger(true);
        lab.Listen(zone);
        zone.SetActive(true);
        lab.Step(3);
        ASSERT_EQ(lab.Take(), Events{}) << c.what << ": apart to begin with";
        c.grow(zone);
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"})) << c.what;
    }
}

// A component that, at its first stay, runs a whole physics step from inside the telling
// of the step it was told in, after giving its object another stay handler.
struct StepsFromAStay : Component {
    bool done = false;
    std::vector<std::string>* trace = nullptr;
    void OnTriggerStay(Collider&) override {
        if (done) return;
        done = true;
        auto* r = Object().AddComponent<Recorder>();
        r->label = "late";
        r->trace = trace;
        trace->push_back("nested step");
        GetWorld().StepPhysicsNow();
        trace->push_back("nested step done");
    }
};

// The stays of a step in which nothing began or ended are told from a list the physics
// world keeps; a step run while they are told must leave that list as it is.
TEST(TriggerContacts, AStepRunFromAStayHandlerLeavesTheStaysBeingToldAsTheyAre) {
    static const bool registered = (testing_support::Registry().Add<StepsFromAStay>("Test::StepsFromAStay"), true);
    ASSERT_TRUE(registered);
    Lab lab;
    SceneObject& ball = lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    lab.Make({"zone", {0, 0, 0}, std::nullopt, true});
    lab.Make({"pad", {0, 0, 0}, std::nullopt, true});
    lab.Step(3); // the enters, then two steps of the same stays
    lab.Take();
    auto* stepper = ball.AddComponent<StepsFromAStay>();
    stepper->trace = &lab.trace;
    lab.Step();
    // Each pair is told side by side (the pad's contact began first), each side's components
    // in the order they were added: the nested step tells the late recorder too, and then
    // the first step goes on.
    const Events want{"ball:stay pad",    "nested step",    "ball:stay pad",  "late:stay pad",
                      "pad:stay ball",    "ball:stay zone", "late:stay zone", "zone:stay ball",
                      "nested step done", "pad:stay ball",  "ball:stay zone", "zone:stay ball"};
    Events seen;
    for (const auto& t : lab.trace)
        if (t.find(":stay ") != std::string::npos || t.starts_with("nested")) seen.push_back(t);
    EXPECT_EQ(seen, want);
    lab.trace.clear();
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:stay pad", "late:stay pad", "pad:stay ball", "ball:stay zone", "late:stay zone",
                                  "zone:stay ball"}));
}

// A trigger on its own object (a static body of its own) brought onto a ball in every way
// that changes what its body is or where it sits.
TEST(TriggerContacts, ATriggerOnItsOwnObjectIsFollowedThroughEveryChange) {
    struct Case {
        const char* what;
        std::function<void(World&, SceneObject& zone)> change;
        int steps; // to reach the ball
    };
    const std::vector<Case> cases{
        {"moved",
         [](World&, SceneObject& z) {
             z.SetPosition({0, 0, 0});
         },
         1},
        {"re-parented, then its new parent moved",
         [](World& w, SceneObject& z) {
             SceneObject& holder = w.CreateObject("holder");
             holder.SetPosition({5, 0, 0});
             z.SetParent(&holder);
             holder.SetPosition({0, 0, 0});
         },
         1},
        {"given a rigid body and sent towards the ball",
         [](World&, SceneObject& z) {
             z.AddComponent<RigidBody>()->SetVelocity({-50, 0});
         },
         10},
        {"grown",
         [](World&, SceneObject& z) {
             z.GetComponent<BoxCollider>()->SetSize({11, 1});
         },
         1},
    };
    for (const Case& c : cases) {
        Lab lab;
        lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
        SceneObject& zone = lab.Make({"zone", {5, 0, 0}, std::nullopt, true});
        lab.Step(3);
        ASSERT_EQ(lab.Take(), Events{}) << c.what;
        c.change(lab.world, zone);
        lab.Step(c.steps);
        Events enters = lab.Take({":enter "});
        EXPECT_EQ(enters, (Events{"ball:enter zone", "zone:enter ball"})) << c.what;
    }
}

// ---------------------------------------------------------------- collider fields

// The outline Box2D holds for every fixture of the world, in world space, and whether any is
// a sensor.
struct BuiltShapes {
    static constexpr float kFar = std::numeric_limits<float>::infinity();
    float minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
    bool sensor = false;
    int parts = 0;
};

BuiltShapes ShapesOf(World& world) {
    BuiltShapes out;
    for (const b2Body* b = world.Physics().Box2DWorld().GetBodyList(); b; b = b->GetNext())
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                b2AABB box;
                f->GetShape()->ComputeAABB(&box, b->GetTransform(), i);
                out.minX = std::min(out.minX, box.lowerBound.x);
                out.minY = std::min(out.minY, box.lowerBound.y);
                out.maxX = std::max(out.maxX, box.upperBound.x);
                out.maxY = std::max(out.maxY, box.upperBound.y);
                out.sensor = out.sensor || f->IsSensor();
                ++out.parts;
            }
    return out;
}

bool SameShapes(const BuiltShapes& a, const BuiltShapes& b) {
    auto near = [](float x, float y) { return std::fabs(x - y) < 1e-5f; };
    return near(a.minX, b.minX) && near(a.minY, b.minY) && near(a.maxX, b.maxX) && near(a.maxY, b.maxY) &&
           a.sensor == b.sensor && a.parts == b.parts;
}

std::string Text(const BuiltShapes& s) {
    return "[" + std::to_string(s.minX) + ", " + std::to_string(s.minY) + "] to [" + std::to_string(s.maxX) + ", " +
           std::to_string(s.maxY) + "], " + std::to_string(s.parts) + " parts" + (s.sensor ? ", a sensor" : "");
}

// A step looks only at colliders whose setters changed a value (or that moved): each setter
// must mark its collider, on its body's own object and below it alike. A collider changed in
// play must end up as one built with the new value from the start.
TEST(ColliderFields, EverySetterReshapesAColliderAlreadyInThePhysicsWorld) {
    struct Case {
        const char* what;
        std::function<Collider*(SceneObject&)> make;
        std::function<void(Collider&)> change;
    };
    const std::vector<Case> cases{
        {"box size", [](SceneObject& o) -> Collider* { return o.AddComponent<BoxCollider>(); },
         [](Collider& c) {
             static_cast<BoxCollider&>(c).SetSize({3, 0.5f});
         }},
        {"capsule size", [](SceneObject& o) -> Collider* { return o.AddComponent<CapsuleCollider>(); },
         [](Collider& c) {
             static_cast<CapsuleCollider&>(c).SetSize({0.5f, 3});
         }},
        {"circle radius", [](SceneObject& o) -> Collider* { return o.AddComponent<CircleCollider>(); },
         [](Collider& c) { static_cast<CircleCollider&>(c).SetRadius(2); }},
        {"polygon points", [](SceneObject& o) -> Collider* { return o.AddComponent<PolygonCollider>(); },
         [](Collider& c) {
             static_cast<PolygonCollider&>(c).SetPoints({{0, 0}, {2, 0}, {0, 1}});
         }},
        {"offset", [](SceneObject& o) -> Collider* { return o.AddComponent<CircleCollider>(); },
         [](Collider& c) {
             c.SetOffset({1.5f, -1});
         }},
        {"trigger flag", [](SceneObject& o) -> Collider* { return o.AddComponent<PolygonCollider>(); },
         [](Collider& c) { c.SetTrigger(true); }},
    };
    for (bool below : {false, true})
        for (const Case& c : cases) {
            const std::string what =
                std::string(c.what) + (below ? ", below its body's object" : ", on its own object");
            // With `changeFirst` the field is set before the collider joins the physics world.
            auto build = [&](World& w, bool changeFirst) -> Collider& {
                SceneObject& holder = w.CreateObject("holder");
                holder.SetActive(false);
                holder.SetPosition({1, 2, 0});
                SceneObject* at = &holder;
                if (below) {
                    holder.AddComponent<RigidBody>()->gravityScale = 0;
                    at = &w.CreateObject("part", &holder);
                    at->SetLocalPosition({0.5f, 0, 0});
                }
                Collider* collider = c.make(*at);
                if (changeFirst) c.change(*collider);
                holder.SetActive(true);
                return *collider;
            };
            World played{testing_support::Registry(), WorldConfig{}};
            Collider& collider = build(played, false);
            played.Frame(kStep);
            const BuiltShapes before = ShapesOf(played);
            c.change(collider);
            played.Frame(kStep);
            World fresh{testing_support::Registry(), WorldConfig{}};
            build(fresh, true);
            fresh.Frame(kStep);
            const BuiltShapes want = ShapesOf(fresh);
            ASSERT_FALSE(SameShapes(before, want)) << what << ": the change shows in the outline";
            EXPECT_TRUE(SameShapes(ShapesOf(played), want))
                << what << ": " << Text(ShapesOf(played)) << ", not " << Text(want);
        }
}

// Runs its action once, from its frame handler: after the frame's physics step.
struct ActsInAFrame : Component {
    std::function<void()> act;
    void OnFrame() override {
        if (act) std::exchange(act, nullptr)();
    }
};

// A collider changed and then taken out of the physics world before the next step is not
// looked at by that step (it may be gone); brought back, it is shaped from its fields as they
// are. The change and the taking away run from a frame handler, after the frame's step, so
// only the next step could look.
TEST(ColliderFields, AColliderChangedAndTakenAwayBeforeTheStepIsLeftOut) {
    static const bool registered = (testing_support::Registry().Add<ActsInAFrame>("Test::ActsInAFrame"), true);
    ASSERT_TRUE(registered);
    auto grow = [](SceneObject& z) { z.GetComponent<BoxCollider>()->SetSize({7, 1}); }; // would reach the ball
    struct Case {
        const char* what;
        std::function<void(World&, SceneObject&zone)> takeAway, bringBack;
    };
    const std::vector<Case> cases{
        {"disabled",
         [&](World&, SceneObject& z) {
             grow(z);
             z.GetComponent<Collider>()->SetEnabled(false);
         },
         [](World&, SceneObject& z) { z.GetComponent<Collider>()->SetEnabled(true); }},
        {"deactivated",
         [&](World&, SceneObject& z) {
             grow(z);
             z.SetActive(false);
         },
         [](World&, SceneObject& z) { z.SetActive(true); }},
        // Destroyed at the end of the frame, so changed while it is still there.
        {"destroyed",
         [&](World& w, SceneObject& z) {
             w.Destroy(z);
             grow(z);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        Lab lab;
        lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
        SceneObject& zone = lab.Make({"zone", {3, 0, 0}, std::nullopt, true});
        lab.Step(2);
        ASSERT_EQ(lab.Take(), Events{}) << c.what << ": apart to begin with";
        lab.world.CreateObject("actor").AddComponent<ActsInAFrame>()->act = [&] { c.takeAway(lab.world, zone); };
        lab.Step(3);
        EXPECT_EQ(lab.Take(), Events{}) << c.what;
        if (!c.bringBack) {
            EXPECT_EQ(lab.world.Physics().ColliderCount(), 1u) << c.what << ": the ball's alone";
            continue;
        }
        c.bringBack(lab.world, zone);
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"})) << c.what << ": at its new size";
    }
}

// A value set and set back before the step is no change: the contact goes on untold.
TEST(ColliderFields, AValueSetAndSetBackBeforeTheStepKeepsTheContact) {
    Lab lab;
    lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    SceneObject& zone = lab.Make({"zone", {0, 0, 0}, std::nullopt, true});
    lab.Step(2);
    ASSERT_EQ(lab.Take({":enter "}), (Events{"ball:enter zone", "zone:enter ball"}));
    auto* box = zone.GetComponent<BoxCollider>();
    box->SetTrigger(false);
    box->SetSize({0.1f, 0.1f});
    box->SetTrigger(true);
    box->SetSize({1, 1});
    lab.Step();
    EXPECT_EQ(lab.Take(), (Events{"ball:stay zone", "zone:stay ball"}));
}

// ---------------------------------------------------------------- sleeping bodies

// Whether every moving body of the world has fallen asleep (bodies at rest do after half a
// second), so a test knows its change reaches a sleeping body.
bool AllAsleep(World& world) {
    for (const b2Body* b = world.Physics().Box2DWorld().GetBodyList(); b; b = b->GetNext())
        if (b->GetType() != b2_staticBody && b->IsAwake()) return false;
    return true;
}

TEST(SleepingBodies, SeeTriggersTheGameBringsOntoThemAndTakesAway) {
    struct Case {
        const char* what;
        Vec3 start; // of the zone's holder; the zone sits at its origin
        std::function<void(SceneObject& holder, SceneObject& zone, bool on)> change;
    };
    const std::vector<Case> cases{
        {"static trigger moved",
         {5, 0, 0},
         [](SceneObject&, SceneObject& z, bool on) {
             z.SetPosition({on ? 0.0f : 5.0f, 0, 0});
         }},
        {"its parent moved",
         {5, 0, 0},
         [](SceneObject& h, SceneObject&, bool on) {
             h.SetPosition({on ? 0.0f : 5.0f, 0, 0});
         }},
        {"trigger grown",
         {2, 0, 0},
         [](SceneObject&, SceneObject& z, bool on) {
             z.GetComponent<BoxCollider>()->SetSize(on ? Vec2{5, 1} : Vec2{1, 1});
         }},
        {"trigger activated", {0, 0, 0}, [](SceneObject&, SceneObject& z, bool on) { z.SetActive(on); }},
        {"collider enabled",
         {0, 0, 0},
         [](SceneObject&, SceneObject& z, bool on) { z.GetComponent<Collider>()->SetEnabled(on); }},
    };
    for (const Case& c : cases) {
        Lab lab;
        lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
        SceneObject& holder = lab.world.CreateObject("holder");
        holder.SetPosition(c.start);
        SceneObject& zone = lab.world.CreateObject("zone", &holder);
        zone.SetActive(false);
        zone.AddComponent<BoxCollider>()->SetTrigger(true);
        lab.Listen(zone);
        zone.SetActive(true);
        if (std::string(c.what) == "trigger activated") zone.SetActive(false);
        if (std::string(c.what) == "collider enabled") zone.GetComponent<Collider>()->SetEnabled(false);
        lab.Step(40);
        ASSERT_EQ(lab.Take(), Events{}) << c.what << ": apart to begin with";
        ASSERT_TRUE(AllAsleep(lab.world)) << c.what;
        c.change(holder, zone, true);
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"ball:enter zone", "zone:enter ball"})) << c.what;
        lab.Step(40);
        EXPECT_EQ(lab.Take({":exit "}), Events{}) << c.what << ": stays while the ball sleeps in it";
        c.change(holder, zone, false);
        lab.Step();
        EXPECT_EQ(lab.Take(), (Events{"ball:exit zone", "zone:exit ball"})) << c.what << ": taken away";
    }
}

// A 10 m floor (a plain collider when static, else a body of that type) and a dynamic box
// standing on it, left a second of steps to settle.
struct Standing {
    SceneObject& floor;
    SceneObject& box;
};
Standing BoxOnFloor(Lab& lab, BodyType support) {
    SceneObject& floor = lab.world.CreateObject("floor");
    floor.SetActive(false);
    floor.SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>()->SetSize({10, 1});
    if (support != BodyType::Static) floor.AddComponent<RigidBody>()->bodyType = support;
    floor.SetActive(true);
    SceneObject& box = lab.world.CreateObject("box");
    box.SetActive(false);
    box.SetPosition({0, 0.5f, 0});
    box.AddComponent<BoxCollider>();
    box.AddComponent<RigidBody>();
    box.SetActive(true);
    lab.Step(60);
    return {floor, box};
}

TEST(SleepingBodies, FallOrRiseWhenTheGameTakesTheirSupportAwayOrTurnsGravity) {
    struct Case {
        const char* what;
        BodyType support;
        std::function<void(World&, SceneObject& support)> change;
        float direction; // of the box's move after the change: -1 down, +1 up
    };
    const std::vector<Case> cases{
        {"floor's collider disabled", BodyType::Static,
         [](World&, SceneObject& f) { f.GetComponent<Collider>()->SetEnabled(false); }, -1},
        {"floor deactivated", BodyType::Static, [](World&, SceneObject& f) { f.SetActive(false); }, -1},
        {"floor destroyed", BodyType::Static, [](World& w, SceneObject& f) { w.Destroy(f); }, -1},
        {"floor moved down", BodyType::Static,
         [](World&, SceneObject& f) {
             f.SetPosition({0, -5, 0});
         },
         -1},
        {"platform moved aside", BodyType::Kinematic,
         [](World&, SceneObject& f) {
             f.SetPosition({20, -0.5f, 0});
         },
         -1},
        {"floor's collider shifted aside", BodyType::Static,
         [](World&, SceneObject& f) {
             auto* c = f.GetComponent<BoxCollider>();
             c->SetSize({1, 1});
             c->SetOffset({4, 0});
         },
         -1},
        {"gravity turned up", BodyType::Static,
         [](World& w, SceneObject&) {
             w.Physics().SetGravity({0, 9.81f});
         },
         1},
    };
    for (const Case& c : cases) {
        Lab lab;
        auto [floor, box] = BoxOnFloor(lab, c.support);
        ASSERT_TRUE(AllAsleep(lab.world)) << c.what;
        float rest = box.Position().y;
        ASSERT_NEAR(rest, 0.5f, 0.05f) << c.what << ": resting on the floor";
        c.change(lab.world, floor);
        lab.Step(10);
        EXPECT_GT((box.Position().y - rest) * c.direction, 0.1f) << c.what;
    }
}

// When every body sleeps and nothing stirred the physics world, a step writes nothing back;
// whatever the game does to wake a body must still reach its object.
TEST(SleepingBodies, MoveAgainWhenTheGameWakesOneOfThem) {
    struct Case {
        const char* what;
        std::function<void(World&, SceneObject& box)> wake;
        Vec2 direction; // of the box's move after the change
    };
    const std::vector<Case> cases{
        {"velocity set",
         [](World&, SceneObject& b) {
             b.GetComponent<RigidBody>()->SetVelocity({3, 0});
         },
         {1, 0}},
        {"lifted by the game",
         [](World&, SceneObject& b) {
             b.SetPosition({0, 3, 0});
         },
         {0, -1}},
        {"made kinematic and sent up",
         [](World&, SceneObject& b) {
             auto* rb = b.GetComponent<RigidBody>();
             rb->SetBodyType(BodyType::Kinematic);
             rb->SetVelocity({0, 2});
         },
         {0, 1}},
        {"its body taken away and given back in the air",
         [](World&, SceneObject& b) {
             b.GetComponent<RigidBody>()->SetEnabled(false);
             b.SetPosition({0, 3, 0});
             b.GetComponent<RigidBody>()->SetEnabled(true);
         },
         {0, -1}},
    };
    for (const Case& c : cases) {
        Lab lab;
        SceneObject& box = BoxOnFloor(lab, BodyType::Static).box;
        ASSERT_TRUE(AllAsleep(lab.world)) << c.what;
        lab.Step(5); // steps in which nothing is awake
        c.wake(lab.world, box);
        const Vec3 start = box.Position();
        lab.Step(10);
        const Vec3 moved = box.Position() - start;
        EXPECT_GT(moved.x * c.direction.x + moved.y * c.direction.y, 0.1f) << c.what;
        const b2Body* body = lab.world.Physics().Box2DWorld().GetBodyList();
        for (; body && body->GetType() == b2_staticBody; body = body->GetNext()) {}
        ASSERT_NE(body, nullptr) << c.what;
        EXPECT_NEAR(body->GetPosition().x, box.Position().x, 1e-4f) << c.what << ": the object is where its body is";
        EXPECT_NEAR(body->GetPosition().y, box.Position().y, 1e-4f) << c.what << ": the object is where its body is";
    }
}

// ---------------------------------------------------------------- collisions

TEST(Collisions, EnterOnceOnBothSidesWhenASolidBodyHitsAnother) {
    Lab lab;
    SceneObject& ball = lab.Make({"ball", {0, 0, 0}, BodyType::Dynamic, false, Shape::Circle});
    lab.Make({"wall", {3, 0, 0}, std::nullopt, false});
    ball.GetComponent<RigidBody>()->SetVelocity({10, 0});
    lab.Step(60); // reaches the wall after about 0.2 s and stays against it
    EXPECT_EQ(lab.Take(), (Events{"ball:collide wall", "wall:collide ball"}));
    EXPECT_LT(ball.Position().x, 2.0f + 1e-2f); // stopped by the wall, not through it
}

// ---------------------------------------------------------------- pointer events

// A lab with a main camera at depth -10 showing -8.9..8.9 by -5..5 on a 1280 x 720 screen.
struct PointerLab : Lab {
    PointerLab() {
        SceneObject& cam = world.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.SetPosition({0, 0, -10});
        cam.AddComponent<Camera>()->orthographicSize = 5; // 72 pixels per unit
    }
    static Vec2 Screen(Vec2 world) { return {640 + world.x * 72, 360 + world.y * 72}; }
    void Press(Vec2 at) {
        InputState in;
        in.pointer = Screen(at);
        in.pressed = in.held = true;
        world.SetInput(in);
        world.Frame(testing_support::kFrame);
    }
    void Release(Vec2 at) {
        InputState in;
        in.pointer = Screen(at);
        in.released = true;
        world.SetInput(in);
        world.Frame(testing_support::kFrame);
    }
    SceneObject& Tile(const std::string& name, Vec3 pos, std::optional<int> sortingOrder, bool trigger = false) {
        SceneObject& o = Make({name, pos, std::nullopt, trigger});
        if (sortingOrder) o.AddComponent<SpriteRenderer>()->sortingOrder = *sortingOrder;
        return o;
    }
    Events Taken() { return Take({":press", ":release"}); }
};

TEST(Pointer, PressGoesToTheColliderNearestTheCamera) {
    struct Tl {
        const char* name;
        float z;
        std::optional<int> order;
        bool trigger = false;
    };
    struct Case {
        const char* what;
        std::vector<Tl> tiles; // in creation order, all under the pointer
        const char* pressed;
    };
    const std::vector<Case> cases{
        {"smaller depth wins", {{"near", -1, 0}, {"far", 0, 9}}, "near"},
        {"smaller depth wins, created first", {{"far", 0, 9}, {"near", -1, 0}}, "near"},
        {"same depth: higher sorting order", {{"high", 0, 5}, {"low", 0, 2}}, "high"},
        {"same depth: higher sorting order, created last", {{"low", 0, 2}, {"high", 0, 5}}, "high"},
        {"same depth and order: created last", {{"first", 0, 3}, {"last", 0, 3}}, "last"},
        {"no sprites: created last", {{"first", 0, {}}, {"last", 0, {}}}, "last"},
        {"a trigger counts", {{"solid", 0, 1}, {"trigger", -2, 0, true}}, "trigger"},
        {"one alone", {{"only", 3, {}}}, "only"},
    };
    for (const Case& c : cases) {
        PointerLab p;
        for (auto& t : c.tiles) p.Tile(t.name, {0, 0, t.z}, t.order, t.trigger);
        p.Press({0.1f, 0.1f});
        EXPECT_EQ(p.Taken(), Events{c.pressed + std::string(":press")}) << c.what;
        p.Release({0.1f, 0.1f});
        EXPECT_EQ(p.Taken(), Events{c.pressed + std::string(":release")}) << c.what;
    }
}

TEST(Pointer, PressOnNothingReachesNobody) {
    PointerLab p;
    p.Tile("box", {0, 0, 0}, 0);
    p.Press({3, 3});
    p.Release({0, 0});
    EXPECT_EQ(p.Taken(), Events{});
}

TEST(Pointer, ReleaseGoesToThePressedObjectWhereverThePointerIs) {
    PointerLab p;
    p.Tile("a", {-2, 0, 0}, 0);
    p.Tile("b", {2, 0, 0}, 0);
    p.Press({-2, 0});
    EXPECT_EQ(p.Taken(), Events{"a:press"});
    p.Release({2, 0}); // over b
    EXPECT_EQ(p.Taken(), Events{"a:release"});
    p.Press({2, 0});
    p.Release({6, 3}); // over nothing
    EXPECT_EQ(p.Taken(), (Events{"b:press", "b:release"}));
}

TEST(Pointer, DisabledComponentsGetNeitherPressNorRelease) {
    PointerLab p;
    SceneObject& a = p.Tile("a", {0, 0, 0}, 0);
    Recorder& off = p.Listen(a);
    off.label = "off";
    off.SetEnabled(false);
    p.Press({0, 0});
    p.Release({0, 0});
    EXPECT_EQ(p.Taken(), (Events{"a:press", "a:release"}));

    // Disabled between press and release: no release.
    Recorder& on = *a.GetComponent<Recorder>();
    p.Press({0, 0});
    on.SetEnabled(false);
    p.Release({0, 0});
    EXPECT_EQ(p.Taken(), Events{"a:press"});
}

TEST(Pointer, ADisabledColliderIsNotPressed) {
    PointerLab p;
    p.Tile("under", {0, 0, 1}, 0);
    SceneObject& over = p.Tile("over", {0, 0, 0}, 0);
    over.GetComponent<Collider>()->SetEnabled(false);
    p.Press({0, 0});
    EXPECT_EQ(p.Taken(), Events{"under:press"});
}

// ---------------------------------------------------------------- point pick

TEST(PointPick, PointFirstThenAlongTheRay) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    struct Case {
        Vec2 origin, direction;
        float distance;
        const char* picked; // null: nothing
    };
    // "a" covers -0.5..0.5 and "b" 4.5..5.5 on the x axis.
    const std::vector<Case> cases{
        {{0.2f, 0}, {1, 0}, kInf, "a"}, // under the point, whatever the ray
        {{0.2f, 0}, {0, 0}, 0, "a"},     {{5, 0.3f}, {-1, 0}, -1, "b"},
        {{2, 0}, {1, 0}, kInf, "b"}, // along the ray, unlimited
        {{2, 0}, {1, 0}, 10, "b"},       {{2, 0}, {1, 0}, 3, "b"},
        {{2, 0}, {1, 0}, 2, nullptr},  // stops short of b's edge at 2.5
        {{2, 0}, {10, 0}, 2, nullptr}, // the distance is in world units, not in directions
        {{2, 0}, {-1, 0}, kInf, "a"},    {{-3, 0}, {1, 0}, kInf, "a"},    // the first one along the ray
        {{2, 0}, {0, 1}, kInf, nullptr}, {{2, 0}, {0, 0}, kInf, nullptr}, // zero direction: at the point only
        {{2, 0}, {1, 0}, 0, nullptr},                                     // non-positive distance: at the point only
        {{2, 0}, {1, 0}, -4, nullptr},   {{2, 0}, {nan, 0}, kInf, nullptr},
        {{2, 0}, {1, 0}, nan, nullptr},  {{9, 9}, {0, 0}, 0, nullptr},
    };
    Lab lab;
    lab.Make({"a", {0, 0, 0}, std::nullopt, false});
    lab.Make({"b", {5, 0, 0}, std::nullopt, true});
    for (const Case& c : cases) {
        Collider* got = lab.world.Physics().Pick(c.origin, c.direction, c.distance);
        std::string name = got ? got->Object().Name() : "nothing";
        EXPECT_EQ(name, c.picked ? c.picked : "nothing")
            << "from (" << c.origin.x << ", " << c.origin.y << ") towards (" << c.direction.x << ", " << c.direction.y
            << ") up to " << c.distance;
    }
}

TEST(PointPick, SeesObjectsWhereTheyAreNowAndNearestTheCamera) {
    Lab lab;
    SceneObject& a = lab.Make({"a", {0, 0, 0}, std::nullopt, false});
    lab.Make({"b", {0, 0, -1}, std::nullopt, false});
    Collider* got = lab.world.Physics().PickPoint({0, 0});
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Object().Name(), "b");
    a.SetPosition({3, 0, 0}); // no step since
    got = lab.world.Physics().PickPoint({3, 0});
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Object().Name(), "a");
    got = lab.world.Physics().Pick({6, 0}, {-1, 0});
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Object().Name(), "a");
}

} // namespace
