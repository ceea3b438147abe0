// Physics benchmarks: one physics step with its contact events handed to the components,
// against a bare Box2D world stepping the same bodies with a bare contact listener. Both
// sides count the contact events they deliver; the counts must agree.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace {

using engine::Vec2;

constexpr double kStep = 0.02;
constexpr int kCheckSteps = 200; // steps run on fresh copies of both sides to compare their events

// Contact events as the receiving side sees them: each contact counts once per side.
struct ContactTally {
    uint64_t enter = 0, stay = 0, collide = 0, exit = 0;
    uint64_t Total() const { return enter + stay + collide + exit; }
    void Add(const ContactTally& o) {
        enter += o.enter;
        stay += o.stay;
        collide += o.collide;
        exit += o.exit;
    }
    friend bool operator==(const ContactTally&, const ContactTally&) = default;
};

// ---------------------------------------------------------------- the layouts

enum class Shape { Box, Circle };

struct BodySpec {
    Vec2 pos;
    Shape shape = Shape::Box;
    Vec2 size{0.5f, 0.5f}; // a box's sides; a circle's diameter is size.x
    bool trigger = false;
    bool dynamic = true;
    float gravityScale = 0; // dragged objects float; stacked ones fall
    bool fixedRotation = true;
    Vec2 velocity{};
    int flipEvery = 0; // steps between reversals of the velocity; 0: never
};

enum class Layout { Apart, Contacts };

// Coordinates are multiples of 1/4, so the engine's body-space outlines come out exact
// and both sides build the very same shapes.
std::vector<BodySpec> SpecsOf(Layout layout) {
    std::vector<BodySpec> out;
    if (layout == Layout::Apart) {
        // 50 bodies on a 3 m grid, shuttling together: never a contact.
        for (int i = 0; i < 50; ++i) {
            BodySpec b;
            b.pos = {-13.5f + 3.0f * static_cast<float>(i % 10), 2.0f + 3.0f * static_cast<float>(i / 10)};
            b.shape = i % 2 ? Shape::Circle : Shape::Box;
            b.trigger = i % 3 == 0;
            b.velocity = {0.5f, 0};
            b.flipEvery = 100;
            out.push_back(b);
        }
        return out;
    }
    // 20 trigger zones, each crossed back and forth by a solid body (enter, stays, exit)...
    for (int k = 0; k < 20; ++k) {
        Vec2 zone{-8.0f + 4.0f * static_cast<float>(k % 5), 2.0f + 4.0f * static_cast<float>(k / 5)};
        BodySpec z;
        z.pos = zone;
        z.size = {1, 1};
        z.trigger = true;
        out.push_back(z);
        BodySpec m;
        m.pos = {zone.x - 1.0f, zone.y};
        m.shape = k % 2 ? Shape::Circle : Shape::Box;
        m.velocity = {2.0f, 0};
        m.flipEvery = 50;
        out.push_back(m);
    }
    // ...and two stacks of five falling boxes on a static floor (collision enters).
    BodySpec floor;
    floor.pos = {0, -1};
    floor.size = {40, 1};
    floor.dynamic = false;
    out.push_back(floor);
    for (float x : {-14.0f, 14.0f})
        for (int i = 0; i < 5; ++i) {
            BodySpec b;
            b.pos = {x, -0.25f + 0.5f * static_cast<float>(i)};
            b.gravityScale = 1;
            b.fixedRotation = false;
            out.push_back(b);
        }
    return out;
}

int DynamicCount(const std::vector<BodySpec>& specs) {
    return static_cast<int>(std::count_if(specs.begin(), specs.end(), [](const BodySpec& b) { return b.dynamic; }));
}

// ---------------------------------------------------------------- the engine side

struct Tally : engine::Component {
    ContactTally counts;
    void OnTriggerEnter(engine::Collider&) override { ++counts.enter; }
    void OnTriggerStay(engine::Collider&) override { ++counts.stay; }
    void OnTriggerExit(engine::Collider&) override { ++counts.exit; }
    void OnCollisionEnter(const engine::Collision&) override { ++counts.collide; }
};

