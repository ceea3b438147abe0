// Pictures rasterised at the size they are drawn (in steps while it keeps changing), and
// kept while drawn.
#include "texture_cache.hpp"

#include <SDL_image.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "frontend_support.hpp"
#include "sdl_memory.hpp"

namespace {

using frontend::TextureCache;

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

TEST_F(Cache, WhileAPictureChangesSizeSmallChangesKeepTheRasterAndLargeOnesRasteriseAgain) {
    ASSERT_NE(cache.Get("art/quarters.svg", {100, 100}), nullptr);
    cache.EndFrame();
    // Changing size from frame to frame: rasterised at a size step that covers it.
    SDL_Texture* a = cache.Get("art/quarters.svg", {96, 96});
    ASSERT_NE(a, nullptr);
    cache.EndFrame();
    uint64_t loads = cache.Loads();
    EXPECT_GE(Width(a), 96);
    for (float px : {98.0f, 101.0f, 97.5f}) {
        EXPECT_EQ(cache.Get("art/quarters.svg", {px, px}), a) << px;
        cache.EndFrame();
    }
    EXPECT_EQ(cache.Loads(), loads);
    SDL_Texture* big = cache.Get("art/quarters.svg", {400, 400});
    cache.EndFrame();
    EXPECT_NE(big, a);
    EXPECT_GE(Width(big), 400);
    EXPECT_EQ(cache.Loads(), loads + 1);
    // A tall drawing of a square picture needs the width of its height.
    EXPECT_GE(Width(cache.Get("art/quarters.svg", {10, 420})), 420);
    // A PNG has one texture whatever its size on screen.
    SDL_Texture* png = cache.Get("art/magenta.png", {10, 10});
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(cache.Get("art/magenta.png", {500, 500}), png);
    EXPECT_TRUE(log.Warnings().empty());
}

TEST_F(Cache, AStillPictureIsRasterisedAtExactlyItsDrawnSizeStretchedToItsShape) {
    struct Case {
        engine::Vec2 drawn;
        int w, h;
    };
    for (const Case& c : {Case{{100.3f, 99.6f}, 100, 100}, Case{{37, 80.4f}, 37, 80}, Case{{200.5f, 50}, 201, 50}}) {
        TextureCache fresh{renderer, frontend_support::Fixtures(), log};
        frontend::TextureCache::Picture p = fresh.Find("art/quarters.svg", c.drawn);
        ASSERT_NE(p.texture, nullptr);
        int w = 0, h = 0;
        SDL_QueryTexture(p.texture, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_TRUE(p.exact);
        EXPECT_EQ(p.w, c.w);
        EXPECT_EQ(p.h, c.h);
        EXPECT_EQ(fresh.Bytes(), static_cast<uint64_t>(c.w) * static_cast<uint64_t>(c.h) * 4);
        EXPECT_EQ(fresh.Loads(), 1u);
        // Drawn the same, give or take a fraction of a pixel, frame after frame: the same texture.
        for (int f = 0; f < 20; ++f) {
            fresh.EndFrame();
            engine::Vec2 jitter{c.drawn.x + (f % 2 ? 0.3f : -0.3f), c.drawn.y};
            frontend::TextureCache::Picture again = fresh.Find("art/quarters.svg", jitter);
            EXPECT_EQ(again.texture, p.texture);
            EXPECT_TRUE(again.exact);
        }
        EXPECT_EQ(fresh.Loads(), 1u);
    }
}

TEST_F(Cache, AnSvgAtASizeIsStretchedToFillIt) {
    const std::string quarters =
        R"(<svg width="64" height="64"><rect x="0" y="0" width="32" height="64" fill="#ff0000"/>)"
        R"(<rect x="32" y="0" width="32" height="64" fill="#0000ff"/></svg>)";
    for (const std::string& svg :
         {quarters, std::string(R"(<svg viewBox="0 0 64 64" preserveAspectRatio="xMidYMid meet" width="64")") +
                        quarters.substr(quarters.find('>'))}) {
        std::string sized = TextureCache::SvgAtSize(svg, 40, 10);
        SDL_RWops* rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, 40, 10);
        SDL_RWclose(rw);
        ASSERT_NE(s, nullptr) << sized;
        ASSERT_EQ(s->w, 40);
        ASSERT_EQ(s->h, 10);
        auto at = [&](int x, int y) {
            SDL_Color c{};
            Uint32 v = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
            SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
            return c;
        };
        // Red on the left half, blue on the right, edge to edge.
        for (auto [x, red] : {std::pair{1, true}, std::pair{18, true}, std::pair{22, false}, std::pair{38, false}}) {
            SDL_Color c = at(x, 5);
            EXPECT_EQ(c.r, red ? 255 : 0) << x << " " << sized;
            EXPECT_EQ(c.b, red ? 0 : 255) << x << " " << sized;
            EXPECT_EQ(c.a, 255) << x;
        }
        EXPECT_EQ(at(39, 9).a, 255);
        SDL_FreeSurface(s);
    }
    // A root that does not give its size is left as it is.
    EXPECT_EQ(TextureCache::SvgAtSize("<svg><rect/></svg>", 5, 5), "<svg><rect/></svg>");
}

TEST_F(Cache, WhileAPictureChangesSizeItUsesStepsAndOnceSettledItsExactSize) {
    const char* art = "art/quarters.svg";
    ASSERT_TRUE(cache.Find(art, {50, 50}).exact);
    cache.EndFrame();
    // A scale tween: a new size every frame, 50 to 250 pixels in 100 frames.
    uint64_t before = cache.Rasterised();
    std::set<int> steps; // the size steps it passes through
    for (int f = 1; f <= 100; ++f) {
        float px = 50 + 2.0f * static_cast<float>(f);
        steps.insert(TextureCache::SizeStep(px));
        frontend::TextureCache::Picture p = cache.Find(art, {px, px});
        ASSERT_NE(p.texture, nullptr);
        EXPECT_GE(static_cast<float>(p.w), px) << f; // never drawn larger than rasterised
        cache.EndFrame();
    }
    // Only the size steps between 50 and 250 pixels, not one raster a frame.
    EXPECT_LE(cache.Rasterised() - before, steps.size());
    EXPECT_LT(steps.size(), 20u);
    // Held at its last size: rasterised at that exact size once it has settled.
    uint64_t settledAt = 0;
    for (uint64_t f = 0; f < 2 * TextureCache::kSettleFrames; ++f) {
        frontend::TextureCache::Picture p = cache.Find(art, {250, 250});
        if (p.exact && !settledAt) {
            settledAt = f + 1;
            EXPECT_EQ(p.w, 250);
            EXPECT_EQ(p.h, 250);
        }
        cache.EndFrame();
    }
    EXPECT_GT(settledAt, 1u);
    EXPECT_LE(settledAt, TextureCache::kSettleFrames + 1);
    // The step rasters it grew through go soon after, the exact one stays.
    for (int f = 0; f < 40; ++f) {
        cache.Get(art, {250, 250});
        cache.EndFrame();
    }
    EXPECT_EQ(cache.Live(), 1u);
    EXPECT_EQ(cache.Bytes(), 250u * 250u * 4u);
}

TEST_F(Cache, ParticlesAskForStepsEvenWhenStill) {
    frontend::TextureCache::Picture p = cache.Find("art/star.svg", {40, 40}, TextureCache::Fit::Steps);
    ASSERT_NE(p.texture, nullptr);
    EXPECT_EQ(p.w, TextureCache::SizeStep(40));
    EXPECT_EQ(cache.Find("art/star.svg", {41, 41}, TextureCache::Fit::Steps).texture, p.texture);
    EXPECT_EQ(cache.Loads(), 1u);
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
    const std::pair<const char*, float> asked[] = {{"art/quarters.svg", 60},    {"art/star.svg", 60},
                                                   {"art/quarters.svg", 60.4f}, {"art/quarters.svg", 400},
                                                   {"art/magenta.png", 10},     {"art/missing.png", 10}};
    for (auto [art, px] : asked) EXPECT_EQ(cache.Get(art, {px, px}), nullptr) << art;
    uint64_t loads = cache.Loads();
    EXPECT_TRUE(cache.RasteriseGathered());
    // 60 and 60.4 pixels are one size; the missing file is one attempt, told once.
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
            EXPECT_LT(std::fabs(static_cast<float>(Width(t)) - px), 1.0f) << art; // at its drawn size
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

// A large picture's texture is made before it is rasterised and filled from the raster a
// band at a time, giving back pages as it goes: its pixels are still the raster's, one for
// one, whether it was made alone or among gathered pictures on several threads.
TEST(CacheLargePictures, HoldExactlyTheRastersPixels) {
    constexpr int kW = 700, kH = 520; // each raster over a megabyte: made ahead and copied in bands
    static_assert(size_t{kW} * kH * 4 >= frontend::kPrefaultBytes);
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(canvas);
    ASSERT_NE(renderer, nullptr);
    engine::Log log;
    log.SetEcho(false);
    // The texture's pixels, copied unblended onto the canvas at their own size.
    auto drawn = [&](SDL_Texture* t, int w, int h) {
        SDL_SetRenderDrawColor(renderer, 1, 2, 3, 4);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_Rect to{0, 0, w, h};
        SDL_RenderCopy(renderer, t, nullptr, &to);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        std::vector<Uint32> out;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const char*>(canvas->pixels) + static_cast<size_t>(y) * static_cast<size_t>(canvas->pitch));
            out.insert(out.end(), row, row + w);
        }
        return out;
    };
    auto raster = [&](const char* art, int w, int h) {
        std::ifstream in(frontend_support::Fixtures() / art, std::ios::binary);
        std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string sized = TextureCache::SvgAtSize(svg, w, h);
        SDL_RWops* rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        std::vector<Uint32> out;
        if (!s) return out;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const char*>(s->pixels) +
                                                              static_cast<size_t>(y) * static_cast<size_t>(s->pitch));
            out.insert(out.end(), row, row + s->w);
        }
        SDL_FreeSurface(s);
        return out;
    };
    struct Case {
        const char* art;
        int w, h;
    };
    const Case cases[] = {{"art/quarters.svg", kW, kH}, {"art/star.svg", 650, 500}, {"art/road.svg", kW, 400}};
    for (bool gathered : {false, true}) {
        SCOPED_TRACE(gathered ? "gathered" : "alone");
        TextureCache cache{renderer, frontend_support::Fixtures(), log};
        if (gathered) {
            cache.Gather();
            for (const Case& c : cases) cache.Find(c.art, {static_cast<float>(c.w), static_cast<float>(c.h)});
            ASSERT_TRUE(cache.RasteriseGathered());
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.art);
            TextureCache::Picture p = cache.Find(c.art, {static_cast<float>(c.w), static_cast<float>(c.h)});
            ASSERT_NE(p.texture, nullptr);
            ASSERT_EQ(p.w, c.w);
            ASSERT_EQ(p.h, c.h);
            const std::vector<Uint32> want = raster(c.art, c.w, c.h);
            ASSERT_EQ(want.size(), static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
            EXPECT_TRUE(drawn(p.texture, c.w, c.h) == want);
        }
        EXPECT_TRUE(log.Warnings().empty());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(canvas);
}

} // namespace
