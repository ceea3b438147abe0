#pragma once
// SDL_ttf, opened at run time instead of with the program. Linked in, the dynamic loader
// maps it and what it brings (the font and text-shaping libraries and theirs) before main;
// opened here, that happens on a thread of the window's while SDL, the window and the
// scene start, and the first text waits for it only if it is not done by then. A library
// that cannot be opened is told by the text painter, which then draws no texts.
#include <SDL_ttf.h>

namespace frontend {

class TtfLibrary {
public:
    // The library, opened now unless it is already (or another thread is opening it, then
    // this waits for it). It stays open for the rest of the program.
    static const TtfLibrary& Get();

    bool Ok() const;
    // Why it cannot be used, when not Ok.
    const char* Error() const { return error_; }

    // SDL_ttf's functions of the same names; null when not Ok.
    decltype(&::TTF_Init) Init = nullptr;
    decltype(&::TTF_Quit) Quit = nullptr;
    decltype(&::TTF_OpenFontRW) OpenFontRW = nullptr;
    decltype(&::TTF_CloseFont) CloseFont = nullptr;
    decltype(&::TTF_FontLineSkip) FontLineSkip = nullptr;
    decltype(&::TTF_SizeUTF8) SizeUTF8 = nullptr;
    decltype(&::TTF_RenderUTF8_Blended) RenderUTF8Blended = nullptr;

private:
    TtfLibrary();
    char error_[256] = {}; // plain characters: nothing to undo at exit
};

} // namespace frontend
