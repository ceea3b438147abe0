// The frame's drawing as a list: in sorting order, the same from frame to frame with its
// storage kept, a sprite drawn much larger gets a sharper raster, and playing a recorded
// list again gives the same picture.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "stage.hpp"

namespace {

using Kind = frontend::DrawCommand::Kind;

// Fixture for looking at the commands behind a drawn frame. It hides the name of
// frontend::DrawList, hence the full name throughout. Frame draws the world and returns a
// reference to the scene's one list, which the next draw fills again: whatever is to be compared
// across frames must be copied out first.
struct DrawList : frontend_support::Stage {
    const frontend::DrawList& Frame() {
        canvas->Draw(world);
        return canvas->Scene().Frame();
    }
    // The textures copied, in drawing order.
    std::vector<SDL_Texture*> Copies() {
        // Draws a fresh frame on each call, so a change made to a sprite just before shows up
        // here. Fills and clips are left out, which leaves the pictures alone.
        std::vector<SDL_Texture*> out;
        for (const auto& c : Frame().Commands())
            if (c.kind == Kind::Copy || c.kind == Kind::CopyEx || c.kind == Kind::Geometry) out.push_back(c.texture);
        return out;
    }
    // Asks the texture cache for a picture at a given size. Tests compare the pointer with the
    // ones drawn, which works because the cache hands out the same texture for the same picture
    // and size step.
    SDL_Texture* TextureOf(const std::string& art, float pixels) {
        return canvas->Scene().Textures().Get(art, {pixels, pixels});
    }
    static int Width(SDL_Texture* t) {
        int w = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, nullptr);
        return w;
    }
    // How many of every third pixel in each direction differ from the canvas as drawn once
    // `list`, every command of it, is played again onto a cleared output.
    size_t PixelsDifferingWhenReplayed(const frontend::DrawList& list) {
        std::vector<SDL_Color> drawn;
        for (int y = 0; y < kH; y += 3)
            for (int x = 0; x < kW; x += 3) drawn.push_back(canvas->Pixel(x, y));
        SDL_Renderer* r = canvas->Renderer();
        // Cleared to opaque black, so a spot the list fails to paint shows up as a difference
        // wherever the picture isn't black.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        list.Submit(r);
        SDL_RenderPresent(r);
        size_t i = 0, differ = 0;
        for (int y = 0; y < kH; y += 3)
            for (int x = 0; x < kW; x += 3, ++i) {
                SDL_Color p = canvas->Pixel(x, y);
                // The comparison adds 0 or 1 per pixel; alpha is not compared. `i` runs along with
                // the same two loops that filled `drawn`, so their order and step must stay alike.
                differ += p.r != drawn[i].r || p.g != drawn[i].g || p.b != drawn[i].b;
            }
        return differ;
    }
};

TEST_F(DrawList, SpritesAreListedInSortingOrderWhateverTheOrderTheyWereMadeIn) {
    // Made in one order; drawn by layer, then order, then farther first, then creation.
    auto& a = Sprite("A", "art/star.svg", {0, 0, 0});
    a.sortingOrder = 2;
    auto& b = Sprite("B", "art/bun.svg", {1, 0, 0});
    b.sortingLayer = 1;
    auto& c = Sprite("C", "art/quarters.svg", {2, 0, 5}); // farther, so under D
    c.sortingOrder = 2;
    auto& d = Sprite("D", "art/button.svg", {-1, 0, 0});
    d.sortingOrder = 2;
    auto& e = Sprite("E", "art/white.svg", {-2, 0, 0});
    e.sortingOrder = -1;
    std::vector<SDL_Texture*> drawn = Copies();
    // The canvas is 180 pixels high and shows 10 world units, so a unit is 18 pixels and a sprite
    // of 2 units is 36.
    const float px = 36; // two world units
    // E has the lowest order. C, A and D share order 2: C is farther away and goes first, then A
    // and D as they were created. B comes last because its layer outranks any order.
    std::vector<SDL_Texture*> want = {TextureOf("art/white.svg", px), TextureOf("art/quarters.svg", px),
                                      TextureOf("art/star.svg", px), TextureOf("art/button.svg", px),
                                      TextureOf("art/bun.svg", px)};
    EXPECT_EQ(drawn, want);
    // Changing an order between frames moves the sprite in the list.
    e.sortingOrder = 3;
    // E now has order 3, above the three with order 2 but still below the layer of B. Rotating all
    // but the last entry moves white.svg from the front to just before bun.svg.
    std::rotate(want.begin(), want.begin() + 1, want.end() - 1);
    EXPECT_EQ(Copies(), want);
}

