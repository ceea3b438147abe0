// Plain see-through panels drawn in software into a window: a large one is copied from a
// tile of its colour, covering the very pixels a blended fill covers and blending to within
// one step of it; small, opaque and off-screen panels are still filled.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ui.hpp"
#include "frontend_support.hpp"
#include "renderer.hpp"
#include "window_app.hpp"

namespace {

using frontend::DrawCommand;

constexpr int kW = 640, kH = 360;
constexpr SDL_Color kBackground{40, 90, 200, 255};

// A world of the window's size with a camera showing kBackground and a plain panel (an
// image without a picture), its lower left corner at `at` in design pixels.
std::unique_ptr<engine::World> PanelWorld(engine::Vec2 at, engine::Vec2 size, SDL_Color c) {
    auto world = std::make_unique<engine::World>(frontend_support::Registry(),
                                                 engine::WorldConfig{frontend_support::Fixtures(), {kW, kH}, 5489u});
    world->Log().SetEcho(false);
    auto& cam = world->CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.SetPosition({0, 0, -10});
    auto* camera = cam.AddComponent<engine::Camera>();
    camera->orthographicSize = 5;
    camera->background = {kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1};
    auto& root = world->CreateObject("Canvas");
    root.AddComponent<engine::InterfaceRoot>();
    auto& o = world->CreateObject("Panel", &root);
    auto* r = o.AddComponent<engine::UiRect>();
    r->SetAnchors({0, 0}, {0, 0});
    r->SetPivot({0, 0});
    r->SetAnchoredPosition(at);
    r->SetSizeDelta(size);
    o.AddComponent<engine::Image>()->color = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    return world;
}

struct PanelTiles : ::testing::Test {
    static void SetUpTestSuite() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }

    frontend::SdlVideo video;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    void SetUp() override {
        ASSERT_TRUE(video.Ok()) << video.Error();
        window = SDL_CreateWindow("panels", 0, 0, kW, kH, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }

    std::vector<Uint32> Pixels() {
        std::vector<Uint32> out(size_t{kW} * kH);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, out.data(), kW * 4), 0)
            << SDL_GetError();
        return out;
    }
};

// The panel's commands: those after the camera's background and before the end.
std::vector<DrawCommand> PanelCommands(const frontend::DrawList& list) {
    std::vector<DrawCommand> out;
    bool background = false;
    for (const DrawCommand& c : list.Commands()) {
        if (c.kind == DrawCommand::Kind::Clip) continue;
        if (!background && c.kind == DrawCommand::Kind::Fill && c.blend == SDL_BLENDMODE_NONE) {
            background = true;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

int Channel(Uint32 pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

TEST_F(PanelTiles, ALargeSeeThroughPanelIsTiledOverTheFillsPixelsAndBlendsWithinOneStep) {
    // Odd places and sizes: the tiles must end where the fill's whole pixels end.
    const SDL_Color colour{59, 42, 36, 153};
    auto world = PanelWorld({10.6f, 20.3f}, {600.7f, 300.4f}, colour);

    // The fill as drawn off screen, where panels are always filled.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* offscreen = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(offscreen, nullptr);
    SDL_FRect fill{};
    {
        frontend::SceneRenderer plain(offscreen, frontend_support::Fixtures(), {}, world->Log());
        plain.Draw(*world);
        std::vector<DrawCommand> drawn = PanelCommands(plain.Frame());
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].kind, DrawCommand::Kind::Fill) << "off screen the panel is filled";
        fill = drawn[0].dst;
    }
    SDL_DestroyRenderer(offscreen);
    SDL_FreeSurface(surface);

    // The same fill in the window, as the reference picture.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, kBackground.r, kBackground.g, kBackground.b, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRectF(renderer, &fill);
    const std::vector<Uint32> want = Pixels();

    frontend::SceneRenderer scene(renderer, frontend_support::Fixtures(), {}, world->Log());
    scene.Draw(*world);
    std::vector<DrawCommand> drawn = PanelCommands(scene.Frame());
    ASSERT_GT(drawn.size(), 1u);
    for (const DrawCommand& c : drawn) {
        EXPECT_EQ(c.kind, DrawCommand::Kind::Copy);
        EXPECT_EQ(c.blend, SDL_BLENDMODE_BLEND);
        EXPECT_EQ(c.color.a, colour.a);
        EXPECT_EQ(c.dst.w, static_cast<float>(c.src.w)) << "copied unscaled";
        EXPECT_EQ(c.dst.h, static_cast<float>(c.src.h));
    }
    const std::vector<Uint32> got = Pixels();

    const Uint32 background = want[0];
    int covered = 0, worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i] == background, want[i] == background) << "pixel " << i % kW << ", " << i / kW;
        covered += want[i] != background;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(Channel(got[i], shift) - Channel(want[i], shift)));
    }
    EXPECT_EQ(covered, static_cast<int>(fill.w) * static_cast<int>(fill.h));
    EXPECT_LE(worst, 1);
}

