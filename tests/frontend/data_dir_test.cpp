// Where the window keeps progress when no --data-dir is given.
#include <cstdlib>
#include <optional>

#include "frontend_support.hpp"
#include "paths.hpp"
#include "window_app.hpp"

namespace {

// Sets an environment variable for the length of a scope.
class EnvVar {
public:
    // A null `value` removes the variable, while an empty one sets it to nothing; the tests tell
    // the two apart. The old value is copied into a string because setenv may invalidate the
    // pointer getenv gave.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty optional means the variable was unset before, so it is removed again instead of
    // being left as an empty one.
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps in the middle of another scope.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDir, ThePerUserFolderFollowsXdgAndNeverTheFileSystemsRoot) {
    auto home = std::filesystem::temp_directory_path() / ("brimlow-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    // Kept as a named string because the cases hold a pointer into it.
    const std::string xdgDir = (home / "xdg").string();
    struct Case {
        const char* xdg; // null: unset
        std::filesystem::path want;
    };
    const Case cases[] = {
        {nullptr, home / ".local/share/brimlow"},
        {"", home / ".local/share/brimlow"},
        {"relative/dir", home / ".local/share/brimlow"},
        {xdgDir.c_str(), home / "xdg/brimlow"},
    };
    EnvVar h("HOME", home.c_str());
    // The same answers are wanted with SDL's video off and on, so the folder can't depend on
    // whether a display has been opened.
    for (bool display : {false, true}) {
        std::optional<frontend::SdlVideo> video;
        if (display) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            video.emplace();
            ASSERT_TRUE(video->Ok()) << video->Error();
        }
        for (const Case& c : cases) {
            EnvVar x("XDG_DATA_HOME", c.xdg);
            EXPECT_EQ(app::DefaultDataDir(), c.want) << (c.xdg ? c.xdg : "unset") << (display ? ", display on" : "");
        }
    }
    std::filesystem::remove_all(home);
}

// Expected order: BRIMLOW_RASTER_CACHE is taken as it stands, with nothing appended; then an
// absolute XDG_CACHE_HOME plus brimlow/rasters; then HOME. An empty XDG_CACHE_HOME counts as
// unset, but an empty BRIMLOW_RASTER_CACHE switches the cache off.
TEST(DataDir, TheRasterCacheFollowsItsVariableThenXdgAndNeverTheFileSystemsRoot) {
    const std::filesystem::path home = "/home/someone";
    struct Case {
        const char* given; // BRIMLOW_RASTER_CACHE; null: unset
        const char* xdg;   // XDG_CACHE_HOME; null: unset
        std::filesystem::path want;
    };
    const Case cases[] = {
        {nullptr, nullptr, home / ".cache/brimlow/rasters"},        {nullptr, "", home / ".cache/brimlow/rasters"},
        {nullptr, "relative/dir", home / ".cache/brimlow/rasters"}, {nullptr, "/var/xdg", "/var/xdg/brimlow/rasters"},
        {"/tmp/bench-rasters", "/var/xdg", "/tmp/bench-rasters"},   {"", "/var/xdg", ""}, // given empty: no cache
    };
    EnvVar h("HOME", home.c_str());
    for (const Case& c : cases) {
        // Both variables are put back at the end of each round, so no case sees the values of the
        // one before.
        EnvVar g("BRIMLOW_RASTER_CACHE", c.given);
        EnvVar x("XDG_CACHE_HOME", c.xdg);
        EXPECT_EQ(app::RasterCacheDir(), c.want) << (c.given ? c.given : "unset") << ", " << (c.xdg ? c.xdg : "unset");
    }
}

} // namespace
