// Window positions to the design screen and on into the world, for windows of any shape.
#include "letterbox.hpp"
#include "frontend_support.hpp"

namespace {

// A table of window shapes is run through the letterbox: a window point becomes a design point,
// the camera turns that into a world point, and points on the picture are mapped back to output
// pixels. Points on a bar are moved to the picture's nearest edge and reported as outside.
TEST(Letterbox, MapsWindowPointsToTheDesignScreenAndTheWorld) {
    struct Case {
        const char* what;
        // The window's size and the point are in window units, the output's size in pixels; the
        // two differ on high density screens.
        engine::Vec2 window, output, at;
        // Counts up from the bottom, so the window's top left is (0, 720).
        engine::Vec2 design;
        bool inside;
    };
    // A 1000 by 1000 window scales 1280 by 720 to 1000 by 562.5, which leaves bars of 218.75 above
    // and below. The wide window keeps its scale and has 360 on each side, so x 1640 is the right
    // edge, and edges count as inside.
    const Case cases[] = {
        {"same size, top left", {1280, 720}, {1280, 720}, {0, 0}, {0, 720}, true},
        {"same size, bottom right", {1280, 720}, {1280, 720}, {1280, 720}, {1280, 0}, true},
        {"larger, middle", {1920, 1080}, {1920, 1080}, {960, 540}, {640, 360}, true},
        {"larger, a quarter in", {1920, 1080}, {1920, 1080}, {480, 270}, {320, 540}, true},
        {"square, top edge of the screen", {1000, 1000}, {1000, 1000}, {500, 218.75f}, {640, 720}, true},
        {"square, bottom left of the screen", {1000, 1000}, {1000, 1000}, {0, 781.25f}, {0, 0}, true},
        {"square, on the top bar", {1000, 1000}, {1000, 1000}, {500, 100}, {640, 720}, false},
        {"square, on the bottom bar", {1000, 1000}, {1000, 1000}, {250, 990}, {320, 0}, false},
        {"wide, right edge", {2000, 720}, {2000, 720}, {1640, 720}, {1280, 0}, true},
        {"wide, on the left bar", {2000, 720}, {2000, 720}, {100, 360}, {0, 360}, false},
        {"high density", {1280, 720}, {2560, 1440}, {320, 180}, {320, 540}, true},
        {"high density, letterboxed", {800, 800}, {1600, 1600}, {400, 400}, {640, 360}, true},
        {"high density, on a bar", {800, 800}, {1600, 1600}, {400, 150}, {640, 720}, false},
    };
    engine::World world{frontend_support::Registry(), engine::WorldConfig{}};
    auto& camObj = world.CreateObject("Main Camera");
    camObj.SetPosition({3, -1, -10});
    auto* cam = camObj.AddComponent<engine::Camera>();
    cam->orthographicSize = 4;
    for (const Case& c : cases) {
        frontend::Letterbox box({1280, 720}, c.window, c.output);
        frontend::Letterbox::Point p = box.WindowToDesign(c.at);
        EXPECT_NEAR(p.design.x, c.design.x, 0.01) << c.what;
        EXPECT_NEAR(p.design.y, c.design.y, 0.01) << c.what;
        EXPECT_EQ(p.inside, c.inside) << c.what;
        // 8 world units over 720 pixels, centred on the camera.
        engine::Vec3 w = cam->ScreenToWorld({p.design.x, p.design.y, 0});
        EXPECT_NEAR(w.x, 3 + (c.design.x - 640) * 8 / 720, 1e-3) << c.what;
        EXPECT_NEAR(w.y, -1 + (c.design.y - 360) * 8 / 720, 1e-3) << c.what;
        // And back: the design point lands where the window point was drawn.
        if (c.inside) {
            engine::Vec2 out = box.DesignToOutput(p.design);
            EXPECT_NEAR(out.x, c.at.x * c.output.x / c.window.x, 0.01) << c.what;
            EXPECT_NEAR(out.y, c.at.y * c.output.y / c.window.y, 0.01) << c.what;
        }
    }
}

TEST(Letterbox, AWindowWithNoAreaMapsNothing) {
    frontend::Letterbox box({1280, 720}, {0, 0}, {0, 0});
    // There is no scale to divide by in an empty window, so the point has to be reported as
    // outside.
    EXPECT_FALSE(box.WindowToDesign({10, 10}).inside);
    EXPECT_EQ(box.Viewport().w, 0);
}

} // namespace
