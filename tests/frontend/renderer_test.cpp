// The world as drawn: sorting, tint and blending, mirroring, turning, scrolling pictures,
// letterbox bars and broken pictures. Pixels are read off a canvas in memory.
#include "stage.hpp"

namespace {

using frontend_support::Near;
using frontend_support::Rgb;

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kYellow{255, 255, 0}, kWhite{255, 255, 255};

struct Sorting : frontend_support::Stage {};

TEST_F(Sorting, LayerThenOrderThenDepthDecideWhatIsOnTop) {
    struct Side {
        int layer, order;
        float z;
    };
    struct Case {
        Side red, green;
        Rgb top;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, kGreen},                                  // higher order on top
        {{0, 5, 0}, {0, 1, 0}, kRed},    {{1, 0, 0}, {0, 9, 0}, kRed},   // the layer counts before the order
        {{0, 2, 3}, {0, 2, -3}, kGreen},                                 // same order: the nearer (smaller z) on top
        {{0, 2, -1}, {0, 2, 4}, kRed},   {{0, 2, 0}, {0, 2, 0}, kGreen}, // a full tie: the one made later
    };
    for (const Case& c : cases) {
        auto& red = Sprite("Red", "art/white.svg", {-0.5f, 0, c.red.z});
        red.color = {1, 0, 0, 1};
        red.sortingLayer = c.red.layer;
        red.sortingOrder = c.red.order;
        auto& green = Sprite("Green", "art/white.svg", {0.5f, 0, c.green.z});
        green.color = {0, 1, 0, 1};
        green.sortingLayer = c.green.layer;
        green.sortingOrder = c.green.order;
        // Red covers x -1.5..0.5 and green -0.5..1.5: the overlap is around x = 0.
        EXPECT_TRUE(Near(At(160, 90), c.top)) << "red " << c.red.layer << "/" << c.red.order << "/" << c.red.z;
        EXPECT_TRUE(Near(At(160 - 18, 90), kRed));
        EXPECT_TRUE(Near(At(160 + 18, 90), kGreen));
        world.Destroy(red.Object());
        world.Destroy(green.Object());
        world.Frame(1.0 / 60);
    }
}

struct Drawing : frontend_support::Stage {};

TEST_F(Drawing, TintAndAlphaBlendOverTheBackground) {
    auto& s = Sprite("Tinted", "art/white.svg", {0, 0, 0});
    s.color = {1, 0.5f, 0, 0.5f};
    // Half of (255, 128, 0) over the blue background.
    EXPECT_TRUE(Near(At(160, 90), {128, 64, 128}));
    EXPECT_TRUE(Near(At(160 + 36, 90), kBlue)); // outside the sprite
    s.color = {1, 1, 1, 0};
    EXPECT_TRUE(Near(At(160, 90), kBlue));
}

TEST_F(Drawing, SizeScaleAndPositionPlaceTheSprite) {
    auto& s = Sprite("Box", "art/white.svg", {2, 1, 0}, {2, 1});
    s.Object().SetLocalScale({1.5f, 2, 1});
    // 3 x 2 world units centred at (2, 1): pixels x 160+9..160+63, y 90-36..90.
    EXPECT_TRUE(Near(At(160 + 12, 90 - 18), kWhite));
    EXPECT_TRUE(Near(At(160 + 60, 90 - 30), kWhite));
    EXPECT_TRUE(Near(At(160 + 6, 90 - 18), kBlue));
    EXPECT_TRUE(Near(At(160 + 66, 90 - 18), kBlue));
    EXPECT_TRUE(Near(At(160 + 36, 90 + 3), kBlue));
    EXPECT_TRUE(Near(At(160 + 36, 90 - 39), kBlue));
}

TEST_F(Drawing, FlipsTurnsAndTextureOffsetMoveThePicture) {
    struct Case {
        const char* what;
        bool flipX, flipY;
        float turn;
        engine::Vec2 offset;
        engine::Vec3 scale;
        Rgb topLeft, topRight, bottomLeft;
    };
    const Case cases[] = {
        {"as drawn", false, false, 0, {0, 0}, {1, 1, 1}, kRed, kBlue, kGreen},
        {"flipX", true, false, 0, {0, 0}, {1, 1, 1}, kBlue, kRed, kYellow},
        {"flipY", false, true, 0, {0, 0}, {1, 1, 1}, kGreen, kYellow, kRed},
        {"negative x scale", false, false, 0, {0, 0}, {-1, 1, 1}, kBlue, kRed, kYellow},
        {"turned 90 degrees anticlockwise", false, false, 90, {0, 0}, {1, 1, 1}, kBlue, kYellow, kRed},
        {"turned 180 degrees", false, false, 180, {0, 0}, {1, 1, 1}, kYellow, kGreen, kBlue},
        {"scrolled half across", false, false, 0, {0.5f, 0}, {1, 1, 1}, kBlue, kRed, kYellow},
        {"scrolled one and a half across", false, false, 0, {1.5f, 0}, {1, 1, 1}, kBlue, kRed, kYellow},
        {"scrolled half up", false, false, 0, {0, 0.5f}, {1, 1, 1}, kGreen, kYellow, kRed},
    };
    auto& s = Sprite("Quarters", "art/quarters.svg", {0, 0, 0}, {4, 4});
    for (const Case& c : cases) {
        s.flipX = c.flipX;
        s.flipY = c.flipY;
        s.textureOffset = c.offset;
        s.Object().SetEulerAngles({0, 0, c.turn});
        s.Object().SetLocalScale(c.scale);
        // The sprite covers pixels 124..196 across and 54..126 down; sample each quarter's middle.
        EXPECT_TRUE(Near(At(142, 72), c.topLeft)) << c.what << ", top left";
        EXPECT_TRUE(Near(At(178, 72), c.topRight)) << c.what << ", top right";
        EXPECT_TRUE(Near(At(142, 108), c.bottomLeft)) << c.what << ", bottom left";
    }
    // A quarter across: the left eighth of the sprite shows the picture's second eighth
    // (red), the right eighth shows its first eighth again (red, wrapped round).
    s.flipX = s.flipY = false;
    s.Object().SetEulerAngles({0, 0, 0});
    s.Object().SetLocalScale({1, 1, 1});
    s.textureOffset = {0.25f, 0};
    EXPECT_TRUE(Near(At(128, 60), kRed));
    EXPECT_TRUE(Near(At(192, 60), kRed));
    EXPECT_TRUE(Near(At(165, 60), kBlue));
}