// Reverses its body's velocity every few physics steps.
struct Shuttle : engine::Component {
    engine::RigidBody* body = nullptr;
    Vec2 velocity{};
    int flipEvery = 0;
    int steps = 0;
    void OnPhysicsStep() override {
        if (++steps < flipEvery) return;
        steps = 0;
        velocity = velocity * -1.0f;
        body->SetVelocity(velocity);
    }
};

engine::ComponentRegistry& Reg() {
    static engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        engine::RegisterEngineComponents(reg);
        reg.Add<Tally>("Bench::Tally");
        reg.Add<Shuttle>("Bench::Shuttle");
        return reg;
    }();
    return r;
}

struct EngineScene {
    engine::World world{Reg(), engine::WorldConfig{}};
    std::vector<Tally*> tallies;

    explicit EngineScene(const std::vector<BodySpec>& specs) {
        world.SetPhysicsStep(kStep);
        for (size_t i = 0; i < specs.size(); ++i) {
            const BodySpec& s = specs[i];
            engine::SceneObject& o = world.CreateObject("Body" + std::to_string(i));
            // Built inactive, so the body and the collider join physics with their values set.
            o.SetActive(false);
            o.SetPosition({s.pos.x, s.pos.y, 0});
            engine::RigidBody* rb = nullptr;
            if (s.dynamic) {
                rb = o.AddComponent<engine::RigidBody>();
                rb->gravityScale = s.gravityScale;
                rb->fixedRotation = s.fixedRotation;
                rb->SetVelocity(s.velocity);
            }
            engine::Collider* c = nullptr;
            if (s.shape == Shape::Box) {
                auto* box = o.AddComponent<engine::BoxCollider>();
                box->SetSize(s.size);
                c = box;
            } else {
                auto* circle = o.AddComponent<engine::CircleCollider>();
                circle->SetRadius(s.size.x / 2);
                c = circle;
            }
            c->SetTrigger(s.trigger);
            tallies.push_back(o.AddComponent<Tally>());
            if (s.flipEvery > 0) {
                auto* shuttle = o.AddComponent<Shuttle>();
                shuttle->body = rb;
                shuttle->velocity = s.velocity;
                shuttle->flipEvery = s.flipEvery;
            }
            o.SetActive(true);
        }
    }

    // One frame exactly one physics step long: the step, then its contact events.
    void Step() { world.Frame(kStep); }

    ContactTally Counts() const {
        ContactTally sum;
        for (auto* t : tallies) sum.Add(t->counts);
        return sum;
    }
};

// ---------------------------------------------------------------- the bare side

struct BareScene : b2ContactListener {
    struct Mover {
        b2Body* body;
        b2Vec2 velocity;
        int flipEvery;
        int steps;
    };

    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<ContactTally> tallies; // one per body, reached through the fixture's user data
    std::vector<Mover> movers;
    std::vector<b2Contact*> begun; // the sensor contacts that began in this step

    explicit BareScene(const std::vector<BodySpec>& specs) {
        world.SetContactListener(this);
        tallies.resize(specs.size());
        for (size_t i = 0; i < specs.size(); ++i) {
            const BodySpec& s = specs[i];
            b2BodyDef def;
            def.type = s.dynamic ? b2_dynamicBody : b2_staticBody;
            def.position.Set(s.pos.x, s.pos.y);
            if (s.dynamic) {
                def.gravityScale = s.gravityScale;
                def.fixedRotation = s.fixedRotation;
                def.linearVelocity.Set(s.velocity.x, s.velocity.y);
                def.bullet = true; // as the engine builds its bodies
            }
            b2Body* body = world.CreateBody(&def);
            b2FixtureDef fd;
            fd.isSensor = s.trigger;
            fd.density = 1;
            fd.friction = 0.4f;
            fd.userData.pointer = reinterpret_cast<uintptr_t>(&tallies[i]);
            b2PolygonShape polygon;
            b2CircleShape circle;
            if (s.shape == Shape::Box) {
                float hx = s.size.x / 2, hy = s.size.y / 2;
                const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
                polygon.Set(corners, 4);
                fd.shape = &polygon;
            } else {
                circle.m_radius = s.size.x / 2;
                fd.shape = &circle;
            }
            body->CreateFixture(&fd);
            if (s.flipEvery > 0) movers.push_back({body, def.linearVelocity, s.flipEvery, 0});
        }
    }
    ~BareScene() override { world.SetContactListener(nullptr); }

