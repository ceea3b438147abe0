// Benchmarks of the game's real scenes, each played by its playthrough script up to the
// middle of the script and measured there:
//   Frame/<Scene>    one engine frame against the live components' per-frame handlers
//                    called straight from a list and the world's timed routines resumed by
//                    a plain scheduler (physics steps are held off while timing:
//                    Physics/<Scene> measures them);
//   Physics/<Scene>  one physics step with its contacts told to the components, against a
//                    bare Box2D world holding copies of the same bodies, with a bare contact
//                    listener; both must see the same number of contact events;
//   Load/<Scene>     the scene load against parsing the same file as plain JSON.
//
// The scenes are found when the binary starts: every scene that a script in
// assets/playthroughs starts in and that assets/scenes holds, so a new level joins by itself.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "game.hpp"
#include "runner.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kCheckSteps = 100; // physics steps both sides run before timing, to compare events

using Brimlow::GameRegistry;

fs::path AssetsDir() { return BRIMLOW_BENCH_ASSETS; }

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// ---------------------------------------------------------------- playing to mid-play

// The script that plays each scene: the one named after it, else the first (by file name)
// that starts in it. Only scenes with a scene file count.
std::map<std::string, fs::path> ScriptsByScene() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(AssetsDir() / "playthroughs", ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::map<std::string, fs::path> out;
    for (const fs::path& file : files) {
        Json script = Json::parse(ReadFile(file), nullptr, false);
        if (!script.is_object()) continue;
        std::string scene = script.value("scene", std::string("MainMenu"));
        if (!fs::exists(AssetsDir() / "scenes" / (scene + ".json"))) continue;
        if (!out.count(scene) || file.stem() == scene) out[scene] = file;
    }
    return out;
}

using Probe = std::function<void(engine::World&)>;

// Plays `script`'s first `steps` steps headless, then calls `probe` on the world, between
// two frames (a screenshot step is the runner's way to hand the world out).
std::string PlayThenProbe(const Json& script, size_t steps, const Probe& probe) {
    Json cut = script;
    Json kept = Json::array();
    const Json& all = script.value("steps", Json::array());
    for (size_t i = 0; i < steps && i < all.size(); ++i) kept.push_back(all[i]);
    kept.push_back({{"screenshot", "probe"}});
    cut["steps"] = kept;
    app::RunOptions options;
    options.assets = AssetsDir();
    options.screenshot = [&](engine::World& world, const fs::path&) {
        probe(world);
        return std::string();
    };
    app::RunResult r = app::RunScript(GameRegistry(), cut, options);
    return r.exitCode == 0 ? std::string() : r.error;
}

// How many steps of the scene's script to play: about half of them, but no further than
// the last step after which the scene is still the one measured (menu scripts move on).
struct MidPlay {
    Json script;
    size_t steps = 0;
    std::string error;
};

const MidPlay& MidPlayOf(const std::string& scene, const fs::path& file) {
    static std::map<std::string, MidPlay> cache;
    if (auto it = cache.find(scene); it != cache.end()) return it->second;
    MidPlay& mid = cache[scene];
    mid.script = Json::parse(ReadFile(file), nullptr, false);
    size_t total = mid.script.value("steps", Json::array()).size();
    // Step k's scene, for every k up to one past the middle, from one run with a probe after
    // each step.
    std::vector<std::string> sceneAfter;
    Json marked = mid.script;
    Json steps = Json::array();
    const size_t probed = std::min(total, total / 2 + 1);
    for (size_t i = 0; i <= probed; ++i) {
        if (i > 0) steps.push_back(mid.script["steps"][i - 1]);
        steps.push_back({{"screenshot", std::to_string(i)}});
    }
    marked["steps"] = steps;
    app::RunOptions options;
    options.assets = AssetsDir();
    options.screenshot = [&](engine::World& world, const fs::path&) {
        sceneAfter.push_back(world.SceneName());
        return std::string();
    };
    app::RunResult r = app::RunScript(GameRegistry(), marked, options);
    if (r.exitCode != 0) {
        mid.error = file.string() + ": " + r.error;
        return mid;
    }
    // The last step in the first half after which the scene is current and still is after
    // the next step: right after a tap that starts a scene change, the measured frames would
    // soon run the next scene.
    for (size_t k = std::min(total / 2, sceneAfter.size() - 1) + 1; k-- > 0;) {
        bool stays = k + 1 >= sceneAfter.size() || sceneAfter[k + 1] == scene;
        if (sceneAfter[k] == scene && stays) {
            mid.steps = k;
            return mid;
        }
    }
    mid.error = file.string() + ": the scene " + scene + " is not current and staying in the first half of the script";
    return mid;
}

