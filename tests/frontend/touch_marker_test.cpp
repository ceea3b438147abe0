// The demo's touch marker, drawn on an off-screen canvas over the plain scene's yellow.
#include "touch_marker.hpp"
#include "frontend_support.hpp"
#include "offscreen.hpp"

namespace {

// Feeds hand-made pointer states to one marker and judges what it drew by reading back single
// pixels. Follow takes the input and the seconds passed and sets the strength; drawing is a
// separate step, done by a lambda that repaints the scene, draws the marker over it and samples
// the touched point. The checks depend on their order: untouched, held, fading, gone.
engine::InputState Pointer(float x, float y, bool pressed, bool held, bool released) {
    engine::InputState in;
    in.pointer = {x, y};
    in.pressed = pressed;
    in.held = held;
    in.released = released;
    return in;
}

TEST(TouchMarker, ShowsWhereThePointerIsHeldAndFadesAfterItLetsGo) {
    engine::World world(frontend_support::Registry(), [] {
        engine::WorldConfig c;
        c.assets = frontend_support::Fixtures();
        return c;
    }());
    world.LoadSceneNow("Plain");
    frontend::OffscreenCanvas canvas(1280, 720, frontend_support::Fixtures(), world.Log());
    ASSERT_TRUE(canvas.Ok()) << canvas.Error();
    frontend::TouchMarker marker(canvas.Renderer());
    // The three sizes are equal, so nothing is scaled: design point (200, 100) falls on pixel
    // (200, 620).
    const frontend::Letterbox box({1280, 720}, {1280, 720}, {1280, 720});
    // The pixel under the pointer (design origin bottom left, picture origin top left).
    auto under = [&] {
        // The scene is repainted first, or the marker from an earlier sample would still be in the
        // picture.
        canvas.Scene().Draw(world);
        marker.Draw(box);
        SDL_RenderPresent(canvas.Renderer());
        return frontend_support::Of(canvas.Pixel(200, 720 - 100));
    };
    const frontend_support::Rgb yellow{255, 255, 0};

    EXPECT_TRUE(frontend_support::Near(under(), yellow)) << "nothing shows before a touch";
    marker.Follow(Pointer(200, 100, true, true, false), 1.0 / 60);
    EXPECT_EQ(marker.Strength(), 1.0f);
    frontend_support::Rgb held = under();
    EXPECT_FALSE(frontend_support::Near(held, yellow)) << "the disc lightens the yellow";
    EXPECT_GT(held.b, 60);
    // The rim, near the disc's edge, is dark.
    EXPECT_LT(frontend_support::Of(canvas.Pixel(200 + 25, 720 - 100)).r, 200);

    marker.Follow(Pointer(200, 100, false, false, true), 1.0 / 60);
    marker.Follow(Pointer(200, 100, false, false, false), 0.1);
    EXPECT_GT(marker.Strength(), 0.0f);
    EXPECT_LT(marker.Strength(), 1.0f);
    // By 1.1 seconds after the release frame the strength has to be exactly 0, not merely small.
    marker.Follow(Pointer(200, 100, false, false, false), 1.0);
    EXPECT_EQ(marker.Strength(), 0.0f);
    EXPECT_TRUE(frontend_support::Near(under(), yellow)) << "gone once faded";
}

} // namespace
