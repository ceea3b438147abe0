#pragma once
// Shared pieces of the engine benchmarks: the handler bodies that both a case and its
// baseline run, and the fixed iteration count that instruction counts need.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "engine/math.hpp"

namespace bench {

constexpr double kFrame = 1.0 / 60.0;

// Moves a point along its velocity and turns it back at the edges of a 20 x 12 field.
inline void MoveStep(engine::Vec3& pos, engine::Vec3& vel, float dt) {
    pos += vel * dt;
    if (pos.x < -10 || pos.x > 10) vel.x = -vel.x;
    if (pos.y < -6 || pos.y > 6) vel.y = -vel.y;
}

// Eases a value toward a target (as a fill bar does) and sums it over time.
inline void AccumulateStep(float& value, float& total, float target, float dt) {
    value += (target - value) * std::min(1.0f, 4.0f * dt);
    total += value * dt;
}

// BENCH_ITERATIONS fixes the iterations of a case, so that an instruction count (valgrind's
// callgrind) over a known number of them can be compared between ours and the baseline.
// Given to a case's Apply().
inline void Fixed(benchmark::internal::Benchmark* b) {
    if (const char* n = std::getenv("BENCH_ITERATIONS"); n && std::atol(n) > 0) b->Iterations(std::atol(n));
}

} // namespace bench