// Plays the scene to mid-play and runs `probe` there; a failure stops the benchmark.
void AtMidPlay(benchmark::State& state, const std::string& scene, const fs::path& file, const Probe& probe) {
    const MidPlay& mid = MidPlayOf(scene, file);
    if (!mid.error.empty()) {
        state.SkipWithError(mid.error.c_str());
        return;
    }
    bool probed = false;
    std::string err = PlayThenProbe(mid.script, mid.steps, [&](engine::World& world) {
        probed = true;
        if (world.FatalError()) {
            state.SkipWithError(world.FatalError()->c_str());
            return;
        }
        probe(world);
    });
    if (!probed)
        state.SkipWithError((file.string() + ": " + (err.empty() ? "the probe was not reached" : err)).c_str());
}

// ---------------------------------------------------------------- one frame

// The components whose per-frame handler the world would call now: enabled, on active
// objects that are not on their way out.
std::vector<engine::Component*> LiveComponents(const engine::World& world) {
    std::vector<engine::Component*> out;
    for (const auto& o : world.Objects()) {
        if (!o->ActiveInHierarchy() || o->MarkedForDestruction()) continue;
        for (const auto& c : o->Components())
            if (c->Enabled()) out.push_back(c.get());
    }
    return out;
}

void SetSceneCounters(benchmark::State& state, const engine::World& world) {
    state.counters["objects"] = static_cast<double>(world.LiveObjectCount());
    state.counters["components"] = static_cast<double>(LiveComponents(world).size());
}

// Physics steps are held off: a step far longer than any run.
void HoldPhysics(engine::World& world) { world.SetPhysicsStep(1e9); }

// With steps held off, Box2D's list of bodies moved since the last step is never emptied, and
// removing a body searches it: in a scene that makes and removes bodies (the car game's cars)
// that search grows with the length of the run, where in play every step empties the list.
// Our side empties it once a minute of play, outside the timing, as a step would (it finds the
// new overlaps of what moved; no contact event is told without a step). The baseline removes
// no bodies, so it has nothing to empty; the countdown to the next emptying is ours alone.
class MovedListEmptier {
public:
    void Tick(benchmark::State& state, engine::World& world) {
        if (--left_ > 0) return;
        left_ = kFrames;
        state.PauseTiming();
        const_cast<b2ContactManager&>(world.Physics().Box2DWorld().GetContactManager()).FindNewContacts();
        state.ResumeTiming();
    }

private:
    static constexpr int kFrames = 3600;
    int left_ = kFrames;
};

void SceneFrameOurs(benchmark::State& state, const std::string& scene, const fs::path& file) {
    AtMidPlay(state, scene, file, [&](engine::World& world) {
        HoldPhysics(world);
        MovedListEmptier moved;
        for (auto _ : state) {
            world.Frame(bench::kFrame);
            moved.Tick(state, world);
        }
        // A scene change during the run would have measured another scene than the baseline.
        if (world.SceneName() != scene)
            state.SkipWithError((scene + ": the scene changed to " + world.SceneName() + " while measured").c_str());
        SetSceneCounters(state, world);
    });
}

// The world's timed routines resumed by a plain scheduler: each one when its wait is over.
class PlainRoutines {
public:
    explicit PlainRoutines(std::vector<engine::Routine::Handle> handles) {
        for (auto h : handles) entries_.push_back({h, 0});
    }
    void Resume(double now) {
        for (Entry& e : entries_) {
            if (e.handle.done() || now < e.due) continue;
            e.handle.resume();
            if (e.handle.done()) continue;
            const auto& p = e.handle.promise();
            e.due = p.wait == engine::WaitKind::Seconds ? now + p.seconds : now;
        }
    }

private:
    struct Entry {
        engine::Routine::Handle handle;
        double due;
    };
    std::vector<Entry> entries_;
};

