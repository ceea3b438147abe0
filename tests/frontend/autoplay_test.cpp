// The demo in the window, on SDL's dummy display and audio: scripts drive the frames, the
// player's hands do not, Escape ends it; and the program's --autoplay from outside: one
// pass and out, the child's saved progress left alone, a damaged script named.
#include <SDL_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "app/demo_scripts.hpp"
#include "autoplay.hpp"
#include "frontend_support.hpp"
#include "window_app.hpp"

using app::Json;

namespace {

using demo_scripts::Scripts;

// Fixture for driving a GameWindow in process, one Step at a time, with an app::Autoplay as its
// frame driver. Options hands the window a pointer to the driver, so each test declares the demo
// before the window: locals are destroyed in reverse order and the driver then outlives its user.
struct DemoWindow : ::testing::Test {
    static void SetUpTestSuite() {
        // Suite set-up runs before the first fixture object is built, and so before `video` is.
        // SDL looks at the driver hints when a subsystem starts; set later, they would not change
        // the display already chosen.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    frontend::SdlVideo video;
    frontend::WindowOptions Options(frontend::FrameDriver& driver) {
        frontend::WindowOptions o;
        o.assets = frontend_support::Fixtures();
        // The first test finds "Plain" open after its first step, so a window that loaded this
        // name instead would fail there.
        o.firstScene = "NotLoadedWhenDriven";
        o.driver = &driver;
        return o;
    }
    // SDL copies the event into its queue, so the by-value parameter may go out of scope.
    // SDL_PushEvent gives 1 when queued, 0 when filtered out and a negative number on error. A
    // failed ASSERT here leaves Push, not the calling test.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
};

TEST_F(DemoWindow, TheScriptsPlayEveryFrameAndTheMouseIsNotHeard) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    app::Autoplay::Options o;
    // With a single pass the driver runs out of frames, which is what lets the `while` loop near
    // the end of this test finish.
    o.once = true;
    app::Autoplay demo(Scripts({R"({"frame_time": 0.05, "steps": [{"frames": 3}]})",
                                R"({"steps": [{"press": [1, 1]}, {"frames": 2}, {"release": true}]})"}),
                       o);
    frontend::GameWindow w(frontend_support::Registry(), Options(demo));
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    // The click carries the window's own id, so it can't be passed over merely for belonging to
    // another window.
    down.button.windowID = SDL_GetWindowID(w.Window());
    down.button.x = 10;
    down.button.y = 10;
    Push(down);
    // Whatever length the loop asks for, a driven frame has the script's.
    ASSERT_TRUE(w.Step(1.0));
    EXPECT_NEAR(w.World().Time().unscaledDelta, 0.05, 1e-9);
    EXPECT_EQ(w.World().SceneName(), "Plain");
    EXPECT_FALSE(w.World().Input().held); // the script holds nothing yet
    // One step is done already; these three make four. The first script fills three frames, so the
    // fourth is the first frame of the second script, the one with the press.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.Step(1.0));
    EXPECT_TRUE(w.World().Input().held); // the second script's press
    ASSERT_NE(w.Touch(), nullptr);
    EXPECT_EQ(w.Touch()->Strength(), 1.0f); // and the watcher sees it
    // The second script sets no frame_time, so its frames fall back to 1/60 s; the 0.05 of the
    // first script must not carry over.
    EXPECT_NEAR(w.World().Time().unscaledDelta, 1.0 / 60, 1e-9);
    while (w.Step(1.0)) {}
    EXPECT_EQ(w.ExitStatus(), frontend::kExitDone);
    EXPECT_EQ(w.FramesShown(), 3u + 4u);
    EXPECT_EQ(demo.Passes(), 1);
    EXPECT_EQ(w.World().Journal().Section("scenes").size(), 2u);
}

TEST_F(DemoWindow, EscapeEndsTheDemoAndAFailingStepEndsItWithItsStatus) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    {
        // A wait of 100 s can't run out in the two steps taken here, so Escape is what ends this
        // demo.
        app::Autoplay demo(Scripts({R"({"steps": [{"wait": 100}]})"}), {});
        frontend::GameWindow w(frontend_support::Registry(), Options(demo));
        ASSERT_EQ(w.Open(), frontend::kExitDone);
        ASSERT_TRUE(w.Step(1.0 / 60));
        SDL_Event esc{};
        esc.type = SDL_KEYDOWN;
        esc.key.keysym.sym = SDLK_ESCAPE;
        esc.key.windowID = SDL_GetWindowID(w.Window());
        Push(esc);
        // The step that meets Escape returns false without showing a frame: the count stays at the
        // 1 from the step before, and the unfinished script adds no pass.
        EXPECT_FALSE(w.Step(1.0 / 60));
        EXPECT_EQ(w.ExitStatus(), frontend::kExitDone);
        EXPECT_EQ(w.FramesShown(), 1u);
        EXPECT_EQ(demo.Passes(), 0);
    }
    app::Autoplay demo(Scripts({R"({"steps": [{"frames": 1}, {"tap": "Nobody"}]})"}), {});
    frontend::GameWindow w(frontend_support::Registry(), Options(demo));
    // Run does the opening and the stepping itself. The first script step shows one frame; the tap
    // then finds no object, so the run ends with status 1 and no second frame.
    EXPECT_EQ(w.Run(), 1);
    EXPECT_EQ(w.FramesShown(), 1u);
}