TEST_F(PanelTiles, SmallOpaqueAndClearPanelsAreFilledAsBefore) {
    struct Case {
        const char* what;
        engine::Vec2 size;
        Uint8 alpha;
        size_t fills; // of the panel
    };
    const Case cases[] = {
        {"small and see-through", {200, 100}, 128, 1},
        {"large and opaque", {600, 300}, 255, 1},
        {"large and wholly clear", {600, 300}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = PanelWorld({20, 20}, c.size, {200, 10, 10, c.alpha});
        frontend::SceneRenderer scene(renderer, frontend_support::Fixtures(), {}, world->Log());
        scene.Draw(*world);
        std::vector<DrawCommand> drawn = PanelCommands(scene.Frame());
        ASSERT_EQ(drawn.size(), c.fills);
        for (const DrawCommand& d : drawn) EXPECT_EQ(d.kind, DrawCommand::Kind::Fill);
    }
}

} // namespace

namespace {

// A surface of the window's layout holding every value in every byte (the unused one too),
// each row shifted so that neighbouring channels differ.
SDL_Surface* EveryValue(Uint32 format, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const auto v = static_cast<Uint32>(x + 37 * y);
            row[x] = (v & 0xffu) | (((v * 3u + 1u) & 0xffu) << 8) | (((v * 7u + 5u) & 0xffu) << 16) |
                     (((v * 11u) & 0xffu) << 24);
        }
    }
    return s;
}

bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                        static_cast<size_t>(a->w) * 4) != 0)
            return false;
    return true;
}

TEST(PlainBlend, GivesTheBitsOfSdlsCopyOfAPlainTileOrLeavesThePixelsAlone) {
    const Uint32 format = SDL_PIXELFORMAT_RGB888; // the display-less window's layout
    const SDL_Color colours[] = {{59, 42, 36, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, {200, 10, 130, 0}};
    // Odd places and widths: the last pixels of a row go one by one.
    const SDL_Rect rect{3, 2, 251, 13};
    frontend::PlainBlend plain;
    int accepted = 0;
    for (const SDL_Color& c : colours) {
        SCOPED_TRACE(testing::Message() << "colour " << int{c.r} << "," << int{c.g} << "," << int{c.b});
        for (int alpha = 1; alpha < 255; ++alpha) {
            SDL_Surface* sdl = EveryValue(format, 260, 18);
            SDL_Surface* ours = EveryValue(format, 260, 18);
            SDL_Surface* tile = SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 32, format);
            ASSERT_TRUE(sdl && ours && tile);
            SDL_FillRect(tile, nullptr, SDL_MapRGB(tile->format, c.r, c.g, c.b));
            SDL_SetSurfaceBlendMode(tile, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceAlphaMod(tile, static_cast<Uint8>(alpha));
            SDL_Rect to = rect;
            ASSERT_EQ(SDL_BlitSurface(tile, nullptr, sdl, &to), 0) << SDL_GetError();
            SDL_Surface* before = EveryValue(format, 260, 18);
            const SDL_Color colour{c.r, c.g, c.b, static_cast<Uint8>(alpha)};
            if (plain.Blend(ours, rect, colour)) {
                ++accepted;
                EXPECT_TRUE(SamePixels(ours, sdl)) << "alpha " << alpha;
            } else {
                EXPECT_TRUE(SamePixels(ours, before)) << "alpha " << alpha << ": refused, yet drawn";
            }
            SDL_FreeSurface(before);
            SDL_FreeSurface(tile);
            SDL_FreeSurface(ours);
            SDL_FreeSurface(sdl);
        }
    }
    // SDL has a loop of its own for half alpha; every other alpha is blended here.
    EXPECT_GE(accepted, 4 * 253);
    // Surfaces it cannot speak for are refused.
    SDL_Surface* withAlpha = EveryValue(SDL_PIXELFORMAT_ARGB8888, 16, 4);
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_FALSE(plain.Blend(withAlpha, {0, 0, 16, 4}, {10, 20, 30, 100}));
    EXPECT_FALSE(plain.Blend(withAlpha, {8, 0, 16, 4}, {10, 20, 30, 100})) << "past the edge";
    SDL_FreeSurface(withAlpha);
}

TEST_F(PanelTiles, APanelBlendedIntoTheWindowShowsTheSamePixelsAsSdlsCopiesOfItsTiles) {
    // A panel cut by the edge of the window and a clipped one.
    struct Case {
        const char* what;
        engine::Vec2 at, size;
    };
    const Case cases[] = {{"inside", {10.6f, 20.3f}, {600.7f, 300.4f}}, {"past the edge", {-40, 200}, {700, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = PanelWorld(c.at, c.size, {59, 42, 36, 153});
        frontend::SceneRenderer scene(renderer, frontend_support::Fixtures(), {}, world->Log());
        scene.Draw(*world);
        const std::vector<Uint32> blended = Pixels();
        // The same list played through SDL alone, under a clip that cuts the panel too.
        scene.Frame().Submit(renderer);
        EXPECT_EQ(Pixels(), blended);
        frontend::DrawList clipped;
        const SDL_Rect clip{100, 50, 333, 177};
        clipped.Clip(&clip);
        for (const DrawCommand& d : scene.Frame().Commands())
            if (d.plain.a != 0) clipped.CopyPlainTile(d.texture, d.src, d.dst, d.plain);
        ASSERT_GT(clipped.Commands().size(), 1u);
        frontend::PlainBlend plain;
        scene.Frame().Submit(renderer);
        clipped.Submit(renderer, 0, &plain);
        const std::vector<Uint32> ours = Pixels();
        scene.Frame().Submit(renderer);
        clipped.Submit(renderer);
        EXPECT_EQ(Pixels(), ours);
    }
}

} // namespace