void SceneFrameBaseline(benchmark::State& state, const std::string& scene, const fs::path& file) {
    AtMidPlay(state, scene, file, [&](engine::World& world) {
        HoldPhysics(world);
        // Only the components whose class has a per-frame handler: calling the empty default
        // of the others would be work the world never does.
        std::vector<engine::Component*> live;
        for (engine::Component* c : LiveComponents(world))
            if (c->Class().hasFrame) live.push_back(c);
        // The world runs no frame from here on, so the routines are this loop's to resume.
        PlainRoutines routines(world.RunningRoutines());
        double now = 0;
        for (auto _ : state) {
            for (engine::Component* c : live) {
                try {
                    c->OnFrame();
                } catch (const std::exception&) {
                    // The world reports a failing handler and goes on; so does this loop.
                }
            }
            now += bench::kFrame;
            routines.Resume(now);
            benchmark::ClobberMemory();
        }
        SetSceneCounters(state, world);
    });
}

// ---------------------------------------------------------------- one physics step

// Copies of the engine's Box2D bodies and fixtures in a world of their own, stepped the way
// the engine steps, with a listener that counts contact events as the engine tells them:
// one pair of colliders (a collider may be several fixtures) enters, stays while a trigger
// overlaps, and exits, each to both sides; a collision only enters.
class BareScene : public b2ContactListener {
public:
    explicit BareScene(const b2World& from) : world_(from.GetGravity()) {
        world_.SetContactListener(this);
        for (const b2Body* b = from.GetBodyList(); b; b = b->GetNext()) bodies_.push_back(b);
        // Box2D lists bodies newest first; build them oldest first, as the engine did.
        std::reverse(bodies_.begin(), bodies_.end());
        for (const b2Body* b : bodies_) Copy(*b);
    }
    ~BareScene() override { world_.SetContactListener(nullptr); }
    BareScene(const BareScene&) = delete;
    BareScene& operator=(const BareScene&) = delete;

    // One step; the number of contact events it gives.
    size_t Step(float seconds) {
        events_ = 0;
        for (auto& p : pairs_) p.changed = false;
        world_.Step(seconds, 8, 3);
        for (auto& p : pairs_)
            if (p.trigger && p.touching > 0 && !p.changed) events_ += 2;
        std::erase_if(pairs_, [](const Pair& p) { return p.touching == 0; });
        return events_;
    }

    size_t BodyCount() const { return static_cast<size_t>(world_.GetBodyCount()); }

private:
    struct Pair {
        uintptr_t a, b; // the colliders, by the engine's fixture user data
        bool trigger;
        int touching = 0;
        bool changed = false;
    };

    void Copy(const b2Body& b) {
        b2BodyDef def;
        def.type = b.GetType();
        def.position = b.GetPosition();
        def.angle = b.GetAngle();
        def.linearVelocity = b.GetLinearVelocity();
        def.angularVelocity = b.GetAngularVelocity();
        def.linearDamping = b.GetLinearDamping();
        def.angularDamping = b.GetAngularDamping();
        def.gravityScale = b.GetGravityScale();
        def.fixedRotation = b.IsFixedRotation();
        def.bullet = b.IsBullet();
        def.awake = true; // so the first step begins every contact afresh; resting bodies fall asleep again
        def.enabled = b.IsEnabled();
        b2Body* body = world_.CreateBody(&def);
        for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape(); // copied by CreateFixture
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            // Box2D has no const reader of the user data; nothing is written through it.
            fd.userData.pointer = const_cast<b2Fixture*>(f)->GetUserData().pointer;
            body->CreateFixture(&fd);
        }
    }

    Pair& PairOf(b2Contact* c) {
        uintptr_t a = c->GetFixtureA()->GetUserData().pointer, b = c->GetFixtureB()->GetUserData().pointer;
        if (b < a) std::swap(a, b);
        for (auto& p : pairs_)
            if (p.a == a && p.b == b) return p;
        bool trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
        return pairs_.emplace_back(Pair{a, b, trigger});
    }
    void BeginContact(b2Contact* c) override {
        Pair& p = PairOf(c);
        if (p.touching++ > 0) return;
        p.changed = true;
        events_ += 2;
    }
    void EndContact(b2Contact* c) override {
        Pair& p = PairOf(c);
        if (p.touching == 0 || --p.touching > 0) return;
        p.changed = true;
        if (p.trigger) events_ += 2;
    }

    b2World world_;
    std::vector<const b2Body*> bodies_;
    std::vector<Pair> pairs_;
    size_t events_ = 0;
};

