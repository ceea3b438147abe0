#pragma once
// The game in a window: a resizable landscape window showing the design screen
// letterboxed at the window's full pixel density, with vsync. F11 switches full screen;
// closing the window or the game's quit request ends the loop. Sound goes through
// SDL_mixer. When the window loses focus or the app goes to the background, the world and
// its sound pause (no clock moves) until it comes back. A frame driver (the demo) can play
// in place of the player: then every frame has the driver's length, frames keep to real
// time, the mouse, touches and keys go unheard, Escape ends the loop, and a marker shows
// where the driver's pointer touches.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/registry.hpp"
#include "engine/settings_store.hpp"
#include "engine/world.hpp"
#include "frame_driver.hpp"
#include "mixer_audio.hpp"
#include "pointer_input.hpp"
#include "renderer.hpp"
#include "sdl_platform.hpp"
#include "touch_marker.hpp"

namespace frontend {

// SDL's display and events for the length of the program; the window needs them, and the
// per-user data folder is asked of SDL once they run.
class SdlVideo {
public:
    SdlVideo();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

private:
    bool ok_ = false;
    std::string error_;
};

// Opens the settings store in `dataDir` (making the folder) on a thread of its own, so that
// SQLite's open and check run while the window and its renderer are made. Take waits for the
// store and hands it over (once), its faults told on `log`, which it keeps from then on.
// Take does not wait for the thread to end: a thread's end can wait for a library another
// thread is opening meanwhile. The thread is joined when the opener goes.
class StoreOpener {
public:
    explicit StoreOpener(std::filesystem::path dataDir);
    ~StoreOpener();
    StoreOpener(const StoreOpener&) = delete;
    StoreOpener& operator=(const StoreOpener&) = delete;

    engine::SettingsStore Take(engine::Log& log);

private:
    static engine::Log Quiet();
    engine::Log log_ = Quiet(); // told again on the game's log, which echoes them
    engine::SettingsStore store_;
    std::atomic<bool> opened_{false};
    std::thread thread_; // last: starts once the rest is made
};

// Opens SDL_ttf and then SDL_image on a thread of its own: the first frame's texts need the
// first, pictures read back from the raster cache the second's version. Made once the
// display runs (which may open libraries of its own: one library opens at a time). The
// thread is joined when it goes.
class LibraryOpener {
public:
    LibraryOpener();
    ~LibraryOpener();
    LibraryOpener(const LibraryOpener&) = delete;
    LibraryOpener& operator=(const LibraryOpener&) = delete;

private:
    std::thread thread_;
};

struct WindowOptions {
    std::filesystem::path assets;
    std::filesystem::path dataDir; // the settings store is dataDir/settings.db; empty: in memory
    // The store of dataDir being opened already (not owned, outlives the window); null: the
    // window opens it.
    StoreOpener* store = nullptr;
    bool librariesOpening = false;     // a LibraryOpener was made (else the window makes one)
    std::filesystem::path rasterCache; // SVG rasters kept between starts; empty: rasterised each start
    std::string firstScene = "MainMenu";
    std::optional<uint32_t> seed;
    bool exitAfterFirstFrame = false; // quit once the first frame is shown (start-up timing)
    // Plays the frames in place of the player, and loads the scenes it plays (firstScene is
    // not loaded then); not owned, must outlive the window's loop.
    FrameDriver* driver = nullptr;
};

// Exit statuses of a window run.
inline constexpr int kExitDone = 0;
inline constexpr int kExitBadFile = 2;   // a bad scene or asset file
inline constexpr int kExitNoWindow = 69; // no display or no window

class GameWindow {
public:
    // Needs an SdlVideo alive.
    GameWindow(const engine::ComponentRegistry& registry, WindowOptions options);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Opens the window and loads the first scene; returns kExitDone or the failure's status
    // (the message is on standard error).
    int Open();
    // One turn of the loop: the waiting events, then, unless paused, one frame of `seconds`
    // (of the driver's frame time when driven) and its picture. False once the loop should
    // end (see ExitStatus).
    bool Step(double seconds);
    // Open, then steps with the measured frame time until the end (when driven, with the
    // driver's frame time, waiting so as not to run ahead of the clock). Returns the exit
    // status.
    int Run();

    int ExitStatus() const { return exit_; }
    bool Paused() const { return paused_; }
    uint64_t FramesShown() const { return shown_; }
    engine::World& World() { return world_; }
    MixerAudio* Audio() const { return audio_.get(); }
    const TouchMarker* Touch() const { return touch_.get(); }
    SDL_Window* Window() const { return window_.get(); }

private:
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };
    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    static engine::WorldConfig Config(const WindowOptions& o);
    void HandleEvent(const SDL_Event& e);
    void SetPaused(bool paused);
    bool DrivenFrame();
    Letterbox Box() const;
    void Present();

    WindowOptions options_;
    engine::World world_;
    SdlPlatform platform_;
    PointerInput input_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<MixerAudio> audio_;
    std::unique_ptr<TouchMarker> touch_;     // where a driver's pointer is, drawn over the picture
    std::optional<LibraryOpener> libraries_; // when none was made before the window
    std::unique_ptr<StoreOpener> store_;     // its thread is joined once the first frame is shown
    bool vsync_ = false;
    bool paused_ = false;
    bool running_ = true;
    bool resumed_ = false; // the next frame follows a pause
    int exit_ = kExitDone;
    uint64_t shown_ = 0;
};

// Opens the window and plays until it closes; an SdlVideo must be alive.
int RunWindow(const engine::ComponentRegistry& registry, const WindowOptions& options);

} // namespace frontend
