// Text layout: wrapping, alignment, markup runs, and a missing font.
#include <unistd.h>

#include <fstream>
#include <set>

#include "frontend_support.hpp"
#include "text_painter.hpp"

namespace {

struct Texts : ::testing::Test {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    engine::Log log;
    std::string why;
    std::filesystem::path font = frontend::TextPainter::FindFont(frontend_support::Fixtures(), why);
    Texts() { log.SetEcho(false); }
    ~Texts() override {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

TEST_F(Texts, TheRoundFontIsFoundAndAMissingOneIsToldClearly) {
    ASSERT_FALSE(font.empty()) << why;
    EXPECT_NE(font.filename().string().find("ComicNeue"), std::string::npos);

    auto dir = std::filesystem::temp_directory_path() / ("brimlow-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "system/deep/er");
    std::string none;
    EXPECT_TRUE(frontend::TextPainter::FindFont(dir / "assets", none, {dir / "system", dir / "nowhere"}).empty());
    for (const char* says : {"ComicNeue-Bold", "fonts-comic-neue", "assets/fonts", "/system", "/nowhere"})
        EXPECT_NE(none.find(says), std::string::npos) << says << " in: " << none;
    // Anywhere below a system folder will do, and the assets' own font comes first.
    std::ofstream(dir / "system/deep/er/ComicNeue-Bold.ttf") << "x";
    std::string found;
    EXPECT_EQ(frontend::TextPainter::FindFont(dir / "assets", found, {dir / "system"}),
              dir / "system/deep/er/ComicNeue-Bold.ttf");
    std::filesystem::create_directories(dir / "assets/fonts");
    std::ofstream(dir / "assets/fonts/ComicNeue-Bold.otf") << "x";
    EXPECT_EQ(frontend::TextPainter::FindFont(dir / "assets", found, {dir / "system"}),
              dir / "assets/fonts/ComicNeue-Bold.otf");
    std::filesystem::remove_all(dir);
}

TEST_F(Texts, LinesWrapAtTheWidthAndAlign) {
    ASSERT_FALSE(font.empty()) << why;
    frontend::TextPainter painter(renderer, font, log);
    using A = engine::TextAlignment;
    for (A a : {A::Left, A::Center, A::Right}) {
        auto pieces = painter.Layout("one two three four", 120, 400, 24, a);
        ASSERT_GE(pieces.size(), 2u);
        std::set<float> rows;
        for (const auto& p : pieces) {
            rows.insert(p.y);
            EXPECT_LE(p.w, 120.5f) << p.text;
            EXPECT_GE(p.x, -0.5f) << p.text;
            EXPECT_LE(p.x + p.w, 120.5f) << p.text;
            float want = a == A::Left ? p.w / 2 : a == A::Right ? 120 - p.w / 2 : 60;
            EXPECT_NEAR(p.x + p.w / 2, want, 0.5) << p.text;
        }
        EXPECT_EQ(rows.size(), pieces.size()) << "one colour: one piece a line";
        // The block sits in the middle of the tall rectangle.
        float top = pieces.front().y, bottom = pieces.back().y + pieces.back().h;
        EXPECT_NEAR(top, 400 - bottom, 1.0);
    }
    // A line break starts a line, and a word wider than the line is broken.
    auto broken = painter.Layout("a\nbbbbbbbbbbbbbbbbbbbb", 60, 400, 24, A::Left);
    ASSERT_GE(broken.size(), 3u);
    EXPECT_EQ(broken[0].text, "a");
    for (const auto& p : broken) EXPECT_LE(p.w, 60.5f) << p.text;
}

TEST_F(Texts, MarkupColoursPartsWithoutMovingTheRest) {
    ASSERT_FALSE(font.empty()) << why;
    frontend::TextPainter painter(renderer, font, log);
    auto plain = painter.Layout("abcd", 400, 100, 30, engine::TextAlignment::Left);
    auto marked = painter.Layout("ab<color=#00000000>cd</color>", 400, 100, 30, engine::TextAlignment::Left);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].text, "ab");
    EXPECT_FALSE(marked[0].color.has_value());
    EXPECT_EQ(marked[1].text, "cd");
    ASSERT_TRUE(marked[1].color.has_value());
    EXPECT_EQ(marked[1].color->a, 0);
    // The hidden part keeps its place, so a text revealed letter by letter does not jump.
    EXPECT_NEAR(marked[1].x + marked[1].w, plain[0].w, 2.0);
    EXPECT_NEAR(marked[0].y, plain[0].y, 0.01);
    // Broken or unknown tags are shown as written.
    auto odd = painter.Layout("<color=#zz>x</color><b>y", 400, 100, 30, engine::TextAlignment::Left);
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].text, "<color=#zz>x</color><b>y");
}

TEST_F(Texts, AnUnreadableFontIsToldOnceAndDrawsNothing) {
    frontend::TextPainter painter(renderer, frontend_support::Fixtures() / "art/white.svg", log);
    for (int i = 0; i < 3; ++i) painter.Draw("12", {0, 0, 16, 16}, 12, engine::TextAlignment::Center, {0, 0, 0, 1});
    EXPECT_TRUE(painter.Layout("12", 16, 16, 12, engine::TextAlignment::Center).empty());
    ASSERT_EQ(log.Warnings().size(), 1u);
    EXPECT_NE(log.Warnings()[0].find("white.svg"), std::string::npos) << log.Warnings()[0];
}

TEST_F(Texts, ATextReplacedInItsPlaceIsFreedAndOneStillShownIsKept) {
    ASSERT_FALSE(font.empty()) << why;
    frontend::TextPainter painter(renderer, font, log);
    using A = engine::TextAlignment;
    const frontend::PixelRect score{10, 10, 200, 40}, title{10, 60, 200, 40};
    // A score counting up frame after frame beside a title that stays.
    for (int n = 0; n < 50; ++n) {
        painter.Draw("Title", title, 24, A::Center, {0, 0, 0, 1});
        painter.Draw("Score: " + std::to_string(n), score, 24, A::Left, {0, 0, 0, 1});
        painter.EndFrame();
        EXPECT_EQ(painter.Kept(), 2u) << "frame " << n;
    }
    // A text hidden for a moment is not replaced: it is kept, and so is the title.
    painter.Draw("Title", title, 24, A::Center, {0, 0, 0, 1});
    painter.EndFrame();
    EXPECT_EQ(painter.Kept(), 2u);
    // Two texts in one rectangle in the same frame are both kept.
    painter.Draw("Shadow", score, 24, A::Left, {0, 0, 0, 1});
    painter.Draw("Front", score, 24, A::Left, {0, 0, 0, 1});
    painter.EndFrame();
    EXPECT_EQ(painter.Kept(), 3u); // the title, not drawn this frame, waits out its time
}

} // namespace
