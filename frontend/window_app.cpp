#include "window_app.hpp"

#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>

#include "image_library.hpp"
#include "sdl_memory.hpp"
#include "ttf_library.hpp"

namespace frontend {

namespace {

engine::Vec2 WindowSize(SDL_Window* w) {
    int x = 0, y = 0;
    SDL_GetWindowSize(w, &x, &y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

engine::Vec2 OutputSize(SDL_Renderer* r) {
    int x = 0, y = 0;
    SDL_GetRendererOutputSize(r, &x, &y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

} // namespace

StoreOpener::StoreOpener(std::filesystem::path dataDir)
    : thread_([this, dir = std::move(dataDir)] {
          std::error_code ec;
          std::filesystem::create_directories(dir, ec);
          store_ = engine::SettingsStore(dir / "settings.db", &log_);
          opened_.store(true, std::memory_order_release);
          opened_.notify_one();
      }) {}

StoreOpener::~StoreOpener() {
    if (thread_.joinable()) thread_.join();
}

engine::SettingsStore StoreOpener::Take(engine::Log& log) {
    opened_.wait(false, std::memory_order_acquire);
    for (const std::string& line : log_.Warnings()) log.Warn(line);
    store_.SetLog(&log);
    return std::move(store_);
}

engine::Log StoreOpener::Quiet() {
    engine::Log log;
    log.SetEcho(false);
    return log;
}

LibraryOpener::LibraryOpener()
    : thread_([] {
          TtfLibrary::Get();
          ImageLibrary::Get();
      }) {}

LibraryOpener::~LibraryOpener() { thread_.join(); }

SdlVideo::SdlVideo() {
    PointerInput::SetHints();
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    ok_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!ok_) error_ = SDL_GetError();
}

SdlVideo::~SdlVideo() {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

engine::WorldConfig GameWindow::Config(const WindowOptions& o) {
    engine::WorldConfig c;
    c.assets = o.assets;
    if (o.seed) c.seed = *o.seed;
    return c;
}

GameWindow::GameWindow(const engine::ComponentRegistry& registry, WindowOptions options)
    : options_(std::move(options)), world_(registry, Config(options_)), platform_(world_.Log()) {}

GameWindow::~GameWindow() {
    libraries_.reset();
    // The world lets go of the sound before it goes; the renderer's textures go before the
    // renderer, the renderer before the window. The window goes before the sound, which
    // fades out and waits for the device to drain: the player sees it close at once.
    world_.SetAudioBackend(nullptr);
    touch_.reset();
    scene_.reset();
    renderer_.reset();
    window_.reset();
    audio_.reset();
}

Letterbox GameWindow::Box() const {
    return Letterbox(world_.ScreenSize(), WindowSize(window_.get()), OutputSize(renderer_.get()));
}

int GameWindow::Open() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "brimlow: the display is not started; --headless runs without one\n");
        return exit_ = kExitNoWindow;
    }
    // The store's thread first: a thread made while a library opens waits for it to start.
    if (!options_.store && !options_.dataDir.empty() && !store_)
        store_ = std::make_unique<StoreOpener>(options_.dataDir);
    if (!options_.librariesOpening && !libraries_) libraries_.emplace();
    engine::Vec2 design = world_.ScreenSize();
    window_.reset(SDL_CreateWindow("Brimlow Kitchen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(design.x), static_cast<int>(design.y),
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) {
        std::fprintf(stderr, "brimlow: cannot open a window (%s); --headless runs without one\n", SDL_GetError());
        return exit_ = kExitNoWindow;
    }
    SDL_SetWindowMinimumSize(window_.get(), 320, 180);
    // The back end opens the sound library and the device on a thread of its own once the
    // first frame is shown (see Step); without them the game runs silent, and it says why.
    audio_ =
        std::make_unique<MixerAudio>(options_.assets, [this](const std::string& line) { world_.Log().Warn(line); });
    world_.SetAudioBackend(audio_.get());
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) {
        std::fprintf(stderr, "brimlow: cannot draw in the window (%s)\n", SDL_GetError());
        return exit_ = kExitNoWindow;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    std::string why;
    std::filesystem::path font = TextPainter::FindFont(options_.assets, why);
    if (font.empty()) world_.Log().Warn(why);
    scene_ = std::make_unique<SceneRenderer>(renderer_.get(), options_.assets, font, world_.Log());
    if (!options_.rasterCache.empty()) scene_->Textures().UseRasterCache(options_.rasterCache);
    if (options_.driver) touch_ = std::make_unique<TouchMarker>(renderer_.get());

    if (StoreOpener* opening = options_.store ? options_.store : store_.get())
        world_.SetSettings(opening->Take(world_.Log()));
    world_.SetPlatform(&platform_);
    if (options_.driver) return kExitDone; // the driver loads what it plays
    try {
        world_.LoadSceneNow(options_.firstScene);
    } catch (const engine::SceneError& e) {
        std::fprintf(stderr, "brimlow: %s\n", e.what());
        return exit_ = kExitBadFile;
    }
    return kExitDone;
}

void GameWindow::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    world_.SetPaused(paused);
    world_.SetAudioPaused(paused);
    if (paused)
        input_.LetGo();
    else
        resumed_ = true;
}

void GameWindow::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: running_ = false; return;
        case SDL_APP_WILLENTERBACKGROUND: SetPaused(true); return;
        case SDL_APP_DIDENTERFOREGROUND: SetPaused(false); return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    // The pointer lets go first, so a drag does not stick across the pause.
                    SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: SetPaused(false); break;
                case SDL_WINDOWEVENT_EXPOSED:
                    if (paused_) Present();
                    break;
                default: break;
            }
            return;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11) {
                if (!e.key.repeat) {
                    bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                }
                return;
            }
            if (options_.driver && e.key.keysym.sym == SDLK_ESCAPE) {
                running_ = false; // Escape ends a demo; the game's own Escape is the script's
                return;
            }
            break;
        default: break;
    }
    if (!paused_ && !options_.driver) input_.Handle(e, Box(), WindowSize(window_.get()));
}

