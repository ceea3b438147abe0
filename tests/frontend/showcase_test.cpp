// The showcase scene, drawn at half its design size: every kind of thing the front end
// draws, from a scene file, without a warning.
#include "engine/particles.hpp"
#include "frontend_support.hpp"
#include "offscreen.hpp"

namespace {

using frontend_support::Near;

TEST(Showcase, TheShowcaseSceneDrawsEveryKindOfThingWithoutAWarning) {
    engine::World world{frontend_support::Registry(), engine::WorldConfig{frontend_support::Fixtures()}};
    world.Log().SetEcho(false);
    world.LoadSceneNow("Showcase");
    for (int i = 0; i < 12; ++i) world.Frame(1.0 / 60);
    frontend::OffscreenCanvas canvas(640, 360, frontend_support::Fixtures(), world.Log());
    canvas.Draw(world);
    EXPECT_TRUE(world.Log().Warnings().empty()) << world.Log().Warnings().front();
    auto at = [&](int x, int y) { return frontend_support::Of(canvas.Pixel(x, y)); };

    // The bar (design 430..850 by 34..66) is green on its left half, brown on its right.
    EXPECT_TRUE(Near(at(240, 340), {124, 214, 124}));
    EXPECT_TRUE(Near(at(400, 340), {90, 50, 16}));
    // The locked button is paler than the live one at the same place on its picture.
    frontend_support::Rgb live = at(590, 336), locked = at(520, 336);
    EXPECT_TRUE(Near(live, {108, 197, 108}, 10));
    EXPECT_GT(locked.r, live.r);
    EXPECT_LT(locked.g, live.g);
    // The coins' number is in its markup's yellow.
    int yellow = 0;
    for (int y = 10; y < 45; ++y)
        for (int x = 10; x < 50; ++x)
            if (SDL_Color c = canvas.Pixel(x, y); c.r > 200 && c.g > 140 && c.g < 200 && c.b < 60) ++yellow;
    EXPECT_GT(yellow, 40);
    // Sparkles are flying around the star.
    auto* sparkles = world.Find("Sparkles");
    ASSERT_NE(sparkles, nullptr);
    EXPECT_FALSE(sparkles->GetComponent<engine::ParticleSystem>()->Particles().empty());

    // The bobbing bun moves: a later frame draws it elsewhere.
    engine::Vec3 before = world.Find("Bobbing")->Position();
    for (int i = 0; i < 20; ++i) world.Frame(1.0 / 60);
    EXPECT_GT(engine::Distance(before, world.Find("Bobbing")->Position()), 0.2f);
}

} // namespace