TEST_F(DrawList, OnlyOpaquePicturesCopiedUprightAtFullAlphaAreCopiedWithoutBlending) {
    struct Case {
        const char* what;
        const char* art;
        float alpha;
        float angle;
        SDL_BlendMode blend;
    };
    const Case cases[] = {
        {"opaque, upright, full alpha", "art/quarters.svg", 1, 0, SDL_BLENDMODE_NONE},
        {"opaque PNG", "art/magenta.png", 1, 0, SDL_BLENDMODE_NONE},
        {"opaque but tinted see-through", "art/quarters.svg", 0.5f, 0, SDL_BLENDMODE_BLEND},
        {"opaque but turned (its corners show the background)", "art/quarters.svg", 1, 30, SDL_BLENDMODE_BLEND},
        {"with see-through parts", "art/star.svg", 1, 0, SDL_BLENDMODE_BLEND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& s = Sprite("S", c.art, {0, 0, 0});
        s.color = {1, 1, 1, c.alpha};
        s.Object().SetEulerAngles({0, 0, c.angle});
        int copies = 0;
        for (const auto& cmd : Frame().Commands()) {
            if (cmd.kind != Kind::Copy && cmd.kind != Kind::CopyEx) continue;
            ++copies;
            // A CopyEx counts as blended here without its blend field being read, so the turned
            // case passes as long as it isn't turned into a plain unblended Copy.
            EXPECT_EQ(cmd.kind == Kind::Copy ? cmd.blend : SDL_BLENDMODE_BLEND, c.blend);
        }
        EXPECT_EQ(copies, 1);
        // The sprite must be gone before the next case; one left over would make the count of
        // copies 2.
        world.Destroy(s.Object());
        world.Frame(1.0 / 60);
    }
    // Copied without blending, an opaque picture shows the same pixels.
    Sprite("Quarters", "art/quarters.svg", {0, 0, 0});
    // The sprite is 36 pixels wide around the centre at 160, 90, so 9 pixels off the centre each
    // way is the middle of a quarter, well away from the seams.
    EXPECT_TRUE(frontend_support::Near(At(160 - 9, 90 - 9), {255, 0, 0}));
    EXPECT_TRUE(frontend_support::Near(At(160 + 9, 90 + 9), {255, 255, 0}));
}

TEST_F(DrawList, ASteadySceneListsTheSameDrawsEachFrameWithoutGrowing) {
    // The twelve sprites share one picture and depth, with four to each sorting order. Ties are
    // therefore common, and it is dst.x that would reveal two of them changing places.
    for (int i = 0; i < 12; ++i)
        Sprite("S" + std::to_string(i), "art/white.svg", {-5.0f + static_cast<float>(i), 0, 0}).sortingOrder = i % 3;
    const frontend::DrawList& first = Frame();
    // A copy, since the following frames refill the list that `first` refers to.
    std::vector<frontend::DrawCommand> before(first.Commands().begin(), first.Commands().end());
    size_t capacity = first.Capacity();
    for (int f = 0; f < 5; ++f) {
        const frontend::DrawList& again = Frame();
        ASSERT_EQ(again.Commands().size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(again.Commands()[i].kind, before[i].kind) << i;
            EXPECT_EQ(again.Commands()[i].texture, before[i].texture) << i;
            EXPECT_FLOAT_EQ(again.Commands()[i].dst.x, before[i].dst.x) << i;
        }
        // The same number of commands must fit in the storage already there; a growing capacity
        // would mean an allocation in a steady scene.
        EXPECT_EQ(again.Capacity(), capacity);
    }
}

TEST_F(DrawList, ASpriteDrawnAcrossASizeStepGetsANewSharperRaster) {
    auto& s = Sprite("Grows", "art/quarters.svg", {0, 0, 0}, {1, 1});
    std::vector<SDL_Texture*> small = Copies();
    ASSERT_EQ(small.size(), 1u);
    // The count of rasters loaded so far. It tells a reused texture from one made anew, even if
    // the new one happened to get the same address.
    uint64_t loads = canvas->Scene().Textures().Loads();
    EXPECT_GE(Width(small[0]), 18);
    // 1.05 units are 18.9 pixels against 18 before.
    s.size = {1.05f, 1.05f}; // a little larger: the same step, the same raster
    EXPECT_EQ(Copies(), small);
    EXPECT_EQ(canvas->Scene().Textures().Loads(), loads);
    s.size = {8, 8}; // 144 pixels: far past the step
    std::vector<SDL_Texture*> big = Copies();
    ASSERT_EQ(big.size(), 1u);
    EXPECT_NE(big[0], small[0]);
    EXPECT_GE(Width(big[0]), 144);
    // Exactly one more load: growing from 18 to 144 pixels goes straight to the new size, with no
    // raster for the steps between.
    EXPECT_EQ(canvas->Scene().Textures().Loads(), loads + 1);
    // Scaled by its object instead of its size: the same.
    s.size = {1, 1};
    // Size 1 times scale 8 is again 144 pixels, so the cache must find the raster made for size 8.
    // The drawn size decides, not which field it came from.
    s.Object().SetLocalScale({8, 8, 1});
    EXPECT_EQ(Copies(), big);
}

TEST_F(DrawList, AStillSpriteIsCopiedUnscaledFromATextureOfItsDrawnSize) {
    // Stretched out of the picture's shape, turned, or plain: copied at the texture's own size.
    Sprite("Wide", "art/quarters.svg", {-3, 0, 0}, {1.5f, 1});
    Sprite("Turned", "art/star.svg", {3, 0, 0}, {2, 2}).Object().SetEulerAngles({0, 0, 30});
    // The list of this frame is dropped; the sizes are checked on a second one, with nothing
    // changed in between.
    Frame();
    const frontend::DrawList& list = Frame();
    int copies = 0;
    for (const auto& c : list.Commands()) {
        if (c.kind != Kind::Copy && c.kind != Kind::CopyEx) continue;
        ++copies;
        int w = 0, h = 0;
        SDL_QueryTexture(c.texture, nullptr, nullptr, &w, &h);
        EXPECT_EQ(c.dst.w, static_cast<float>(w));
        EXPECT_EQ(c.dst.h, static_cast<float>(h));
        // Either no source part is given or it is the whole texture; a smaller part would mean
        // stretching even though dst matches the texture.
        EXPECT_TRUE(!c.hasSrc || (c.src.w == w && c.src.h == h));
    }
    EXPECT_EQ(copies, 2);
}

// Changes a sprite's drawn size through its own fields, its parent and the camera. After each
// change the raster must end up made for the new size and be copied one to one.
TEST_F(DrawList, AStillSpriteResizedInAnyWayIsCopiedUnscaledAtItsNewSizeOnceSettled) {
    auto& s = Sprite("Pot", "art/quarters.svg", {0, 0, 0}, {2, 2}); // 36 pixels
    auto& parent = world.CreateObject("Shelf");
    struct Case {
        const char* how;
        std::function<void()> change;
        float pixels; // its side on the screen afterwards
    };
    // The changes add up from case to case, so their order matters. At 18 pixels a unit: 3 units
    // are 54, own scale 2 makes 108, the parent's 0.5 gives 54 again, and a camera showing twice
    // the height leaves 27. Leaving the parent doubles that to 54, with the camera still wide.
    const Case cases[] = {
        {"size field",
         [&] {
             s.size = {3, 3};
         },
         54},
        {"own scale",
         [&] {
             s.Object().SetLocalScale({2, 2, 1});
         },
         108},
        {"a scaled parent",
         [&] {
             parent.SetLocalScale({0.5f, 0.5f, 1});
             s.Object().SetParent(&parent, false);
         },
         54},
        {"the camera", [&] { camera->orthographicSize = 10; }, 27},
        {"back out of the parent", [&] { s.Object().SetParent(nullptr, false); }, 54},
    };
    Frame();
    for (const Case& c : cases) {
        c.change();
        // Draws kSettleFrames + 2 frames, enough for the size to count as settled, before the
        // frame that is checked.
        for (uint64_t f = 0; f <= frontend::TextureCache::kSettleFrames + 1; ++f) Frame();
        const frontend::DrawList& list = Frame();
        ASSERT_EQ(list.Commands().size(), 4u) << c.how; // clip, background, the sprite, clip
        // The position in the list relies on the fixed four commands asserted just above; a second
        // sprite or another clip would shift it.
        const frontend::DrawCommand& copy = list.Commands()[2];
        ASSERT_EQ(copy.kind, Kind::Copy) << c.how;
        int w = 0, h = 0;
        SDL_QueryTexture(copy.texture, nullptr, nullptr, &w, &h);
        // A raster has whole pixels, so its width may miss the wanted size by less than one. The
        // copy itself must match the raster exactly, as checked below.
        EXPECT_LT(std::fabs(static_cast<float>(w) - c.pixels), 1.0f) << c.how;
        EXPECT_EQ(w, h) << c.how;
        EXPECT_EQ(copy.dst.w, static_cast<float>(w)) << c.how;
        EXPECT_EQ(copy.dst.h, static_cast<float>(h)) << c.how;
    }
}

TEST_F(DrawList, AWrappedPictureIsCopiedUnscaledInPiecesThatMeetEdgeToEdge) {
    // quarters.svg: red top left, blue top right. Shifted a quarter along: the sprite's
    // left three quarters show the picture from a quarter in, the rest its first quarter.
    auto& s = Sprite("Road", "art/quarters.svg", {0, 0, 0}, {4, 4}); // 72 pixels, left edge at 124
    // With 72 pixels from 124 to 196, the first 54 show the picture from 0.25 to 1 and the last 18
    // show it from 0 to 0.25, so the wrap lies at x = 178.
    s.textureOffset = {0.25f, 0};
    Frame();
    float covered = 0;
    for (const auto& c : Frame().Commands()) {
        if (c.kind != Kind::Copy) continue;
        EXPECT_EQ(c.dst.w, static_cast<float>(c.src.w));
        EXPECT_EQ(c.dst.h, static_cast<float>(c.src.h));
        // The pieces lie side by side, so widths adding up to exactly 72 mean that neither a gap
        // nor an overlap was made by rounding.
        covered += c.dst.w;
    }
    EXPECT_EQ(covered, 72.0f);
    // 131 is 7 pixels in: 7/72 + 0.25 is about 0.35, the red left half. 153 gives about 0.65,
    // blue. 185 gives about 1.10, which wraps to 0.10 and is red again.
    for (auto [x, want] :
         {std::pair{131, frontend_support::Rgb{255, 0, 0}}, std::pair{153, frontend_support::Rgb{0, 0, 255}},
          std::pair{185, frontend_support::Rgb{255, 0, 0}}})
        EXPECT_TRUE(frontend_support::Near(At(x, 72), want)) << x;
}

TEST_F(DrawList, AMirroredSpritePartlyOffTheScreenShowsItsOwnPartMirrored) {
    // quarters.svg centred on the left edge: only its right half is on the screen, and only
    // that part is handed over to be mirrored (an unmirrored one is copied plainly).
    const frontend_support::Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, yellow{255, 255, 0};
    struct Case {
        bool flipX, flipY;
        frontend_support::Rgb top, bottom;
    };
    // -160/18 units puts the centre at screen x = 0, so the 72 pixel sprite reaches from -36 to 36
    // and its right half is visible.
    auto& s = Sprite("Edge", "art/quarters.svg", {-160.0f / 18, 0, 0}, {4, 4});
    // Unflipped, the visible half is the picture's right one, blue over yellow. flipX brings the
    // left half there, red over green; flipY swaps top and bottom.
    for (const Case& c : {Case{false, false, blue, yellow}, Case{true, false, red, green},
                          Case{false, true, yellow, blue}, Case{true, true, green, red}}) {
        s.flipX = c.flipX;
        s.flipY = c.flipY;
        // 18 is the middle of the 36 visible columns; 72 and 108 are the middles of the upper and
        // lower halves. The colours would come out wrong if the part were cut from the same side
        // as for an unmirrored sprite.
        EXPECT_TRUE(frontend_support::Near(At(18, 72), c.top)) << c.flipX << c.flipY;
        EXPECT_TRUE(frontend_support::Near(At(18, 108), c.bottom)) << c.flipX << c.flipY;
        int mirrored = 0;
        // Reads the list of the frame At has just drawn, without drawing another.
        for (const auto& cmd : canvas->Scene().Frame().Commands()) {
            if (cmd.kind == Kind::CopyEx) {
                ++mirrored;
                // Half of 72 is 36, with one pixel of slack for rounding at the cut. A whole
                // picture handed over would be 72 wide.
                EXPECT_LE(cmd.src.w, 37) << c.flipX << c.flipY;
                EXPECT_EQ(cmd.dst.w, static_cast<float>(cmd.src.w));
            }
        }
        EXPECT_EQ(mirrored, c.flipX || c.flipY ? 1 : 0);
    }
}

// The three sprites take different ways into the list: turned, see-through and mirrored. A command
// that failed to record its angle, tint or flip would change the replayed picture.
TEST_F(DrawList, PlayingTheRecordedListAgainGivesTheSamePicture) {
    Sprite("Quarters", "art/quarters.svg", {-2, 0, 0}, {3, 3}).Object().SetEulerAngles({0, 0, 30});
    auto& see = Sprite("SeeThrough", "art/white.svg", {0, 0, 0});
    see.color = {1, 0.5f, 0, 0.5f};
    Sprite("Star", "art/star.svg", {3, 1, 0}).flipX = true;
    EXPECT_EQ(PixelsDifferingWhenReplayed(Frame()), 0u);
}

// LastCover works on the recorded commands alone, so the lists are built by hand with null
// textures and no renderer.
TEST(DrawListCover, TheLastUnblendedDrawOverTheWholeOutputHidesWhatCameBefore) {
    constexpr int W = 320, H = 180;
    const SDL_FRect all{0, 0, W, H};
    const SDL_Rect part{0, 0, W / 2, H};
    const SDL_Rect output{0, 0, W, H};
    using Build = std::function<void(frontend::DrawList&)>;
    const SDL_Color white{255, 255, 255, 255};
    struct Case {
        const char* what;
        Build build;
        // Index of the covering command, with clips counted as commands too: in the first case the
        // clip is 0, the fill 1 and the opaque copy 2. kNoCover where nothing covers the output.
        size_t cover;
    };
    const Case cases[] = {
        {"a fill, then an opaque copy over it all",
         [&](frontend::DrawList& l) {
             l.Clip(&output);
             l.Fill(all, white, SDL_BLENDMODE_NONE);
             l.Copy(nullptr, nullptr, all, white, SDL_BLENDMODE_NONE);
             l.Copy(nullptr, nullptr, {10, 10, 20, 20}, white);
         },
         2},
        {"a blended copy over it all hides nothing of the fill",
         [&](frontend::DrawList& l) {
             l.Fill(all, white, SDL_BLENDMODE_NONE);
             l.Copy(nullptr, nullptr, all, white, SDL_BLENDMODE_BLEND);
         },
         0},
        {"a pixel short of the right edge",
         [&](frontend::DrawList& l) {
             // 319 of 320 columns: the last one would still show what was drawn before.
             l.Copy(nullptr, nullptr, {0, 0, W - 1, H}, white, SDL_BLENDMODE_NONE);
         },
         frontend::DrawList::kNoCover},
        {"over part pixels",
         [&](frontend::DrawList& l) {
             // Reaches from -0.5 to 320.5 and so spans the output, yet isn't counted: edges must
             // lie on whole pixels. The next case reaches past the output by whole pixels and does
             // count.
             l.Copy(nullptr, nullptr, {-0.5f, 0, W + 1, H}, white, SDL_BLENDMODE_NONE);
         },
         frontend::DrawList::kNoCover},
        {"reaching past every edge",
         [&](frontend::DrawList& l) {
             l.Copy(nullptr, nullptr, {-10, -10, W + 20, H + 20}, white, SDL_BLENDMODE_NONE);
         },
         0},
        {"clipped to half the output",
         [&](frontend::DrawList& l) {
             l.Clip(&part);
             // The rectangle alone would cover everything, but the clip in force lets just the
             // left 160 columns through, so clips have to be followed while searching.
             l.Copy(nullptr, nullptr, all, white, SDL_BLENDMODE_NONE);
         },
         frontend::DrawList::kNoCover},
        {"the clip lifted again",
         [&](frontend::DrawList& l) {
             l.Clip(&part);
             l.Copy(nullptr, nullptr, all, white, SDL_BLENDMODE_NONE);
             l.Clip(nullptr);
             // Lifting the clip doesn't make the earlier copy a cover after the fact; the answer
             // is this fill, at index 3.
             l.Fill(all, white, SDL_BLENDMODE_NONE);
         },
         3},
        {"a turned copy", [&](frontend::DrawList& l) { l.CopyEx(nullptr, nullptr, all, white, 0, {}, SDL_FLIP_NONE); },
         frontend::DrawList::kNoCover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frontend::DrawList list;
        c.build(list);
        // The last case shows that a CopyEx is not taken as a cover, even when it fills the whole
        // output and isn't flipped.
        EXPECT_EQ(list.LastCover(W, H), c.cover);
    }
}

TEST_F(DrawList, WhatAnOpaqueBackdropHidesIsNotDrawnAndThePictureStaysTheSame) {
    Sprite("Under", "art/star.svg", {-2, 0, 0});
    // 17.8 by 10 world units is the whole 320x180 canvas.
    auto& backdrop = Sprite("Backdrop", "art/quarters.svg", {0, 0, 0}, {320.0f / 18, 10});
    backdrop.sortingOrder = 1;
    auto& over = Sprite("Over", "art/star.svg", {3, 1, 0});
    over.sortingOrder = 2;
    over.flipX = true;
    const frontend::DrawList& list = Frame();
    // Index of the last command that hides everything before it; drawing can start there. Hidden
    // commands stay in the list, which is why the star under the backdrop can still be counted
    // below.
    const size_t cover = list.LastCover(kW, kH);
    ASSERT_NE(cover, frontend::DrawList::kNoCover);
    const frontend::DrawCommand& c = list.Commands()[cover];
    EXPECT_EQ(c.kind, Kind::Copy);
    EXPECT_EQ(c.blend, SDL_BLENDMODE_NONE);
    EXPECT_EQ(c.dst.w, static_cast<float>(kW));
    EXPECT_EQ(c.dst.h, static_cast<float>(kH));
    // The star under it is hidden, the one over it is not.
    const auto copies = [&](size_t from, size_t to) {
        return std::count_if(
            list.Commands().begin() + static_cast<std::ptrdiff_t>(from),
            list.Commands().begin() + static_cast<std::ptrdiff_t>(to),
            [](const frontend::DrawCommand& d) { return d.kind == Kind::Copy || d.kind == Kind::CopyEx; });
    };
    EXPECT_EQ(copies(0, cover), 1);
    EXPECT_EQ(copies(cover + 1, list.Commands().size()), 1);
    // Everything played from a cleared output gives the same picture.
    EXPECT_EQ(PixelsDifferingWhenReplayed(list), 0u);
    // Moved off an edge, it hides only the camera's background under it, as a fill does.
    backdrop.Object().SetPosition({1, 0, 0});
    // `moved` and `list` are the same object, now holding the new frame. `copies` therefore counts
    // in it as well, while `cover` and `c` belong to the frame before and must not be used from
    // here on.
    const frontend::DrawList& moved = Frame();
    const size_t behind = moved.LastCover(kW, kH);
    ASSERT_NE(behind, frontend::DrawList::kNoCover);
    EXPECT_EQ(moved.Commands()[behind].kind, Kind::Fill);
    // The star below, the backdrop and the star above all come after the fill, so all three have
    // to be drawn.
    EXPECT_EQ(copies(behind + 1, moved.Commands().size()), 3);
}

} // namespace