// Steps both sides kCheckSteps times from the same state and compares their event counts;
// on a difference the benchmark fails with both counts.
bool SameContacts(benchmark::State& state, engine::World& world, BareScene& bare) {
    const auto seconds = static_cast<float>(world.Time().fixedDelta);
    // A first step on both sides is left out: the copy begins every contact afresh, where
    // the engine goes on with the ones it had (and tells what was pending from the script).
    world.StepPhysicsNow();
    bare.Step(seconds);
    size_t ours = 0, theirs = 0;
    for (int i = 0; i < kCheckSteps; ++i) {
        ours += world.StepPhysicsNow();
        theirs += bare.Step(seconds);
    }
    if (ours != theirs) {
        std::string msg = "contact events over " + std::to_string(kCheckSteps) + " steps differ: engine " +
                          std::to_string(ours) + ", bare Box2D " + std::to_string(theirs);
        state.SkipWithError(msg.c_str());
        return false;
    }
    state.counters["bodies"] = static_cast<double>(bare.BodyCount());
    state.counters["events/step"] = static_cast<double>(ours) / kCheckSteps;
    return true;
}

void ScenePhysicsOurs(benchmark::State& state, const std::string& scene, const fs::path& file) {
    AtMidPlay(state, scene, file, [&](engine::World& world) {
        BareScene bare(world.Physics().Box2DWorld());
        if (!SameContacts(state, world, bare)) return;
        size_t told = 0;
        for (auto _ : state) told += world.StepPhysicsNow();
        benchmark::DoNotOptimize(told);
    });
}

void ScenePhysicsBaseline(benchmark::State& state, const std::string& scene, const fs::path& file) {
    AtMidPlay(state, scene, file, [&](engine::World& world) {
        BareScene bare(world.Physics().Box2DWorld());
        if (!SameContacts(state, world, bare)) return;
        const auto seconds = static_cast<float>(world.Time().fixedDelta);
        size_t told = 0;
        for (auto _ : state) told += bare.Step(seconds);
        benchmark::DoNotOptimize(told);
    });
}

// ---------------------------------------------------------------- the scene load

std::unique_ptr<engine::World> NewWorld() {
    engine::WorldConfig config;
    config.assets = AssetsDir();
    return std::make_unique<engine::World>(GameRegistry(), config);
}

void SceneLoadOurs(benchmark::State& state, const std::string& scene) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = NewWorld();
        state.ResumeTiming();
        try {
            world->LoadSceneNow(scene);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(world->LiveObjectCount());
        world.reset();
        state.ResumeTiming();
    }
}

void SceneLoadBaseline(benchmark::State& state, const std::string& scene) {
    const fs::path file = AssetsDir() / "scenes" / (scene + ".json");
    for (auto _ : state) {
        Json json = Json::parse(ReadFile(file));
        benchmark::DoNotOptimize(json.size());
    }
}

// Registers the pairs of every played scene before the benchmarks run.
const bool registered = [] {
    for (const auto& [scene, file] : ScriptsByScene()) {
        auto pair = [&](const std::string& kind, auto ours, auto baseline) {
            benchmark::RegisterBenchmark((kind + "/" + scene + "/ours").c_str(), ours, scene, file)
                ->Apply(bench::Fixed);
            benchmark::RegisterBenchmark((kind + "/" + scene + "/baseline").c_str(), baseline, scene, file)
                ->Apply(bench::Fixed);
        };
        pair("Frame", SceneFrameOurs, SceneFrameBaseline);
        pair("Physics", ScenePhysicsOurs, ScenePhysicsBaseline);
        benchmark::RegisterBenchmark(("Load/" + scene + "/ours").c_str(), SceneLoadOurs, scene)
            ->Apply(bench::Fixed)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Load/" + scene + "/baseline").c_str(), SceneLoadBaseline, scene)
            ->Apply(bench::Fixed)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
