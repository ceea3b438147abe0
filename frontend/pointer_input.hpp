#pragma once
// Turns SDL's mouse, touch and key events into the world's per-frame input. The mouse and
// the first finger are one pointer; touches never arrive twice (SDL's mouse events made
// up from touches are ignored). A press on a letterbox bar is ignored; a drag that leaves
// the screen is clamped to its edge, so its release still comes. At most one press or
// release reaches each frame, so a tap quicker than a frame still gives a press frame and
// a release frame.
#include <SDL.h>

#include <cstdint>
#include <deque>

#include "engine/input.hpp"
#include "letterbox.hpp"

namespace frontend {

class PointerInput {
public:
    // Sets the SDL hints that keep touches and mouse events apart; call before SDL_Init.
    static void SetHints();

    // Takes one event; `windowSize` turns finger positions (fractions) into window units.
    void Handle(const SDL_Event& event, const Letterbox& box, engine::Vec2 windowSize);
    // The input of the next frame.
    engine::InputState NextFrame();
    // Lets go of the pointer and the keys (the window lost focus).
    void LetGo();

private:
    enum class Source { None, Mouse, Finger };
    struct Change {
        bool press = false;
        engine::Vec2 at;
    };
    void Press(Source source, engine::Vec2 window, const Letterbox& box);
    void Move(engine::Vec2 window, const Letterbox& box);
    void Release(engine::Vec2 window, const Letterbox& box);
    void Key(SDL_Keycode key, bool down, bool repeat);

    std::deque<Change> pending_;
    engine::Vec2 pointer_{};
    Source source_ = Source::None;
    SDL_FingerID finger_ = 0;
    bool heldGiven_ = false; // held as the world was last told
    uint32_t keysDown_ = 0;
    uint32_t keysHeld_ = 0;
};

} // namespace frontend
