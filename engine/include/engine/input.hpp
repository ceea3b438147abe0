#pragma once
// One frame's input as the platform hands it over. Mouse button 0 and the first touch
// are the same pointer. Screen positions are in pixels with the origin at the bottom left.
#include <cstdint>

#include "engine/math.hpp"

namespace engine {

enum class Key : uint32_t { Escape = 0, Left = 1, Right = 2, Space = 3 };

struct InputState {
    Vec2 pointer{};        // screen pixels, origin bottom left
    bool pressed = false;  // went down this frame
    bool held = false;     // is down
    bool released = false; // went up this frame
    uint32_t keysDown = 0; // bit per Key: pressed this frame
    uint32_t keysHeld = 0; // bit per Key: is down

    bool KeyDown(Key k) const { return keysDown & (1u << static_cast<uint32_t>(k)); }
    bool KeyHeld(Key k) const { return keysHeld & (1u << static_cast<uint32_t>(k)); }
    static constexpr uint32_t Bit(Key k) { return 1u << static_cast<uint32_t>(k); }
};

} // namespace engine
