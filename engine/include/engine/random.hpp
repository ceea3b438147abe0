#pragma once
// Seedable random numbers. The integer range excludes its upper bound (100..150 gives
// 100 to 149); the float range includes both bounds.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint32_t seed = 5489u) : gen_(seed) {}
    void Seed(uint32_t seed) { gen_.seed(seed); }
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        // Drawn on a closed grid so both bounds can come up.
        constexpr uint32_t kSteps = 1u << 24;
        uint32_t k = std::uniform_int_distribution<uint32_t>(0, kSteps)(gen_);
        return minInclusive + (maxInclusive - minInclusive) * (static_cast<float>(k) / static_cast<float>(kSteps));
    }

private:
    std::mt19937 gen_;
};

} // namespace engine
