// SDL_ttf opened by the front end itself: one library however many threads ask for it at
// once, and texts rendered through it.
#include "ttf_library.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "text_painter.hpp"

namespace {

// Four threads race for the shared library object, and their pointers must match the one the main
// thread gets. The same object then goes through a full round: Init, open a font, measure, render,
// count inked pixels, and release in reverse order. Without a usable font the second half is
// skipped.
TEST(TtfLibrary, OpensTheLibraryOnceForEveryThreadAndRendersThroughIt) {
    // Sized before the threads start, so the slot each one writes to never moves.
    std::vector<const frontend::TtfLibrary*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &frontend::TtfLibrary::Get(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, &frontend::TtfLibrary::Get());
    const frontend::TtfLibrary& lib = frontend::TtfLibrary::Get();
    ASSERT_TRUE(lib.Ok()) << lib.Error();

    std::string why;
    const std::filesystem::path font = frontend::TextPainter::FindFont("/nowhere", why);
    if (font.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(lib.Init(), 0) << SDL_GetError();
    // The 1 hands the stream to SDL_ttf, which closes it; freeing it here as well would be a
    // double free.
    TTF_Font* f = lib.OpenFontRW(SDL_RWFromFile(font.c_str(), "rb"), 1, 40);
    ASSERT_NE(f, nullptr) << SDL_GetError();
    int w = 0, h = 0;
    EXPECT_EQ(lib.SizeUTF8(f, "88", &w, &h), 0);
    EXPECT_GT(w, 0);
    EXPECT_GE(lib.FontLineSkip(f), h / 2);
    SDL_Surface* s = lib.RenderUTF8Blended(f, "88", SDL_Color{255, 255, 255, 255});
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(s->w, w);
    int inked = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint8 r = 0, g = 0, b = 0, a = 0;
            // The pitch is in bytes, so dividing by 4 turns a row offset into an index of 32-bit
            // pixels.
            SDL_GetRGBA(static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b, &a);
            inked += a > 128;
        }
    EXPECT_GT(inked, 50) << "the digits are drawn";
    SDL_FreeSurface(s);
    lib.CloseFont(f);
    lib.Quit();
}

} // namespace
