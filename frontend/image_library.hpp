#pragma once
// SDL_image, opened while the window starts instead of with the program. Linked in, the
// dynamic loader maps it and the image libraries it pulls in (TIFF, WebP, JPEG and theirs)
// before main, on the way to the first frame, though a start whose pictures are all in the
// raster cache rasterises none. The window has it opened on a thread of its own meanwhile;
// whatever needs it first waits until it is open. A library that cannot be opened is told
// by what it needs it for, as any other failure to read a picture.
#include <SDL.h>

#include <cstdint>

namespace frontend {

class ImageLibrary {
public:
    // The library, opened now unless it is already (or another thread is opening it, then
    // this waits for it). It stays open for the rest of the program.
    static const ImageLibrary& Get();

    bool Ok() const { return loadSizedSvg_ && load_ && savePng_ && version_; }
    // Why it cannot be used, when not Ok.
    const char* Error() const { return error_; }
    // SDL_VERSIONNUM of the library; 0 when not Ok.
    uint32_t Version() const { return Ok() ? version_ : 0; }

    // IMG_LoadSizedSVG_RW, IMG_Load and IMG_SavePNG; when not Ok they fail, with Error()
    // as SDL's error.
    SDL_Surface* LoadSizedSvg(SDL_RWops* src, int width, int height) const;
    SDL_Surface* Load(const char* file) const;
    int SavePng(SDL_Surface* surface, const char* file) const;

private:
    ImageLibrary();
    int Fail() const;

    SDL_Surface* (*loadSizedSvg_)(SDL_RWops*, int, int) = nullptr;
    SDL_Surface* (*load_)(const char*) = nullptr;
    int (*savePng_)(SDL_Surface*, const char*) = nullptr;
    uint32_t version_ = 0;
    char error_[256] = {}; // plain characters: nothing to undo at exit
};

} // namespace frontend
