#pragma once
// Shared by the front end's tests: the engine's components, the fixtures folder and
// pixel comparisons.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/builtin.hpp"
#include "engine/world.hpp"

namespace frontend_support {

inline engine::ComponentRegistry& Registry() {
    static engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        engine::RegisterEngineComponents(reg);
        return reg;
    }();
    return r;
}

// A touch event of finger `id` at (`x`, `y`), in window fractions.
inline SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

inline std::filesystem::path Fixtures() {
    const char* env = std::getenv("BRIMLOW_TEST_FIXTURES");
    return (env ? std::filesystem::path(env) : std::filesystem::path("tests/fixtures")) / "frontend";
}

// An 8-bit colour, for comparing pixels.
struct Rgb {
    int r, g, b;
};
inline Rgb Of(SDL_Color c) { return {c.r, c.g, c.b}; }
inline ::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 6) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

} // namespace frontend_support
