// The interface and the particles as drawn: filled images, texts in their colours and
// places, button looks, scroll view clipping, root order, and particle bursts.
#include "engine/particles.hpp"
#include "engine/ui.hpp"
#include "stage.hpp"

namespace {

using frontend_support::Near;
using frontend_support::Rgb;

// Small scenes are built in a world, drawn to an offscreen canvas and judged by single pixels or
// by the number of pixels that pass a colour test. Elements are placed in design pixels counted up
// from the bottom left, while pixel rows count down from the top, so the tests turn a height y
// into row 180 - y. The background is plain blue, and whatever differs from it counts as drawn.
// Tests change fields between readings and expect the next reading to show the change.
constexpr Rgb kBlue{0, 0, 255}, kGreen{0, 255, 0}, kWhite{255, 255, 255};

struct Interface : frontend_support::Stage {
    // Made by its initialiser once the Stage base, and with it the world, exists. Elements without
    // a parent of their own go under this root.
    engine::SceneObject& root = MakeRoot("Canvas", 0);

    engine::SceneObject& MakeRoot(const std::string& name, int order) {
        auto& o = world.CreateObject(name);
        o.AddComponent<engine::InterfaceRoot>()->SetSortingOrder(order);
        return o;
    }
    // An element with its lower left corner at `at` (design pixels from the bottom left).
    engine::SceneObject& Element(const std::string& name, engine::Vec2 at, engine::Vec2 size,
                                 engine::SceneObject* parent = nullptr) {
        auto& o = world.CreateObject(name, parent ? parent : &root);
        auto* r = o.AddComponent<engine::UiRect>();
        // With both anchors and the pivot at the lower left, the position is an offset from the
        // parent's lower left corner and the size delta is the whole size. A child at x -100 in a
        // view at x 110 therefore begins at x 10.
        r->SetAnchors({0, 0}, {0, 0});
        r->SetPivot({0, 0});
        r->SetAnchoredPosition(at);
        r->SetSizeDelta(size);
        return o;
    }
    engine::Image& Panel(const std::string& name, engine::Vec2 at, engine::Vec2 size, engine::Color c,
                         engine::SceneObject* parent = nullptr) {
        auto* img = Element(name, at, size, parent).AddComponent<engine::Image>();
        img->color = c;
        return *img;
    }
    // Pixels of the canvas inside a rectangle (design pixels, origin bottom left) that pass `keep`.
    template <typename F>
    int Count(engine::Vec2 min, engine::Vec2 max, F keep) {
        // Drawn anew on each call, so the count follows the fields as they are now.
        canvas->Draw(world);
        int n = 0;
        // The rectangle is turned upside down into rows, with the far edges left out: (60, 40) to
        // (260, 140) on a canvas 180 high reads rows 40 to 139 and columns 60 to 259.
        for (int y = static_cast<int>(kH - max.y); y < static_cast<int>(kH - min.y); ++y)
            for (int x = static_cast<int>(min.x); x < static_cast<int>(max.x); ++x)
                if (keep(canvas->Pixel(x, y))) ++n;
        return n;
    }
};

// The limits let slightly blended edges pass, but red dimmed to about half, near 127, does not.
bool Reddish(SDL_Color c) { return c.r > 150 && c.g < 90 && c.b < 90; }
// Soft edges of glyphs count as ink too; only pixels close to the pure blue are left out.
bool NotBackground(SDL_Color c) { return !(c.r < 30 && c.g < 30 && c.b > 225); }

TEST_F(Interface, AFilledImageCoversItsLeftPartOnly) {
    auto& bar = Panel("Bar", {40, 40}, {200, 40}, {0, 1, 0, 1});
    bar.filled = true;
    // The last two amounts lie outside 0 to 1 and must act as a full and an empty bar.
    for (float fill : {0.5f, 0.25f, 1.0f, 1.7f, -0.2f}) {
        bar.fillAmount = fill;
        float edge = 40 + 200 * engine::Clamp01(fill); // drawn up to here
        for (int x : {42, 60, 100, 138, 142, 190, 238}) {
            // A pixel is judged by its centre. At fill 0.5 the edge is 40 + 100 = 140, so x 138
            // (centre 138.5) is green and x 142 is blue.
            bool covered = static_cast<float>(x) + 0.5f < edge;
            EXPECT_TRUE(Near(At(x, 180 - 60), covered ? kGreen : kBlue)) << "fill " << fill << " at x " << x;
        }
    }
    bar.filled = false;
    // Ignored while filled is off: a tenth would end at x 60, yet x 230 has to be green.
    bar.fillAmount = 0.1f;
    EXPECT_TRUE(Near(At(230, 180 - 60), kGreen));
}

TEST_F(Interface, TextIsDrawnInsideItsRectInItsMarkupColours) {
    auto& o = Element("Coins", {60, 40}, {200, 100});
    auto* text = o.AddComponent<engine::Text>();
    text->fontSize = 48;
    text->text = "<color=#FF0000FF>88</color>";
    int red = Count({60, 40}, {260, 140}, Reddish);
    EXPECT_GT(red, 150) << "the digits show in red";
    // This strip and the next three, below, above, left and right, cover the whole screen around
    // the text's rect, so ink spilling out on any side is caught.
    EXPECT_EQ(Count({0, 0}, {320, 40}, NotBackground), 0);
    EXPECT_EQ(Count({0, 140}, {320, 180}, NotBackground), 0);
    EXPECT_EQ(Count({0, 40}, {60, 140}, NotBackground), 0);
    EXPECT_EQ(Count({260, 40}, {320, 140}, NotBackground), 0);

    // Untagged text takes the text's own colour; a transparent tag hides its part.
    text->text = "88";
    text->color = {1, 1, 1, 1};
    int white = Count({60, 40}, {260, 140}, [](SDL_Color c) { return c.r > 200 && c.g > 200 && c.b > 200; });
    EXPECT_GT(white, 150);
    EXPECT_EQ(Count({60, 40}, {260, 140}, Reddish), 0);
    // The last two digits of the tag are the alpha, here 0, so nothing at all may be drawn.
    text->text = "<color=#FF000000>88</color>";
    EXPECT_EQ(Count({60, 40}, {260, 140}, NotBackground), 0);
    // "8" then a hidden "8": about half as much ink as two visible ones.
    text->text = "8<color=#00000000>8</color>";
    int half = Count({60, 40}, {260, 140}, NotBackground);
    // The bounds are wide, a third to two thirds of the full ink, because the visible digit's
    // exact coverage is not the point.
    EXPECT_GT(half, white / 3);
    EXPECT_LT(half, white * 2 / 3);
}

TEST_F(Interface, TextAlignmentPutsLinesLeftCentredOrRight) {
    auto& o = Element("Score", {20, 40}, {280, 100});
    auto* text = o.AddComponent<engine::Text>();
    text->text = "7";
    text->fontSize = 40;
    text->color = {1, 1, 1, 1};
    // Gives the first and last column holding ink, or -1 for both when there is none. Columns go
    // left to right, so the last hit is the rightmost. The rows 40 to 139 are those of the
    // element's rect.
    auto inkColumns = [&]() {
        canvas->Draw(world);
        int first = -1, last = -1;
        for (int x = 0; x < kW; ++x)
            for (int y = 40; y < 140; ++y)
                if (NotBackground(canvas->Pixel(x, y))) {
                    if (first < 0) first = x;
                    last = x;
                }
        return std::pair{first, last};
    };
    text->alignment = engine::TextAlignment::Left;
    auto [l0, l1] = inkColumns();
    EXPECT_GE(l0, 20);
    EXPECT_LT(l0, 40);
    text->alignment = engine::TextAlignment::Right;
    auto [r0, r1] = inkColumns();
    EXPECT_LE(r1, 300);
    EXPECT_GT(r1, 280);
    text->alignment = engine::TextAlignment::Center;
    auto [c0, c1] = inkColumns();
    // The rect runs from x 20 to 300, so its middle is 160.
    EXPECT_NEAR((c0 + c1) / 2.0, 160, 6);
    // Alignment may only move the line: its ink has to stay as wide as when aligned left.
    EXPECT_NEAR(c1 - c0, l1 - l0, 1);
}

TEST_F(Interface, ButtonsLookNormalPressedOrDisabled) {
    auto& img = Panel("Play", {110, 40}, {100, 100}, {1, 1, 1, 1});
    auto* button = img.Object().AddComponent<engine::Button>();
    world.Frame(1.0 / 60);
    EXPECT_TRUE(Near(At(160, 90), kWhite));

    engine::InputState in;
    // The middle of the button, which spans 110 to 210 by 40 to 140. As 90 is half of 180, the
    // point is the same whichever way y counts.
    in.pointer = {160, 90};
    in.pressed = in.held = true;
    world.SetInput(in);
    // The press reaches the button's state in this frame, which is why the look is asserted after
    // it.
    world.Frame(1.0 / 60);
    ASSERT_TRUE(button->IsPressedLook());
    EXPECT_TRUE(Near(At(160, 90), {199, 199, 199}));
    button->pressedSprite = {"art/magenta.png"};
    EXPECT_TRUE(Near(At(160, 90), {199, 0, 199})); // the pressed picture, tinted

    // The pointer is still held, so this also shows that disabled wins over pressed: the plain
    // white picture returns instead of the magenta one. Red and green become 199 / 2, about 99,
    // and blue 199 / 2 + 255 / 2 = 227.
    button->interactable = false;
    // Half of the light grey over the blue background.
    EXPECT_TRUE(Near(At(160, 90), {99, 99, 227}));
    // A text on a button follows the same tint.
    auto* label = img.Object().AddComponent<engine::Text>();
    label->text = "5";
    label->color = {1, 0, 0, 1};
    // Full red becomes 199 and then half of that, about 99, which is under the 150 that Reddish
    // asks for.
    EXPECT_EQ(Count({110, 40}, {210, 140}, Reddish), 0) << "disabled: the red is dimmed";
}

TEST_F(Interface, AScrollViewShowsItsContentOnlyInsideItsViewport) {
    auto& view = Element("View", {110, 40}, {100, 100});
    auto* scroll = view.AddComponent<engine::ScrollView>();
    // Placed relative to the view, the strip spans x 10 to 310, well past the viewport's 110 to
    // 210 on both sides.
    Panel("Strip", {-100, 20}, {300, 60}, {0, 1, 0, 1}, &view);
    scroll->content = view.Children()[0]->GetComponent<engine::UiRect>()->RefAs<engine::UiRect>();
    EXPECT_TRUE(Near(At(120, 180 - 90), kGreen));
    EXPECT_TRUE(Near(At(200, 180 - 90), kGreen));
    // Both this column and 220 lie within the strip, so only the clipping can leave them blue.
    EXPECT_TRUE(Near(At(100, 180 - 90), kBlue)) << "left of the viewport";
    EXPECT_TRUE(Near(At(220, 180 - 90), kBlue)) << "right of the viewport";
}

TEST_F(Interface, ImagesWhollyOutsideTheirClipAreNotRasterisedButAnyPartInsideIs) {
    struct Case {
        const char* what;
        // Lower left corner of the square before it is turned, measured from the view's corner
        // when it is in the view and from the screen's otherwise.
        engine::Vec2 at;
        float angle;
        bool inView; // in the scroll view below, whose viewport is x 110..210
        bool drawn;
    };
    // The turned square has its middle at (-50, 90) and a half diagonal of about 56.6, so its
    // corner reaches x 6.6. In the view, x -90 means 20 to 100 on the screen: visible there, but
    // left of the viewport at 110.
    const Case cases[] = {
        {"left of the screen", {-90, 50}, 0, false, false},
        {"right of the screen", {330, 50}, 0, false, false},
        {"above the screen", {40, 190}, 0, false, false},
        {"below the screen", {40, -90}, 0, false, false},
        {"over the right edge", {280, 50}, 0, false, true},
        {"left of the screen, turned so that a corner reaches it", {-90, 50}, 45, false, true},
        {"out of its scroll view's viewport", {-90, 10}, 0, true, false},
        {"in its scroll view's viewport", {10, 10}, 0, true, true},
    };
    auto& view = Element("View", {110, 40}, {100, 100});
    view.AddComponent<engine::ScrollView>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh canvas: nothing rasterised yet.
        canvas = std::make_unique<frontend::OffscreenCanvas>(kW, kH, frontend_support::Fixtures(), world.Log());
        auto& img = Panel("Square", c.at, {80, 80}, {1, 1, 1, 1}, c.inView ? &view : nullptr);
        img.sprite = {"art/white.svg"};
        auto* rect = img.Object().GetComponent<engine::UiRect>();
        // The pivot moves to the middle so that the square turns about its centre; adding half its
        // size to the position keeps the unturned square where the case puts it.
        rect->SetPivot({0.5f, 0.5f});
        rect->SetAnchoredPosition(c.at + engine::Vec2{40, 40});
        img.Object().SetEulerAngles({0, 0, c.angle});
        canvas->Draw(world);
        // The canvas is new for this case, so a single texture load already means that the square
        // was rasterised.
        EXPECT_EQ(canvas->Scene().Textures().Loads() > 0, c.drawn);
        if (c.angle != 0) {
            EXPECT_TRUE(Near(At(3, 180 - 90), kWhite)) << "the turned corner shows";
        }
        // The square has to be gone before the next case, or it could be loaded by the next canvas
        // and spoil that answer.
        world.Destroy(img.Object());
        world.Frame(1.0 / 60);
    }
}

