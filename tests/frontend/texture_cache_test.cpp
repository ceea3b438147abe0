// Pictures rasterised at the size they are drawn, in steps, and kept while drawn.
#include "texture_cache.hpp"

#include <SDL_image.h>

#include <string>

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

TEST_F(Cache, TheShapeOfAnSvgIsReadFromItsRootElement) {
    struct Case {
        const char* svg;
        float aspect; // 0: not told
    };
    const Case cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 20 10">)", 0.5f},
        {R"(<?xml version="1.0"?><svg viewBox="0 0 40 120" xmlns="http://www.w3.org/2000/svg">)", 3.0f},
        {R"(<svg width='64px' height='32px'>)", 0.5f},
        {"<svg\n  width=\"10\"\n  height=\"30\">", 3.0f},
        {R"(<svg width="50" viewBox="0, 0, 100, 25">)", 0.5f},          // the missing height from the viewBox
        {R"(<svg stroke-width="4" viewBox="0 0 10 10">)", 1.0f},        // not the width of a stroke
        {R"(<svg width="100%" height="100%" viewBox="0 0 10 10">)", 0}, // a share: left to the probe
        {R"(<svg width="10" height="0">)", 0},
        {R"(<svg>)", 0},
        {R"(<svg width="10" height="20")", 0}, // the tag never ends
        {"", 0},
    };
    for (const Case& c : cases) {
        std::optional<float> got = frontend::TextureCache::SvgAspect(c.svg);
        if (c.aspect == 0) {
            EXPECT_FALSE(got.has_value()) << c.svg;
        } else {
            ASSERT_TRUE(got.has_value()) << c.svg;
            EXPECT_FLOAT_EQ(*got, c.aspect) << c.svg;
            // The shape SDL_image gives the picture when rasterised 200 wide.
            std::string svg = std::string(c.svg) + R"(<rect width="5" height="5" fill="red"/></svg>)";
            SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
            SDL_Surface* raster = IMG_LoadSizedSVG_RW(rw, 200, 0);
            SDL_RWclose(rw);
            ASSERT_NE(raster, nullptr) << c.svg;
            EXPECT_NEAR(raster->h, 200 * c.aspect, 1.0) << c.svg;
            SDL_FreeSurface(raster);
        }
    }
}

TEST_F(Cache, AnSvgIsRasterisedOnceForItsFirstSize) {
    ASSERT_NE(cache.Get("art/bun.svg", {50, 50}), nullptr);
    EXPECT_EQ(cache.Loads(), 1u);
}

TEST_F(Cache, GatheredPicturesAreRasterisedTogetherOnceEach) {
    cache.Gather();
    const std::pair<const char*, float> asked[] = {{"art/quarters.svg", 60}, {"art/star.svg", 60},
                                                   {"art/quarters.svg", 62}, {"art/quarters.svg", 400},
                                                   {"art/magenta.png", 10},  {"art/missing.png", 10}};
    for (auto [art, px] : asked) EXPECT_EQ(cache.Get(art, {px, px}), nullptr) << art;
    uint64_t loads = cache.Loads();
    EXPECT_TRUE(cache.RasteriseGathered());
    // 60 and 62 pixels share a size step; the missing file is one attempt, told once.
    EXPECT_EQ(cache.Loads(), loads + 5);
    ASSERT_EQ(log.Warnings().size(), 1u);
    EXPECT_NE(log.Warnings()[0].find("missing.png"), std::string::npos);
    for (auto [art, px] : asked) {
        SDL_Texture* t = cache.Get(art, {px, px});
        if (std::string(art) == "art/missing.png") {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr) << art;
        if (std::string(art).ends_with(".svg")) {
            EXPECT_GE(static_cast<float>(Width(t)), px) << art;
        }
    }
    EXPECT_EQ(cache.Loads(), loads + 5);
    EXPECT_FALSE(cache.RasteriseGathered()); // nothing more was asked for
}

TEST_F(Cache, TextureBytesFollowWhatIsHeldAndKeepTheirPeak) {
    SDL_Texture* a = cache.Get("art/quarters.svg", {64, 64});
    SDL_Texture* b = cache.Get("art/quarters.svg", {200, 200});
    SDL_Texture* png = cache.Get("art/magenta.png", {10, 10});
    uint64_t want = 0;
    for (SDL_Texture* t : {a, b, png}) {
        ASSERT_NE(t, nullptr);
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        want += static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
    }
    EXPECT_EQ(cache.Bytes(), want);
    EXPECT_EQ(cache.Rasters().size(), 3u);
    for (int i = 0; i < 400; ++i) cache.EndFrame();
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_TRUE(cache.Rasters().empty());
    EXPECT_EQ(cache.PeakBytes(), want);
}

} // namespace
