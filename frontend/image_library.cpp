/*
 * Opens SDL_image at run time and looks up its functions once, in the constructor that the first
 * Get() runs. Loading and saving then go through the stored pointers, or fail with the
 * constructor's message as SDL's error.
 */
#include "image_library.hpp"

#include <SDL_image.h>

#include <cstdio>

#include "shared_library.hpp"

namespace frontend {

namespace {
// SDL_image 2's library, by the name its package gives it.
static_assert(SDL_IMAGE_MAJOR_VERSION == 2);
constexpr const char* kFile = "libSDL2_image-2.0.so.0";
} // namespace

const ImageLibrary& ImageLibrary::Get() {
    static const ImageLibrary library; // a second thread asking meanwhile waits for the first
    return library;
}

ImageLibrary::ImageLibrary() {
    const char* why = nullptr;
    void* lib = OpenSharedLibrary(kFile, why);
    if (!lib) {
        std::snprintf(error_, sizeof error_, "cannot open %s (%s)", kFile, why ? why : "unknown reason");
        return;
    }
    loadSizedSvg_ = SharedFunction<decltype(loadSizedSvg_)>(lib, "IMG_LoadSizedSVG_RW");
    load_ = SharedFunction<decltype(load_)>(lib, "IMG_Load");
    savePng_ = SharedFunction<decltype(savePng_)>(lib, "IMG_SavePNG");
    using VersionFn = const SDL_version* (*)();
    // Without this function version_ stays 0, which Ok() counts as a failure just like a missing
    // loader.
    if (auto linked = SharedFunction<VersionFn>(lib, "IMG_Linked_Version")) {
        const SDL_version* v = linked();
        version_ = static_cast<uint32_t>(SDL_VERSIONNUM(v->major, v->minor, v->patch));
    }
    if (!Ok()) std::snprintf(error_, sizeof error_, "%s lacks the functions the game uses", kFile);
}

// SDL_SetError returns -1, which SavePng hands on as its result; the "%s" keeps a percent sign in
// the message from being read as a format.
int ImageLibrary::Fail() const { return SDL_SetError("%s", error_); }

// When not Ok, src is neither read nor closed.
SDL_Surface* ImageLibrary::LoadSizedSvg(SDL_RWops* src, int width, int height) const {
    if (Ok()) return loadSizedSvg_(src, width, height);
    Fail();
    return nullptr;
}

SDL_Surface* ImageLibrary::Load(const char* file) const {
    if (Ok()) return load_(file);
    Fail();
    return nullptr;
}

int ImageLibrary::SavePng(SDL_Surface* surface, const char* file) const {
    return Ok() ? savePng_(surface, file) : Fail();
}

} // namespace frontend