TEST_F(Interface, TheInterfaceIsOverTheWorldAndRootsGoInTheirOrder) {
    auto& sprite = Sprite("Under", "art/white.svg", {0, 0, 0});
    // Even a high order within the world must not lift the sprite above the interface.
    sprite.sortingOrder = 1000;
    Panel("Green", {150, 80}, {20, 20}, {0, 1, 0, 1});
    EXPECT_TRUE(Near(At(160, 90), kGreen));
    // A root made later but with a lower order goes below; a higher order on top.
    auto& low = MakeRoot("Low", -1);
    Panel("Red", {150, 80}, {20, 20}, {1, 0, 0, 1}, &low);
    EXPECT_TRUE(Near(At(160, 90), kGreen));
    // The order is read anew after a change: from -1 to 5 the red panel passes the first root,
    // which stays at 0.
    low.GetComponent<engine::InterfaceRoot>()->SetSortingOrder(5);
    EXPECT_TRUE(Near(At(160, 90), {255, 0, 0}));
    low.SetActive(false);
    EXPECT_TRUE(Near(At(160, 90), kGreen));
}

TEST_F(Interface, ABurstOfParticlesShowsAsSoftDotsWhereItIsAndFades) {
    auto& o = world.CreateObject("Sparkles");
    // One world unit is 18 pixels here, so (2, 1) lies 36 pixels right of the screen's middle and
    // 18 above it.
    o.SetPosition({2, 1, 0});
    auto* ps = o.AddComponent<engine::ParticleSystem>();
    ps->burst = 1;
    // Without speed the particle stays on the pixels that are read below.
    ps->speed = 0;
    ps->startSize = ps->endSize = 2;
    ps->startColor = {1, 0, 0, 1};
    ps->endColor = {1, 0, 0, 0};
    ps->lifetime = 1;
    world.Frame(1.0 / 60);
    EXPECT_TRUE(Near(At(160 + 36, 90 - 18), kBlue)) << "nothing before Play";
    ps->Play();
    world.Frame(1.0 / 60);
    ASSERT_FALSE(ps->Particles().empty());
    Rgb middle = At(160 + 36, 90 - 18);
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.b, 60);
    // A dot two units wide: solid in the middle, soft at the rim, nothing beyond.
    Rgb rim = At(160 + 36 + 15, 90 - 18);
    EXPECT_LT(rim.r, middle.r);
    EXPECT_GT(rim.b, middle.b);
    EXPECT_TRUE(Near(At(160 + 36 + 20, 90 - 18), kBlue));
    // Half-way through their life they are half gone.
    for (int i = 0; i < 29; ++i) world.Frame(1.0 / 60);
    Rgb faded = At(160 + 36, 90 - 18);
    EXPECT_LT(faded.r, middle.r);
    EXPECT_GT(faded.b, 40);
    // Now 70 frames have gone by, more than the 60 of a lifetime, so the particle is gone.
    for (int i = 0; i < 40; ++i) world.Frame(1.0 / 60);
    EXPECT_TRUE(Near(At(160 + 36, 90 - 18), kBlue));

    // With a sprite, each particle shows the picture, square, in its colour.
    ps->sprite = {"art/quarters.svg"};
    // White at both ends leaves the picture's own colours alone and takes away the fade.
    ps->startColor = ps->endColor = {1, 1, 1, 1};
    ps->Play();
    world.Frame(1.0 / 60);
    // Nine pixels is the middle of a quarter of the 36 pixel square: red at the upper left, yellow
    // at the lower right.
    EXPECT_TRUE(Near(At(160 + 36 - 9, 90 - 18 - 9), {255, 0, 0}));
    EXPECT_TRUE(Near(At(160 + 36 + 9, 90 - 18 + 9), {255, 255, 0}));
}

} // namespace
