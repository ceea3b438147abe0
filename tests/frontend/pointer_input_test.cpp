// Mouse, touch and keys as the world receives them, one frame at a time.
#include "pointer_input.hpp"
#include "frontend_support.hpp"

namespace {

// A window as big as the design screen, so window pixels are design pixels (y flipped).
const frontend::Letterbox kBox({1280, 720}, {1280, 720}, {1280, 720});
// A window twice as wide: bars of 640 pixels on both sides.
const frontend::Letterbox kWideBox({1280, 720}, {2560, 720}, {2560, 720});
// The window size that goes with kBox. Finger events carry fractions of the window, so the touch
// at 0.25, 0.5 is 320, 360 in window pixels.
constexpr engine::Vec2 kWindow{1280, 720};

// Motion and button events keep their position in different members of the event, so the type
// decides which one is filled. A `which` of SDL_TOUCH_MOUSEID marks a mouse event that SDL made
// from a touch; the default 0 stands for a real mouse.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}

using frontend_support::Finger;

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Finger 7 owns the pointer from its touch to its lift, whatever finger 8 or the mouse events made
// from touches do meanwhile.
TEST(PointerInput, TheFirstFingerIsThePointerAndTouchesDoNotArriveTwice) {
    frontend::PointerInput in;
    in.Handle(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f), kBox, kWindow);
    // What SDL may make up from the same touch, and a second finger: both ignored.
    in.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 320, 360, SDL_TOUCH_MOUSEID), kBox, kWindow);
    in.Handle(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), kBox, kWindow);
    engine::InputState f1 = in.NextFrame();
    EXPECT_TRUE(f1.pressed && f1.held && !f1.released);
    EXPECT_NEAR(f1.pointer.x, 320, 0.01);
    EXPECT_NEAR(f1.pointer.y, 360, 0.01);

    // These three come before finger 7 moves: if one of them counted, f2 would show a release.
    in.Handle(Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f), kBox, kWindow);
    in.Handle(Finger(SDL_FINGERUP, 8, 0.1f, 0.1f), kBox, kWindow);
    in.Handle(Mouse(SDL_MOUSEBUTTONUP, 0, 0, SDL_TOUCH_MOUSEID), kBox, kWindow);
    in.Handle(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f), kBox, kWindow);
    engine::InputState f2 = in.NextFrame();
    EXPECT_TRUE(!f2.pressed && f2.held && !f2.released);
    EXPECT_NEAR(f2.pointer.x, 640, 0.01);
    // A quarter down the window is 180 from the top; design y runs upwards, so 720 - 180 = 540.
    EXPECT_NEAR(f2.pointer.y, 540, 0.01);

    in.Handle(Finger(SDL_FINGERUP, 7, 0.5f, 0.25f), kBox, kWindow);
    engine::InputState f3 = in.NextFrame();
    EXPECT_TRUE(!f3.pressed && !f3.held && f3.released);
    // The real mouse moves the pointer again once the finger is up.
    in.Handle(Mouse(SDL_MOUSEMOTION, 10, 20), kBox, kWindow);
    EXPECT_NEAR(in.NextFrame().pointer.y, 700, 0.01);
}

// All three events are handled before the first frame is taken, so the release has to wait for the
// second frame and bring its own position with it. The motion to 140 shows in neither frame.
TEST(PointerInput, ATapQuickerThanAFrameGivesAPressFrameThenAReleaseFrame) {
    frontend::PointerInput in;
    in.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100), kBox, kWindow);
    in.Handle(Mouse(SDL_MOUSEMOTION, 140, 100), kBox, kWindow);
    in.Handle(Mouse(SDL_MOUSEBUTTONUP, 150, 100), kBox, kWindow);
    // The declarators are evaluated left to right, so a, b and c are three frames in a row.
    engine::InputState a = in.NextFrame(), b = in.NextFrame(), c = in.NextFrame();
    EXPECT_TRUE(a.pressed && a.held && !a.released);
    EXPECT_NEAR(a.pointer.x, 100, 0.01); // the press lands where it began
    EXPECT_TRUE(!b.pressed && !b.held && b.released);
    EXPECT_NEAR(b.pointer.x, 150, 0.01);
    EXPECT_TRUE(!c.pressed && !c.held && !c.released);
}

