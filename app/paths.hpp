#pragma once
// Where the game finds its assets and keeps its data.
#include <filesystem>
#include <optional>

namespace app {

// The assets folder: the one given, else the one beside the program (a build tree's, with
// the generated sounds), else the installed one, else the source tree this program was
// built from. Empty when none holds the scenes.
std::filesystem::path FindAssets(const std::optional<std::filesystem::path>& given, const char* argv0);

// The per-user data folder: SDL's preference folder for the game once the display is
// started, else $XDG_DATA_HOME/brimlow, else ~/.local/share/brimlow.
std::filesystem::path DefaultDataDir();

// The folder of SVG rasters kept between starts: $BRIMLOW_RASTER_CACHE when set (empty: no
// cache), else $XDG_CACHE_HOME/brimlow/rasters, else ~/.cache/brimlow/rasters. Empty for
// no cache.
std::filesystem::path RasterCacheDir();

} // namespace app