    static ContactTally& Side(b2Fixture* f) { return *reinterpret_cast<ContactTally*>(f->GetUserData().pointer); }
    static bool Sensor(b2Contact* c) { return c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor(); }

    void BeginContact(b2Contact* c) override {
        ContactTally &a = Side(c->GetFixtureA()), &b = Side(c->GetFixtureB());
        if (Sensor(c)) {
            ++a.enter;
            ++b.enter;
            begun.push_back(c);
        } else {
            ++a.collide;
            ++b.collide;
        }
    }
    void EndContact(b2Contact* c) override {
        if (!Sensor(c)) return;
        ++Side(c->GetFixtureA()).exit;
        ++Side(c->GetFixtureB()).exit;
    }

    void Step() {
        for (auto& m : movers) {
            if (++m.steps < m.flipEvery) continue;
            m.steps = 0;
            m.velocity = -m.velocity;
            m.body->SetLinearVelocity(m.velocity);
            m.body->SetAwake(true);
        }
        begun.clear();
        world.Step(static_cast<float>(kStep), 8, 3);
        // A trigger that touched before this step and still does stays.
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            if (!c->IsTouching() || !Sensor(c)) continue;
            if (std::find(begun.begin(), begun.end(), c) != begun.end()) continue;
            ++Side(c->GetFixtureA()).stay;
            ++Side(c->GetFixtureB()).stay;
        }
    }

    ContactTally Counts() const {
        ContactTally sum;
        for (auto& t : tallies) sum.Add(t);
        return sum;
    }
};

// ---------------------------------------------------------------- the cases

struct Check {
    ContactTally ours, bare;
};

Check RunCheck(Layout layout) {
    auto specs = SpecsOf(layout);
    EngineScene ours(specs);
    BareScene bare(specs);
    for (int i = 0; i < kCheckSteps; ++i) {
        ours.Step();
        bare.Step();
    }
    return {ours.Counts(), bare.Counts()};
}

std::string Describe(const ContactTally& t) {
    return std::to_string(t.enter) + "/" + std::to_string(t.stay) + "/" + std::to_string(t.collide) + "/" +
           std::to_string(t.exit);
}

// Fails the run when the two sides disagree; otherwise reports the agreed counts.
bool ReportCheck(benchmark::State& state, const Check& check, int bodies) {
    if (!(check.ours == check.bare)) {
        std::string msg = "contact events (enter/stay/collide/exit) over " + std::to_string(kCheckSteps) +
                          " steps differ: engine " + Describe(check.ours) + ", bare Box2D " + Describe(check.bare);
        state.SkipWithError(msg.c_str());
        return false;
    }
    state.counters["bodies"] = bodies;
    state.counters["enter"] = static_cast<double>(check.ours.enter);
    state.counters["stay"] = static_cast<double>(check.ours.stay);
    state.counters["collide"] = static_cast<double>(check.ours.collide);
    state.counters["exit"] = static_cast<double>(check.ours.exit);
    return true;
}

template <Layout L>
const Check& CheckOf() {
    static const Check check = RunCheck(L);
    return check;
}

template <typename Scene, Layout L>
void RunPhysics(benchmark::State& state) {
    auto specs = SpecsOf(L);
    if (!ReportCheck(state, CheckOf<L>(), DynamicCount(specs))) return;
    Scene scene(specs);
    for (auto _ : state) scene.Step();
    // Events per step over the timed steps.
    state.counters["events/step"] =
        benchmark::Counter(static_cast<double>(scene.Counts().Total()), benchmark::Counter::kAvgIterations);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Physics50Apart/ours", RunPhysics<EngineScene, Layout::Apart>)->Apply(bench::Fixed);
    benchmark::RegisterBenchmark("Physics50Apart/baseline", RunPhysics<BareScene, Layout::Apart>)->Apply(bench::Fixed);
    benchmark::RegisterBenchmark("Physics50Contacts/ours", RunPhysics<EngineScene, Layout::Contacts>)
        ->Apply(bench::Fixed);
    benchmark::RegisterBenchmark("Physics50Contacts/baseline", RunPhysics<BareScene, Layout::Contacts>)
        ->Apply(bench::Fixed);
    return true;
}();

} // namespace