TEST_F(Drawing, SkewedSpriteUnderAnUnevenlyScaledParentStillCoversItsPlace) {
    auto& parent = world.CreateObject("Stretched");
    parent.SetLocalScale({2, 1, 1});
    auto& s = Sprite("Turned", "art/white.svg", {0, 0, 0}, {2, 2});
    s.Object().SetParent(&parent, false);
    s.Object().SetLocalEulerAngles({0, 0, 45});
    // A diamond twice as wide as high: its middle is drawn, its bounding box corners are not.
    EXPECT_TRUE(Near(At(160, 90), kWhite));
    EXPECT_TRUE(Near(At(160 + 40, 90), kWhite));
    EXPECT_TRUE(Near(At(160 + 40, 90 - 20), kBlue));
}

TEST_F(Drawing, PngPicturesAreDrawnToo) {
    Sprite("Png", "art/magenta.png", {0, 0, 0});
    EXPECT_TRUE(Near(At(160, 90), {255, 0, 255}));
}

TEST_F(Drawing, BrokenPicturesAreToldOnceByNameAndDrawNothing) {
    for (const char* art : {"art/damaged.svg", "art/empty.svg", "art/damaged.png", "art/missing.svg"}) {
        auto& s = Sprite("Broken", art, {0, 0, 0});
        size_t before = world.Log().Warnings().size();
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near(At(160, 90), kBlue)) << art;
        ASSERT_EQ(world.Log().Warnings().size(), before + 1) << art;
        EXPECT_NE(world.Log().Warnings().back().find(art), std::string::npos) << world.Log().Warnings().back();
        world.Destroy(s.Object());
        world.Frame(1.0 / 60);
    }
}

TEST_F(Drawing, InactiveObjectsAndDisabledSpritesAreNotDrawn) {
    auto& s = Sprite("Hidden", "art/white.svg", {0, 0, 0});
    s.SetEnabled(false);
    EXPECT_TRUE(Near(At(160, 90), kBlue));
    s.SetEnabled(true);
    s.Object().SetActive(false);
    EXPECT_TRUE(Near(At(160, 90), kBlue));
    s.Object().SetActive(true);
    EXPECT_TRUE(Near(At(160, 90), kWhite));
}

TEST_F(Drawing, SpritesOffTheScreenAreNotRasterised) {
    auto& s = Sprite("Far", "art/quarters.svg", {40, 0, 0}, {4, 4});
    At(0, 0);
    EXPECT_EQ(canvas->Scene().Textures().Loads(), 0u);
    s.Object().SetPosition({9.5f, 0, 0}); // just overlapping the right edge
    EXPECT_TRUE(Near(At(318, 72), {255, 0, 0}));
    EXPECT_GT(canvas->Scene().Textures().Loads(), 0u);
}

TEST_F(Drawing, TheCameraDecidesWhatIsSeen) {
    Sprite("Box", "art/white.svg", {3, 0, 0});
    camera->Object().SetPosition({3, 0, -10});
    camera->orthographicSize = 2.5f; // twice as close: one world unit is 36 pixels
    EXPECT_TRUE(Near(At(160 + 30, 90), kWhite));
    EXPECT_TRUE(Near(At(160 + 42, 90), kBlue));
    camera->background = {1, 1, 0, 1};
    EXPECT_TRUE(Near(At(5, 5), kYellow));
}

TEST(Letterboxing, BarsAreBlackAndTheScreenKeepsItsShape) {
    engine::World world{frontend_support::Registry(), engine::WorldConfig{frontend_support::Fixtures(), {320, 180}, 1}};
    world.Log().SetEcho(false);
    auto* cam = world.CreateObject("Main Camera").AddComponent<engine::Camera>();
    cam->background = {0, 1, 0, 1};
    struct Case {
        int w, h;
        int barX, barY; // a pixel on a bar
        int inX, inY;   // a pixel just inside the screen
    };
    const Case cases[] = {{320, 320, 160, 60, 160, 75}, {640, 180, 100, 90, 165, 90}, {320, 180, -1, -1, 0, 0}};
    for (const Case& c : cases) {
        frontend::OffscreenCanvas canvas(c.w, c.h, frontend_support::Fixtures(), world.Log());
        canvas.Draw(world);
        if (c.barX >= 0) {
            EXPECT_TRUE(Near(frontend_support::Of(canvas.Pixel(c.barX, c.barY)), {0, 0, 0})) << c.w;
        }
        EXPECT_TRUE(Near(frontend_support::Of(canvas.Pixel(c.inX, c.inY)), {0, 255, 0})) << c.w;
    }
}

} // namespace
