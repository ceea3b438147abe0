// Engine benchmarks: one frame of a world of scene objects, and timed routines. Every case
// is a pair "Case/ours" (through the engine) and "Case/baseline" (the same work done
// directly), so bench/run can print them side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "call_targets.hpp"
#include "engine/builtin.hpp"
#include "engine/routine.hpp"
#include "engine/world.hpp"

namespace {

using engine::Vec3;

// ---------------------------------------------------------------- components

// Moves its object a little every frame.
struct Mover : engine::Component {
    Vec3 velocity{};
    void OnFrame() override {
        engine::SceneObject& o = Object();
        Vec3 p = o.LocalPosition();
        bench::MoveStep(p, velocity, GetWorld().Time().Delta());
        o.SetLocalPosition(p);
    }
};

// Eases a value toward a target every frame.
struct Gauge : engine::Component {
    float value = 0, total = 0, target = 1;
    void OnFrame() override { bench::AccumulateStep(value, total, target, GetWorld().Time().Delta()); }
};

// The same easing as Gauge, done by a timed routine that waits one frame per step.
struct RoutineGauge : engine::Component {
    float value = 0, total = 0, target = 1;
    void OnFirstFrame() override { StartRoutine(Run()); }
    engine::Routine Run() {
        for (;;) {
            bench::AccumulateStep(value, total, target, GetWorld().Time().Delta());
            co_await engine::WaitOneFrame{};
        }
    }
};

engine::ComponentRegistry& Reg() {
    static engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        engine::RegisterEngineComponents(reg);
        reg.Add<Mover>("Bench::Mover");
        reg.Add<Gauge>("Bench::Gauge");
        reg.Add<RoutineGauge>("Bench::RoutineGauge");
        return reg;
    }();
    return r;
}

// Starting values of object i: spread over the field, each with its own speed and target.
struct Seed {
    Vec3 pos, vel;
    float target;
};
Seed SeedOf(int i) {
    float col = static_cast<float>(i % 20), row = static_cast<float>(i / 20);
    return {{-9.5f + col, -5.5f + row, 0},
            {0.5f + 0.01f * static_cast<float>(i % 7), -0.3f + 0.02f * static_cast<float>(i % 11), 0},
            0.1f + 0.25f * static_cast<float>(i % 4)};
}

constexpr int kObjects = 200;
constexpr int kCheckFrames = 30; // frames run before timing, to compare both sides

// ---------------------------------------------------------------- one frame

// A world of kObjects scene objects, each with a Mover and a Gauge.
struct FrameWorld {
    engine::World world{Reg(), engine::WorldConfig{}};
    std::vector<Mover*> movers;
    std::vector<Gauge*> gauges;

    FrameWorld() {
        for (int i = 0; i < kObjects; ++i) {
            Seed s = SeedOf(i);
            engine::SceneObject& o = world.CreateObject("Object" + std::to_string(i));
            o.SetLocalPosition(s.pos);
            movers.push_back(o.AddComponent<Mover>());
            movers.back()->velocity = s.vel;
            gauges.push_back(o.AddComponent<Gauge>());
            gauges.back()->target = s.target;
        }
    }
};

// The same objects as plain structs.
struct PlainObject {
    Vec3 pos, vel;
    float value = 0, total = 0, target = 1;
};

std::vector<PlainObject> PlainObjects() {
    std::vector<PlainObject> out;
    for (int i = 0; i < kObjects; ++i) {
        Seed s = SeedOf(i);
        out.push_back({s.pos, s.vel, 0, 0, s.target});
    }
    return out;
}

void PlainFrame(std::vector<PlainObject>& objects, float dt) {
    for (auto& o : objects) {
        bench::MoveStep(o.pos, o.vel, dt);
        bench::AccumulateStep(o.value, o.total, o.target, dt);
    }
}

// Runs both sides for kCheckFrames frames and tells whether they did the same work.
bool SameFrameWork(FrameWorld& w, std::vector<PlainObject>& plain) {
    for (int f = 0; f < kCheckFrames; ++f) {
        w.world.Frame(bench::kFrame);
        PlainFrame(plain, static_cast<float>(bench::kFrame));
    }
    for (size_t i = 0; i < plain.size(); ++i)
        if (!(w.movers[i]->Object().LocalPosition() == plain[i].pos) || w.gauges[i]->total != plain[i].total)
            return false;
    return true;
}

void SetFrameCounters(benchmark::State& state) {
    state.counters["objects"] = kObjects;
    state.counters["handlers"] = 2 * kObjects;
}

void Frame200_ours(benchmark::State& state) {
    FrameWorld w;
    auto plain = PlainObjects();
    if (!SameFrameWork(w, plain)) {
        state.SkipWithError("the engine frame and the plain loop ended with different values");
        return;
    }
    for (auto _ : state) w.world.Frame(bench::kFrame);
    benchmark::DoNotOptimize(w.gauges.front()->total);
    SetFrameCounters(state);
}

