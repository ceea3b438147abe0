// Pictures rasterised at the size they are drawn, in steps, and kept while drawn.
#include "texture_cache.hpp"
#include "frontend_support.hpp"

namespace {

struct Cache : ::testing::Test {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    engine::Log log;
    frontend::TextureCache cache{renderer, frontend_support::Fixtures(), log};
    Cache() { log.SetEcho(false); }
    ~Cache() override {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    static int Width(SDL_Texture* t) {
        int w = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, nullptr);
        return w;
    }
};

TEST_F(Cache, SizeStepsCoverTheSizeInSmallStepsUpToTheLargest) {
    int previous = 0;
    for (float px : {1.0f, 8.0f, 8.5f, 50.0f, 100.0f, 333.0f, 1000.0f, 4000.0f}) {
        int step = frontend::TextureCache::SizeStep(px);
        EXPECT_GE(static_cast<float>(step), px);
        EXPECT_LE(static_cast<float>(step), std::max(8.0f, px * 1.2f)) << px;
        EXPECT_GE(step, previous);
        previous = step;
    }
    EXPECT_EQ(frontend::TextureCache::SizeStep(1e6f), frontend::TextureCache::kMaxSide);
}

TEST_F(Cache, SmallChangesKeepTheRasterAndLargeOnesRasteriseAgain) {
    SDL_Texture* a = cache.Get("art/quarters.svg", {100, 100});
    ASSERT_NE(a, nullptr);
    uint64_t loads = cache.Loads();
    EXPECT_GE(Width(a), 100);
    for (float px : {98.0f, 101.0f, 99.5f}) EXPECT_EQ(cache.Get("art/quarters.svg", {px, px}), a);
    EXPECT_EQ(cache.Loads(), loads);
    SDL_Texture* big = cache.Get("art/quarters.svg", {400, 400});
    EXPECT_NE(big, a);
    EXPECT_GE(Width(big), 400);
    EXPECT_EQ(cache.Loads(), loads + 1);
    // A tall drawing of a square picture needs the width of its height.
    EXPECT_GE(Width(cache.Get("art/quarters.svg", {10, 400})), 400);
    // A PNG has one texture whatever its size on screen.
    SDL_Texture* png = cache.Get("art/magenta.png", {10, 10});
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(cache.Get("art/magenta.png", {500, 500}), png);
    EXPECT_TRUE(log.Warnings().empty());
}

TEST_F(Cache, TexturesNotDrawnForAWhileAreFreed) {
    cache.Get("art/white.svg", {64, 64});
    uint64_t loads = cache.Loads();
    for (int i = 0; i < 10; ++i) {
        cache.Get("art/white.svg", {64, 64});
        cache.EndFrame();
    }
    EXPECT_EQ(cache.Loads(), loads);
    for (int i = 0; i < 400; ++i) cache.EndFrame();
    cache.Get("art/white.svg", {64, 64});
    EXPECT_EQ(cache.Loads(), loads + 1);
}

} // namespace
