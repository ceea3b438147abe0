// A storm of mouse and two-finger events, many between two frames, some far outside the
// window: the world still sees one pointer whose presses and releases alternate, inside
// the design screen, and nothing is held once every finger and button is up.
#include <random>

#include "frontend_support.hpp"
#include "pointer_input.hpp"

namespace {

// Throws seeded random input at one PointerInput and checks the state it hands out frame by frame.
// Handle takes in zero to four events, then NextFrame gives one state, which a lambda compares
// with the held flag kept from the frame before. After the storm both fingers and the button are
// lifted, and the same lambda runs until the backlog is gone. Window, picture and design screen
// share one size, so the position limits are plain 1280 by 720.
const frontend::Letterbox kBox({1280, 720}, {1280, 720}, {1280, 720});
constexpr engine::Vec2 kWindow{1280, 720};

// SDL keeps motion and button data in different members of one union, so the type decides which x
// and y to fill. The rest stays zero.
SDL_Event MouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}

TEST(TouchStorm, TwoFingersAndTheMouseGiveOnePointerWhosePressesAndReleasesAlternate) {
    // The fixed seed repeats the same storm from run to run, so a failure can be reproduced.
    std::mt19937 random(20261223);
    std::uniform_real_distribution<float> where(-1.5f, 2.5f); // fractions of the window, often outside
    std::uniform_int_distribution<int> kind(0, 8), perFrame(0, 4);
    frontend::PointerInput in;
    bool held = false;
    int presses = 0, releases = 0;
    auto frame = [&] {
        const engine::InputState s = in.NextFrame();
        // A press is legal only if the last frame ended up, a release only if it ended down. With
        // neither, held must stay as it was.
        if (s.pressed) {
            EXPECT_FALSE(held) << "a press while the pointer is already down";
            EXPECT_TRUE(s.held);
            ++presses;
        } else if (s.released) {
            EXPECT_TRUE(held) << "a release with no press before it";
            EXPECT_FALSE(s.held);
            ++releases;
        } else {
            EXPECT_EQ(s.held, held) << "held changed without a press or a release";
        }
        EXPECT_FALSE(s.pressed && s.released);
        EXPECT_TRUE(s.pointer.x >= 0 && s.pointer.x <= 1280 && s.pointer.y >= 0 && s.pointer.y <= 720)
            << s.pointer.x << ", " << s.pointer.y;
        held = s.held;
    };
    for (int f = 0; f < 5000; ++f) {
        for (int n = perFrame(random); n > 0; --n) {
            const float x = where(random), y = where(random);
            // Mouse events carry window pixels while finger events carry fractions, so the same
            // draw is scaled here: x = -1.5 becomes pixel -1920.
            const int px = static_cast<int>(x * 1280), py = static_cast<int>(y * 720);
            switch (kind(random)) {
                case 0: in.Handle(frontend_support::Finger(SDL_FINGERDOWN, 1, x, y), kBox, kWindow); break;
                case 1: in.Handle(frontend_support::Finger(SDL_FINGERDOWN, 2, x, y), kBox, kWindow); break;
                case 2: in.Handle(frontend_support::Finger(SDL_FINGERMOTION, 1, x, y), kBox, kWindow); break;
                case 3: in.Handle(frontend_support::Finger(SDL_FINGERMOTION, 2, x, y), kBox, kWindow); break;
                case 4: in.Handle(frontend_support::Finger(SDL_FINGERUP, 1, x, y), kBox, kWindow); break;
                case 5: in.Handle(frontend_support::Finger(SDL_FINGERUP, 2, x, y), kBox, kWindow); break;
                case 6: in.Handle(MouseEvent(SDL_MOUSEBUTTONDOWN, px, py), kBox, kWindow); break;
                case 7: in.Handle(MouseEvent(SDL_MOUSEMOTION, px, py), kBox, kWindow); break;
                default: in.Handle(MouseEvent(SDL_MOUSEBUTTONUP, px, py), kBox, kWindow); break;
            }
        }
        frame();
    }
    // Everything goes up; the queued changes drain one a frame.
    in.Handle(frontend_support::Finger(SDL_FINGERUP, 1, 0.5f, 0.5f), kBox, kWindow);
    in.Handle(frontend_support::Finger(SDL_FINGERUP, 2, 0.5f, 0.5f), kBox, kWindow);
    in.Handle(MouseEvent(SDL_MOUSEBUTTONUP, 640, 360), kBox, kWindow);
    // The storm makes at most 5000 * 4 = 20000 events and the lift adds 3, so 30000 frames are
    // enough even if each event left a change of its own in the queue.
    for (int f = 0; f < 30000; ++f) frame();
    EXPECT_FALSE(held);
    EXPECT_GT(presses, 100) << "the storm should have pressed often";
    // Alternating presses and releases that start and end with the pointer up must come out equal
    // in number.
    EXPECT_EQ(presses, releases);
}

} // namespace