void Frame200_baseline(benchmark::State& state) {
    FrameWorld w;
    auto plain = PlainObjects();
    if (!SameFrameWork(w, plain)) {
        state.SkipWithError("the engine frame and the plain loop ended with different values");
        return;
    }
    const float dt = static_cast<float>(bench::kFrame);
    for (auto _ : state) {
        PlainFrame(plain, dt);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(plain.front().total);
    SetFrameCounters(state);
}

BENCHMARK(Frame200_ours)->Name("Frame200/ours")->Apply(bench::Fixed);
BENCHMARK(Frame200_baseline)->Name("Frame200/baseline")->Apply(bench::Fixed);

// ---------------------------------------------------------------- timed routines

// Resumes one routine that waits one frame per step, reading the wait it set as the world does.
void RoutineResume_ours(benchmark::State& state) {
    uint64_t count = 0;
    engine::Routine routine = bench::CountingRoutine(count);
    engine::Routine::Handle h = routine.Release();
    h.resume(); // runs up to the first wait, as starting it does
    for (auto _ : state) {
        h.resume();
        benchmark::DoNotOptimize(h.promise().wait);
    }
    h.destroy();
    if (count != static_cast<uint64_t>(state.iterations()) + 1) state.SkipWithError("the routine missed a step");
    benchmark::DoNotOptimize(count);
}

void RoutineResume_baseline(benchmark::State& state) {
    std::unique_ptr<bench::Step> step = bench::MakeCountingStep();
    for (auto _ : state) step->Run();
    if (step->Count() != static_cast<uint64_t>(state.iterations())) state.SkipWithError("the call missed a step");
}

BENCHMARK(RoutineResume_ours)->Name("RoutineResume/ours")->Apply(bench::Fixed);
BENCHMARK(RoutineResume_baseline)->Name("RoutineResume/baseline")->Apply(bench::Fixed);

// Creates a routine, runs it to its end and frees it.
void RoutineStartEnd_ours(benchmark::State& state) {
    uint64_t count = 0;
    for (auto _ : state) {
        engine::Routine routine = bench::CountOnce(count);
        engine::Routine::Handle h = routine.Release();
        h.resume();
        benchmark::DoNotOptimize(h.done());
        h.destroy();
    }
    if (count != static_cast<uint64_t>(state.iterations())) state.SkipWithError("a routine did not run");
    benchmark::DoNotOptimize(count);
}

void RoutineStartEnd_baseline(benchmark::State& state) {
    uint64_t count = 0;
    std::function<void()> call = bench::MakeCountingCall(count);
    for (auto _ : state) call();
    if (count != static_cast<uint64_t>(state.iterations())) state.SkipWithError("a call did not run");
    benchmark::DoNotOptimize(count);
}

BENCHMARK(RoutineStartEnd_ours)->Name("RoutineStartEnd/ours")->Apply(bench::Fixed);
BENCHMARK(RoutineStartEnd_baseline)->Name("RoutineStartEnd/baseline")->Apply(bench::Fixed);

// A world frame in which kObjects timed routines each take one step, against the same
// world doing that step in per-frame updates: the cost of the routine step itself.
template <typename G>
struct GaugeWorld {
    engine::World world{Reg(), engine::WorldConfig{}};
    std::vector<G*> gauges;
    GaugeWorld() {
        for (int i = 0; i < kObjects; ++i) {
            engine::SceneObject& o = world.CreateObject("Gauge" + std::to_string(i));
            gauges.push_back(o.template AddComponent<G>());
            gauges.back()->target = SeedOf(i).target;
        }
    }
};

// Both worlds, run for kCheckFrames frames, ease every value the same.
bool SameEasing(GaugeWorld<RoutineGauge>& routines, GaugeWorld<Gauge>& updates) {
    for (int f = 0; f < kCheckFrames; ++f) {
        routines.world.Frame(bench::kFrame);
        updates.world.Frame(bench::kFrame);
    }
    for (size_t i = 0; i < routines.gauges.size(); ++i)
        if (routines.gauges[i]->total != updates.gauges[i]->total) return false;
    return true;
}

template <typename G>
void RunGaugeWorld(benchmark::State& state) {
    GaugeWorld<RoutineGauge> routines;
    GaugeWorld<Gauge> updates;
    if (!SameEasing(routines, updates)) {
        state.SkipWithError("routine steps and per-frame updates ended with different values");
        return;
    }
    auto& w = [&]() -> GaugeWorld<G>& {
        if constexpr (std::is_same_v<G, RoutineGauge>)
            return routines;
        else
            return updates;
    }();
    for (auto _ : state) w.world.Frame(bench::kFrame);
    benchmark::DoNotOptimize(w.gauges.front()->total);
    state.counters["objects"] = kObjects;
}

BENCHMARK(RunGaugeWorld<RoutineGauge>)->Name("RoutineFrame200/ours")->Apply(bench::Fixed);
BENCHMARK(RunGaugeWorld<Gauge>)->Name("RoutineFrame200/baseline")->Apply(bench::Fixed);

} // namespace
