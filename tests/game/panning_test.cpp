// Fitting the camera to a wide background and panning it within its limits.
#include "menus/panning.hpp"
#include "engine/physics.hpp"
#include "game_test_support.hpp"

using namespace game_testing;
using engine::Vec3;

namespace {

// Builds a small scene with a background sprite and a main camera, steps it frame by frame with
// made-up pointer input, and checks where the camera ends up. The background must exist first,
// because the camera's script is given a reference to its sprite. MakePanningCamera stores the
// camera in a field the tests share and runs one frame, so the limits and the view size are ready
// to read. Drag turns one gesture into a run of Pointer calls, each of which sets the input and
// advances one frame.
class PanningTest : public GameTest {
protected:
    // A background 40 wide and 10 tall centred on the origin, with a collider to press on.
    engine::SpriteRenderer& MakeBackground() {
        engine::SpriteRenderer* sprite = nullptr;
        Make("Background", [&](engine::SceneObject& o) {
            o.SetPosition({0, 0, 5});
            sprite = o.AddComponent<engine::SpriteRenderer>();
            sprite->size = {40, 10};
            o.AddComponent<engine::BoxCollider>()->SetSize({40, 10});
        });
        return *sprite;
    }
    Brimlow::ScrollingScript& MakePanningCamera(engine::SpriteRenderer& background) {
        Brimlow::ScrollingScript* script = nullptr;
        Make("Main Camera", [&](engine::SceneObject& o) {
            o.SetTag("MainCamera");
            o.SetPosition({0, 0, -100});
            camera = o.AddComponent<engine::Camera>();
            camera->orthographicSize = 5;
            script = o.AddComponent<Brimlow::ScrollingScript>();
            script->sprite = Ref(&background);
        });
        Run(1);
        return *script;
    }
    // The pointer at a screen point, in pixels.
    void Pointer(engine::Vec2 screen, bool pressed, bool held) {
        engine::InputState in;
        in.pointer = screen;
        in.pressed = pressed;
        in.held = held;
        // A pointer that is neither pressed nor held counts as released, so the call that ends a
        // drag passes false for both.
        in.released = !held && !pressed;
        world.SetInput(in);
        Run(1);
    }
    // Presses at `from` and drags by `dx` pixels in steps.
    void Drag(engine::Vec2 from, float dx) {
        Pointer(from, true, true);
        // Each point is worked out from the start rather than from the previous step, so rounding
        // does not build up: with dx = -100 the offsets are -10, -20 and so on to -100.
        for (int i = 1; i <= 10; ++i) Pointer({from.x + dx * static_cast<float>(i) / 10, from.y}, false, true);
        Pointer({from.x + dx, from.y}, false, false);
    }

    engine::Camera* camera = nullptr;
};

TEST_F(PanningTest, SizesTheCameraToTheBackgroundsHeight) {
    engine::SpriteRenderer& background = MakeBackground();
    Make("Camera", [&](engine::SceneObject& o) {
        o.SetTag("MainCamera");
        camera = o.AddComponent<engine::Camera>();
        o.AddComponent<Brimlow::ScrollScript>()->sprite = Ref(&background);
    });
    Run(1);
    EXPECT_NEAR(camera->orthographicSize, 10 / 2.1f, 1e-4f);
    EXPECT_NEAR(camera->orthographicSize, 4.76f, 0.005f);
}

TEST_F(PanningTest, LimitsComeFromTheBackgroundAndTheAuthoredView) {
    Brimlow::ScrollingScript& script = MakePanningCamera(MakeBackground());
    EXPECT_FLOAT_EQ(script.boundX, 20);
    // Half the view's width is about 8.89 at the authored size of 5; at the fitted size of 4.76 it
    // would be about 8.47.
    EXPECT_FLOAT_EQ(script.cameraBoundX, 5 * 1280.0f / 720.0f); // before resizing
    EXPECT_NEAR(camera->orthographicSize, 10 / 2.1f, 1e-4f);
    // With these numbers the limits are about -9.41 and 11.31, so they are not symmetric about the
    // origin.
    EXPECT_FLOAT_EQ(script.MinX(), script.cameraBoundX - 20 + 1.7f);
    EXPECT_FLOAT_EQ(script.MaxX(), 20 - script.cameraBoundX + 0.2f);
}

TEST_F(PanningTest, TheViewFollowsTheFingerWithinTheLimits) {
    Brimlow::ScrollingScript& script = MakePanningCamera(MakeBackground());
    engine::SceneObject& cam = camera->Object();
    // Dragging left by 100 pixels moves the view right by as many world units.
    Drag({640, 360}, -100);
    // The view is twice orthographicSize tall over 720 pixels, about 0.0132 units per pixel, so
    // 100 pixels move it about 1.32 units.
    float unitsPerPixel = 2 * camera->orthographicSize / 720;
    EXPECT_NEAR(cam.Position().x, 100 * unitsPerPixel, 1e-3f);
    EXPECT_EQ(cam.Position().y, 0.0f);
    EXPECT_EQ(cam.Position().z, -100.0f);

    Drag({1200, 360}, -1150); // far past the right edge
    EXPECT_FLOAT_EQ(cam.Position().x, script.MaxX());
    // The range is about 20.7 units wide and 1200 pixels cover about 15.9, so one drag from the
    // right limit stops near -4.6 and a second is needed.
    Drag({50, 400}, 1200);
    Drag({50, 300}, 1200); // far past the left edge
    EXPECT_FLOAT_EQ(cam.Position().x, script.MinX());
    EXPECT_EQ(cam.Position().y, 0.0f);
    EXPECT_EQ(cam.Position().z, -100.0f);
}

TEST_F(PanningTest, ADragStartingOnAMovableItemDoesNotPan) {
    Brimlow::ScrollingScript& script = MakePanningCamera(MakeBackground());
    Make("Flour", [&](engine::SceneObject& o) {
        o.SetTag("MoveAble");
        o.SetPosition({0, 0, 0});
        o.AddComponent<engine::BoxCollider>()->SetSize({2, 2});
    });
    Run(1);
    Drag({640, 360}, -300); // the item is under the screen centre
    EXPECT_FALSE(script.isBackground);
    EXPECT_EQ(camera->Object().Position().x, 0.0f);
    // This point is about 7.1 units to the left of the centre, clear of the 2 by 2 item but still
    // on the background.
    Drag({100, 600}, -300); // on the background again
    EXPECT_TRUE(script.isBackground);
    EXPECT_GT(camera->Object().Position().x, 0.0f);
}

TEST_F(PanningTest, ABackgroundNarrowerThanTheViewStaysAtOneOfItsLimits) {
    engine::SpriteRenderer* narrow = nullptr;
    Make("Narrow", [&](engine::SceneObject& o) {
        narrow = o.AddComponent<engine::SpriteRenderer>();
        narrow->size = {4, 10};
        o.AddComponent<engine::BoxCollider>()->SetSize({4, 10});
    });
    Brimlow::ScrollingScript& script = MakePanningCamera(*narrow);
    // Half-widths of 2 and about 8.89 give a minimum near 8.59 and a maximum near -6.69, so the
    // limits are crossed.
    ASSERT_GT(script.MinX(), script.MaxX());
    Drag({640, 360}, -50);
    float x = camera->Object().Position().x;
    // With crossed limits the clamped result depends on which bound is tested first, so either one
    // is accepted.
    EXPECT_TRUE(x == script.MinX() || x == script.MaxX()) << x;
}

} // namespace
