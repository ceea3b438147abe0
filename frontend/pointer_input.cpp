/*
 * Folds mouse, finger and key events into one engine::InputState per frame. Handle sorts the
 * events: source_ names the device that holds the pointer, and Press, Move and Release update
 * pointer_ and queue button changes in pending_. NextFrame takes one queued change at a time,
 * while key presses gather in keysDown_ until a frame collects them. LetGo ends a hold without
 * waiting for the device's own release.
 */
#include "pointer_input.hpp"

namespace frontend {

void PointerInput::SetHints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

void PointerInput::Handle(const SDL_Event& e, const Letterbox& box, engine::Vec2 windowSize) {
    auto finger = [&](const SDL_TouchFingerEvent& f) { return engine::Vec2{f.x * windowSize.x, f.y * windowSize.y}; };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Press(Source::Mouse, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}, box);
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only if the mouse made the accepted press, so one that follows a
            // press on a bar, or LetGo, is dropped.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && source_ == Source::Mouse)
                Release({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}, box);
            break;
        case SDL_MOUSEMOTION:
            // The mouse also moves the pointer with no button down, but not while a finger holds
            // it.
            if (e.motion.which != SDL_TOUCH_MOUSEID && source_ != Source::Finger)
                Move({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}, box);
            break;
        case SDL_FINGERDOWN:
            if (source_ == Source::None) {
                Press(Source::Finger, finger(e.tfinger), box);
                // Press may have refused a touch on a bar, so the finger is remembered only if it
                // now holds the pointer.
                if (source_ == Source::Finger) finger_ = e.tfinger.fingerId;
            }
            break;
        case SDL_FINGERMOTION:
            if (source_ == Source::Finger && e.tfinger.fingerId == finger_) Move(finger(e.tfinger), box);
            break;
        case SDL_FINGERUP:
            if (source_ == Source::Finger && e.tfinger.fingerId == finger_) Release(finger(e.tfinger), box);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: Key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0); break;
        default: break;
    }
}

void PointerInput::Press(Source source, engine::Vec2 window, const Letterbox& box) {
    if (source_ != Source::None) return; // one pointer at a time
    Letterbox::Point p = box.WindowToDesign(window);
    if (!p.inside) return; // a press on a bar means nothing
    source_ = source;
    pointer_ = p.design;
    pending_.push_back({true, p.design});
}

void PointerInput::Move(engine::Vec2 window, const Letterbox& box) { pointer_ = box.WindowToDesign(window).design; }

void PointerInput::Release(engine::Vec2 window, const Letterbox& box) {
    pointer_ = box.WindowToDesign(window).design;
    source_ = Source::None;
    pending_.push_back({false, pointer_});
}

void PointerInput::Key(SDL_Keycode key, bool down, bool repeat) {
    uint32_t bit = 0;
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: bit = engine::InputState::Bit(engine::Key::Escape); break;
        case SDLK_LEFT: bit = engine::InputState::Bit(engine::Key::Left); break;
        case SDLK_RIGHT: bit = engine::InputState::Bit(engine::Key::Right); break;
        case SDLK_SPACE: bit = engine::InputState::Bit(engine::Key::Space); break;
        default: return;
    }
    if (down) {
        // An automatic repeat keeps the key held but is not a new press.
        if (!repeat) keysDown_ |= bit;
        keysHeld_ |= bit;
    } else {
        // keysDown_ stays set, so a tap that ends before the next frame is still reported.
        keysHeld_ &= ~bit;
    }
}

void PointerInput::LetGo() {
    if (source_ != Source::None) {
        source_ = Source::None;
        // Queued at the last known position, as there is no event to give one.
        pending_.push_back({false, pointer_});
    }
    keysHeld_ = 0;
}

engine::InputState PointerInput::NextFrame() {
    engine::InputState in;
    in.pointer = pointer_;
    if (!pending_.empty()) {
        // With a press and a release both waiting, the first frame gets pressed and held, the
        // second released and not held. The position is the one stored with the change, not the
        // newest.
        Change c = pending_.front();
        pending_.pop_front();
        in.pointer = c.at;
        // Presses and releases alternate; the checks keep a stray one from doubling up.
        in.pressed = c.press && !heldGiven_;
        in.released = !c.press && heldGiven_;
        heldGiven_ = c.press;
    }
    in.held = heldGiven_;
    // A key tapped between two frames still reads as held in the frame that sees it go down.
    in.keysDown = keysDown_;
    in.keysHeld = keysHeld_ | keysDown_;
    // Cleared once handed over, so a press shows in keysDown for one frame only.
    keysDown_ = 0;
    return in;
}

} // namespace frontend