// In kWideBox the picture starts at window x 640, so design x is window x less 640. A press at 100
// is on the left bar and its release must not show either.
TEST(PointerInput, APressOnABarIsIgnoredAndADragOffTheScreenIsClamped) {
    frontend::PointerInput in;
    in.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 360), kWideBox, {2560, 720});
    in.Handle(Mouse(SDL_MOUSEBUTTONUP, 100, 360), kWideBox, {2560, 720});
    engine::InputState bar = in.NextFrame();
    EXPECT_FALSE(bar.pressed || bar.held || bar.released);

    // This one is 60 pixels inside the picture, so it counts and starts the drag.
    in.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 700, 360), kWideBox, {2560, 720});
    EXPECT_TRUE(in.NextFrame().pressed);
    // Outside on both axes: 2500 - 640 = 1860 is cut to 1280, and 50 above the top would be 770,
    // cut to 720.
    in.Handle(Mouse(SDL_MOUSEMOTION, 2500, -50), kWideBox, {2560, 720});
    engine::InputState off = in.NextFrame();
    EXPECT_TRUE(off.held);
    EXPECT_NEAR(off.pointer.x, 1280, 0.01);
    EXPECT_NEAR(off.pointer.y, 720, 0.01);
    // A release off the screen still ends the drag; 80 below the bottom is cut to 0.
    in.Handle(Mouse(SDL_MOUSEBUTTONUP, 2500, 800), kWideBox, {2560, 720});
    engine::InputState up = in.NextFrame();
    EXPECT_TRUE(up.released);
    EXPECT_NEAR(up.pointer.y, 0, 0.01);
}

TEST(PointerInput, KeysGoDownForOneFrameAndStayHeldUntilLetGo) {
    frontend::PointerInput in;
    using engine::Key;
    in.Handle(KeyEvent(SDL_KEYDOWN, SDLK_LEFT), kBox, kWindow);
    in.Handle(KeyEvent(SDL_KEYDOWN, SDLK_a), kBox, kWindow); // not a game key
    engine::InputState a = in.NextFrame();
    EXPECT_TRUE(a.KeyDown(Key::Left) && a.KeyHeld(Key::Left));
    // The whole set of bits is compared, which also shows that the other key left no trace.
    EXPECT_EQ(a.keysDown, engine::InputState::Bit(Key::Left));
    in.Handle(KeyEvent(SDL_KEYDOWN, SDLK_LEFT, true), kBox, kWindow); // the key repeating
    engine::InputState b = in.NextFrame();
    EXPECT_TRUE(!b.KeyDown(Key::Left) && b.KeyHeld(Key::Left));
    in.Handle(KeyEvent(SDL_KEYUP, SDLK_LEFT), kBox, kWindow);
    EXPECT_FALSE(in.NextFrame().KeyHeld(Key::Left));

    // Pressed and let go between two frames: seen down (and held) in one frame.
    for (auto [sym, key] : {std::pair{SDLK_ESCAPE, Key::Escape}, std::pair{SDLK_AC_BACK, Key::Escape},
                            std::pair{SDLK_SPACE, Key::Space}, std::pair{SDLK_RIGHT, Key::Right}}) {
        // The key coming up in the same frame must not wipe out its press. One PointerInput serves
        // all the passes, so the second frame also shows that nothing stays held for the next key;
        // Escape and the back key share one.
        in.Handle(KeyEvent(SDL_KEYDOWN, sym), kBox, kWindow);
        in.Handle(KeyEvent(SDL_KEYUP, sym), kBox, kWindow);
        engine::InputState t = in.NextFrame();
        EXPECT_TRUE(t.KeyDown(key) && t.KeyHeld(key)) << sym;
        EXPECT_FALSE(in.NextFrame().KeyHeld(key)) << sym;
    }
}

TEST(PointerInput, LettingGoReleasesAHeldPointerAndKeys) {
    frontend::PointerInput in;
    in.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100), kBox, kWindow);
    in.Handle(KeyEvent(SDL_KEYDOWN, SDLK_RIGHT), kBox, kWindow);
    // Takes the frame of the press, so that the next one holds only what LetGo did.
    in.NextFrame();
    // Stands in for the button and key releases that have not arrived.
    in.LetGo();
    engine::InputState s = in.NextFrame();
    EXPECT_TRUE(s.released && !s.held);
    EXPECT_FALSE(s.KeyHeld(engine::Key::Right));
    // The button coming up later changes nothing more.
    in.Handle(Mouse(SDL_MOUSEBUTTONUP, 100, 100), kBox, kWindow);
    // The release was already told once in the frame after LetGo; a second would look like another
    // click ending.
    EXPECT_FALSE(in.NextFrame().released);
}

} // namespace