// ---- the program

struct Outcome {
    int status;
    std::string out;
};

// Runs the program through the shell and collects what it prints. `env` is a list of NAME=value
// words put before the command; `args` is split by the shell, so paths in it must hold no spaces.
// stderr is folded into the same text, so error messages can be searched for too.
Outcome Exec(const std::string& env, const std::string& args) {
    std::string cmd = env + " " + std::string(BRIMLOW_EXE) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    int st = p ? ::pclose(p) : -1;
    // A status of -1 stands for a run without an exit code: a child ended by a signal, or a popen
    // that failed.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// Reads a file whole and unconverted, for comparing byte by byte. A file that can't be opened
// gives an empty string, which is why the caller checks that its first reading isn't empty.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An assets folder of the fixture scenes with playthroughs written by the test, a home of
// its own (XDG_DATA_HOME) and a temporary folder of its own (TMPDIR).
struct DemoProgram : ::testing::Test {
    // The process id keeps parallel test processes apart, the clock ticks keep tests within one
    // process apart. `root` has to stay declared ahead of the three paths below, since members are
    // initialised in order of declaration.
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("brimlow-demo-test-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::path assets = root / "assets";
    std::filesystem::path tmp = root / "tmp";
    std::filesystem::path xdg = root / "xdg";
    DemoProgram() {
        // `playthroughs` is a real folder while the other parts are links, so scripts written or
        // removed by a test stay out of the shared fixtures.
        std::filesystem::create_directories(assets / "playthroughs");
        std::filesystem::create_directories(tmp);
        std::filesystem::create_directories(xdg / "brimlow");
        for (const char* part : {"scenes", "art", "sounds"})
            std::filesystem::create_directory_symlink(frontend_support::Fixtures() / part, assets / part);
    }
    // remove_all deletes the symbolic links themselves and doesn't follow them, so the fixtures
    // stay.
    ~DemoProgram() override { std::filesystem::remove_all(root); }
    void Write(const std::string& name, const std::string& text) {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the program starts.
        std::ofstream(assets / "playthroughs" / name) << text;
    }
    Outcome Demo(const std::string& extra = "") {
        std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=" + root.string() +
                          " XDG_DATA_HOME=" + xdg.string() + " TMPDIR=" + tmp.string();
        return Exec(env, "--autoplay --once --assets " + assets.string() + " " + extra);
    }
    bool TmpIsEmpty() const { return std::filesystem::is_empty(tmp); }
};

TEST_F(DemoProgram, OnePassPlaysTheLevelsInNumberOrderAndLeavesSavedProgressAlone) {
    // The child's store, as the game keeps it in the per-user folder.
    {
        // The inner scope closes the store before its bytes are read for the comparison.
        engine::SettingsStore store(xdg / "brimlow" / "settings.db", nullptr);
        store.SetInt("Coins", 42);
    }
    const std::string before = Bytes(xdg / "brimlow" / "settings.db");
    ASSERT_FALSE(before.empty());
    Write("Level1.json", R"({"scene": "Plain", "store": {"Coins": 999}, "steps": [{"wait": 0.1}]})");
    Write("Level2.json", R"({"scene": "Plain", "steps": [{"tap": "Square"}]})");
    // Ten levels are needed to tell number order from text order, in which Level10 would come
    // before Level2.
    for (int n = 3; n <= 10; ++n)
        Write("Level" + std::to_string(n) + ".json", R"({"scene": "Plain", "steps": [{"frames": 2}]})");
    Outcome o = Demo();
    ASSERT_EQ(o.status, 0) << o.out;
    size_t at = 0;
    for (int n = 1; n <= 10; ++n) {
        // Each search starts at the previous hit, so a level announced too early isn't found and
        // the order is tested along with the presence.
        at = o.out.find(
            "autoplay: " + (assets / "playthroughs" / ("Level" + std::to_string(n) + ".json")).string() + "\n", at);
        ASSERT_NE(at, std::string::npos) << "Level" << n << " not next in:\n" << o.out;
    }
    // The bytes are compared before the store is opened again, so that opening it can't affect the
    // comparison.
    EXPECT_EQ(Bytes(xdg / "brimlow" / "settings.db"), before);
    EXPECT_EQ(engine::SettingsStore(xdg / "brimlow" / "settings.db", nullptr).GetInt("Coins", 0), 42);
    EXPECT_TRUE(TmpIsEmpty()) << "the demo's own data folder is removed at the end";

    // Given a data folder, the demo keeps its store there.
    Outcome kept = Demo("--data-dir " + (root / "kept").string());
    ASSERT_EQ(kept.status, 0) << kept.out;
    // 999 comes from the "store" part of Level1, which shows that the script's values were
    // written, just not to the child's file.
    EXPECT_EQ(engine::SettingsStore(root / "kept" / "settings.db", nullptr).GetInt("Coins", 0), 999);
}

TEST_F(DemoProgram, ADamagedOrMissingScriptIsNamedAndNothingIsPlayed) {
    struct Case {
        std::map<std::string, std::string> files;
        std::string says;
    };
    // In the first case Level1 is sound and must still not play, so the scripts are checked before
    // any starts. The second shows that numbering has to begin at 1.
    const Case cases[] = {
        {{{"Level1.json", R"({"scene": "Plain"})"}, {"Level2.json", R"({"scene": "Plain", "steps": [)"}},
         "playthroughs/Level2.json: broken JSON"},
        {{{"Level2.json", R"({"scene": "Plain"})"}}, "playthroughs/Level1.json: missing"},
        {{}, "playthroughs: no level scripts"},
    };
    for (const Case& c : cases) {
        // Scripts of the case before would fill the gaps this case is about, so the folder is
        // emptied first.
        for (const auto& entry : std::filesystem::directory_iterator(assets / "playthroughs"))
            std::filesystem::remove(entry.path());
        for (const auto& [name, text] : c.files) Write(name, text);
        Outcome o = Demo();
        // Status 2 means the scripts were refused before playing; a step failing during play gives
        // 1, as checked after the loop.
        EXPECT_EQ(o.status, 2) << o.out;
        EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("autoplay: "), std::string::npos) << o.out;
        EXPECT_TRUE(TmpIsEmpty());
    }
    // A step that fails while the demo plays: its own status, the step named.
    Write("Level1.json", R"({"scene": "Plain", "steps": [{"tap": "Nobody"}]})");
    // The last case wrote no files, so the script just written is the sole level.
    Outcome o = Demo();
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("Level1.json, step 1: tap: no active object \"Nobody\""), std::string::npos) << o.out;
    EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(DemoProgram, AHeadlessScriptCanEndWithAScreenshot) {
    Write("Level1.json", R"({"scene": "Plain", "steps": [{"frames": 2}]})");
    auto png = root / "end.png";
    Outcome o = Exec("", "--headless --script " + (assets / "playthroughs" / "Level1.json").string() +
                             " --screenshot " + png.string() + " --assets " + assets.string());
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("\"frames\": 2"), std::string::npos) << o.out;
    // The picture of the last frame: the plain scene's yellow background at the corner.
    SDL_Surface* shot = IMG_Load(png.string().c_str());
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    // Converted to a known 32-bit layout, the first pixel can be read as one Uint32 whatever
    // format the PNG was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
    EXPECT_EQ(rgba->w, 1280);
    EXPECT_EQ(rgba->h, 720);
    SDL_Color c{};
    SDL_GetRGBA(static_cast<Uint32*>(rgba->pixels)[0], rgba->format, &c.r, &c.g, &c.b, &c.a);
    EXPECT_TRUE(frontend_support::Near(frontend_support::Of(c), {255, 255, 0}));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
}

} // namespace
