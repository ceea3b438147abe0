#include "paths.hpp"

#include <SDL.h>

#include <unistd.h>
#include <cstdlib>
#include <system_error>

namespace app {

namespace {
bool HoldsScenes(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p / "scenes", ec);
}

std::filesystem::path ProgramDir(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
    return std::filesystem::absolute(argv0 ? argv0 : ".", ec).parent_path();
}
} // namespace

std::filesystem::path FindAssets(const std::optional<std::filesystem::path>& given, const char* argv0) {
    if (given) return *given;
    auto dir = ProgramDir(argv0);
    // Beside the program first: a build tree's assets folder holds the generated sounds.
    for (auto candidate :
         {dir / "assets", dir / "../share/brimlow/assets", std::filesystem::path(BRIMLOW_INSTALLED_ASSETS),
          std::filesystem::path(BRIMLOW_SOURCE_ASSETS)})
        if (HoldsScenes(candidate)) return candidate.lexically_normal();
    return {};
}

std::filesystem::path DefaultDataDir() {
    // An empty or relative XDG_DATA_HOME counts as unset (SDL would take an empty one as
    // the file system's root).
    const char* xdg = std::getenv("XDG_DATA_HOME");
    bool xdgUsable = xdg && *xdg && std::filesystem::path(xdg).is_absolute();
    // With the display running, SDL knows the platform's place for per-user data.
    if (SDL_WasInit(SDL_INIT_VIDEO) && (!xdg || xdgUsable)) {
        if (char* pref = SDL_GetPrefPath("", "brimlow")) {
            std::filesystem::path dir(pref);
            SDL_free(pref);
            return dir.parent_path(); // SDL's path ends in a separator
        }
    }
    if (xdgUsable) return std::filesystem::path(xdg) / "brimlow";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/brimlow";
    return std::filesystem::temp_directory_path() / "brimlow";
}

std::filesystem::path RasterCacheDir() {
    if (const char* given = std::getenv("BRIMLOW_RASTER_CACHE")) return given;
    // As for XDG_DATA_HOME, an empty or relative XDG_CACHE_HOME counts as unset.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "brimlow/rasters";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache/brimlow/rasters";
    return {};
}

} // namespace app
