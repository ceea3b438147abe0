// SDL_image opened by the front end itself: the same library as linked, its version, and
// one library however many threads ask for it at once.
#include "image_library.hpp"

#include <SDL_image.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Several threads ask for the image library at once and must all get the one object, which then
// has to report the linked version and rasterise an SVG held in memory. The threads are joined
// before their answers are compared, so the slots are no longer being written when read.
TEST(ImageLibrary, OpensTheLibraryOnceForEveryThreadAndRasterisesThroughIt) {
    std::vector<const frontend::ImageLibrary*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &frontend::ImageLibrary::Get(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, &frontend::ImageLibrary::Get());
    const frontend::ImageLibrary& lib = frontend::ImageLibrary::Get();
    ASSERT_TRUE(lib.Ok()) << lib.Error();
    const SDL_version* linked = IMG_Linked_Version();
    EXPECT_EQ(lib.Version(), static_cast<uint32_t>(SDL_VERSIONNUM(linked->major, linked->minor, linked->patch)));
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20">)"
                            R"(<rect width="10" height="20" fill="#ff0000"/></svg>)";
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    // A height of 0 leaves it to follow from the width: the 10 by 20 picture at 30 wide comes out
    // 60 high.
    SDL_Surface* s = lib.LoadSizedSvg(rw, 30, 0);
    SDL_RWclose(rw);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(s->w, 30);
    EXPECT_EQ(s->h, 60);
    SDL_FreeSurface(s);
    EXPECT_EQ(lib.Load("/nowhere/at/all.png"), nullptr);
}

} // namespace