void GameWindow::Present() {
    scene_->Draw(world_, Box());
    if (touch_) touch_->Draw(Box());
    SDL_RenderPresent(renderer_.get());
}

bool GameWindow::Step(double seconds) {
    if (!window_ || !running_ || exit_ != kExitDone) return false;
    if (audio_) audio_->Update(shown_ > 0); // sound loads once a frame is shown; what it read starts now
    SDL_Event e;
    while (running_ && SDL_PollEvent(&e)) HandleEvent(e);
    if (!running_) return false;
    if (paused_) return true;
    if (options_.driver) {
        if (!DrivenFrame()) return running_ = false;
    } else {
        // The time away is not part of the first frame back.
        if (resumed_) seconds = std::min(seconds, 1.0 / 60.0);
        resumed_ = false;
        world_.SetInput(input_.NextFrame());
        world_.Frame(seconds);
    }
    if (world_.FatalError()) {
        std::fprintf(stderr, "brimlow: %s\n", world_.FatalError()->c_str());
        exit_ = kExitBadFile;
        return running_ = false;
    }
    if (platform_.QuitRequested()) return running_ = false;
    Present();
    // The blocks kept ready for the first frame's large pictures are no longer wanted.
    if (shown_++ == 0) {
        SpareSdlBlocks::Release();
        store_.reset();
    }
    return true;
}

bool GameWindow::DrivenFrame() {
    FrameDriver& driver = *options_.driver;
    if (!driver.BeforeFrame(world_)) {
        exit_ = driver.ExitStatus();
        if (!driver.Error().empty()) std::fprintf(stderr, "brimlow: %s\n", driver.Error().c_str());
        return false;
    }
    if (touch_) touch_->Follow(world_.Input(), driver.FrameTime());
    world_.Frame(driver.FrameTime());
    driver.AfterFrame(world_);
    return true;
}

int GameWindow::Run() {
    if (!window_ && Open() != kExitDone) return exit_;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double dt = 1.0 / 60.0; // the first frame has the usual length
    double due = 0;         // driven: seconds from `last` at which the next frame is due
    while (Step(dt)) {
        if (options_.exitAfterFirstFrame && shown_ > 0) break;
        if (paused_) {
            // Nothing moves while away: sleep until something happens.
            SDL_WaitEventTimeout(nullptr, 250);
            last = SDL_GetPerformanceCounter();
            due = 0;
            continue;
        }
        if (options_.driver) {
            // Driven frames have a fixed length: wait for the clock to catch up with them,
            // and when far behind (a slow display) go on from now rather than rush.
            due += options_.driver->FrameTime();
            double now = static_cast<double>(SDL_GetPerformanceCounter() - last) / freq;
            if (now < due)
                SDL_Delay(static_cast<Uint32>((due - now) * 1000));
            else if (now - due > 0.25)
                due = now;
            continue;
        }
        Uint64 now = SDL_GetPerformanceCounter();
        dt = static_cast<double>(now - last) / freq;
        if (!vsync_ && dt < 1.0 / 60.0) {
            // Without vsync, keep to about 60 frames a second instead of spinning.
            SDL_Delay(static_cast<Uint32>((1.0 / 60.0 - dt) * 1000));
            now = SDL_GetPerformanceCounter();
            dt = static_cast<double>(now - last) / freq;
        }
        last = now;
    }
    return exit_;
}

int RunWindow(const engine::ComponentRegistry& registry, const WindowOptions& options) {
    GameWindow window(registry, options);
    return window.Run();
}

} // namespace frontend
