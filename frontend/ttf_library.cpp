/*
 * Opens SDL_ttf's shared library on the first call of Get and looks up each function the game uses
 * by its exported name. A failure is kept as text in error_ rather than thrown, so callers check
 * Ok before calling through a pointer.
 */
#include "ttf_library.hpp"

#include <cstdio>

#include "shared_library.hpp"

namespace frontend {

namespace {
// SDL_ttf 2's library, by the name its package gives it.
static_assert(SDL_TTF_MAJOR_VERSION == 2);
// The name and the headers must agree on the major version, since the pointer types come from the
// headers.
constexpr const char* kFile = "libSDL2_ttf-2.0.so.0";
} // namespace

const TtfLibrary& TtfLibrary::Get() {
    static const TtfLibrary library; // a second thread asking meanwhile waits for the first
    return library;
}

TtfLibrary::TtfLibrary() {
    const char* why = nullptr;
    void* lib = OpenSharedLibrary(kFile, why);
    // Returning here leaves the pointers at their null defaults, which is what makes Ok false.
    if (!lib) {
        std::snprintf(error_, sizeof error_, "cannot open %s (%s)", kFile, why ? why : "unknown reason");
        return;
    }
    Init = SharedFunction<decltype(Init)>(lib, "TTF_Init");
    Quit = SharedFunction<decltype(Quit)>(lib, "TTF_Quit");
    OpenFontRW = SharedFunction<decltype(OpenFontRW)>(lib, "TTF_OpenFontRW");
    CloseFont = SharedFunction<decltype(CloseFont)>(lib, "TTF_CloseFont");
    FontLineSkip = SharedFunction<decltype(FontLineSkip)>(lib, "TTF_FontLineSkip");
    SizeUTF8 = SharedFunction<decltype(SizeUTF8)>(lib, "TTF_SizeUTF8");
    RenderUTF8Blended = SharedFunction<decltype(RenderUTF8Blended)>(lib, "TTF_RenderUTF8_Blended");
    if (!Ok()) std::snprintf(error_, sizeof error_, "%s lacks the functions the game uses", kFile);
}

bool TtfLibrary::Ok() const {
    return Init && Quit && OpenFontRW && CloseFont && FontLineSkip && SizeUTF8 && RenderUTF8Blended;
}

} // namespace frontend
