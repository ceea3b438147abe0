// The window loop on SDL's dummy display (no screen needed): pausing while away, the
// pointer reaching the world, quitting, and a bad first scene.
#include <SDL_mixer.h>

#include <unistd.h>
#include <cmath>
#include <fstream>

#include "frontend_support.hpp"
#include "window_app.hpp"

namespace {

// Drives a real GameWindow one Step at a time, with made-up SDL events in the queue in place of a
// user. A typical test opens a window on the fixture scene, lets the opening events pass, pushes
// an event, steps, and then compares the world, the sound or the window with what it was before.
// The helpers build the start options and address window events to the right window. Step takes
// the elapsed seconds as an argument, so time away can be faked without waiting.
struct WindowLoop : ::testing::Test {
    // SDL reads these hints when it opens its video and audio drivers. The suite's setup runs
    // before the first fixture object is built, and with it the video member, so the hints are in
    // place in time.
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    // As a fixture member it outlives the windows, which are locals of the test bodies.
    frontend::SdlVideo video;
    frontend::WindowOptions Options(const std::string& scene = "Plain") {
        frontend::WindowOptions o;
        o.assets = frontend_support::Fixtures();
        o.firstScene = scene;
        return o;
    }
    // SDL_PushEvent returns 1 only when the event was queued; 0 means an event filter dropped it,
    // which would leave the test waiting on nothing. A failed ASSERT in a helper leaves just the
    // helper, not the calling test.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void PushWindowEvent(frontend::GameWindow& w, SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(what);
        // SDL window events name their window by id, so the id comes from the window under test.
        e.window.windowID = SDL_GetWindowID(w.Window());
        Push(e);
    }
    // Lets the events of the window's opening pass.
    static void Settle(frontend::GameWindow& w) {
        for (int i = 0; i < 5; ++i) w.Step(1.0 / 60);
        // Tests that compare clocks need a running window to start from; a leftover focus event
        // would spoil their first reading.
        ASSERT_FALSE(w.Paused());
    }
};

TEST_F(WindowLoop, TheWorldPausesWhileTheWindowIsAwayAndComesBack) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    frontend::GameWindow w(frontend_support::Registry(), Options());
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    Settle(w);
    for (SDL_WindowEventID away : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
        // The clock and the frame count are read before the event goes in, so the checks below
        // compare against the last running frame.
        engine::Clock before = w.World().Time();
        uint64_t shown = w.FramesShown();
        PushWindowEvent(w, away);
        // Three steps of 0.5 would add 1.5 seconds if the world still ran. Step must still return
        // true, since being away is no reason to end the loop.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.Step(0.5));
        EXPECT_TRUE(w.Paused());
        EXPECT_TRUE(w.World().Paused());
        EXPECT_TRUE(w.World().AudioPaused());
        EXPECT_EQ(w.World().AudioBackendOrNull(), w.Audio());
        EXPECT_EQ(w.World().Time().frame, before.frame);
        EXPECT_EQ(w.World().Time().gameTime, before.gameTime);
        EXPECT_EQ(w.World().Time().unscaledTime, before.unscaledTime);
        EXPECT_EQ(w.FramesShown(), shown);

        // Each way of leaving has its own way back: focus lost pairs with focus gained, minimized
        // with restored.
        PushWindowEvent(w,
                        away == SDL_WINDOWEVENT_FOCUS_LOST ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_RESTORED);
        // The first frame back does not count the time away.
        EXPECT_TRUE(w.Step(30.0));
        EXPECT_FALSE(w.Paused());
        EXPECT_FALSE(w.World().AudioPaused());
        EXPECT_EQ(w.World().Time().frame, before.frame + 1);
        // The step claimed 30 seconds, yet the world may advance by one sixtieth at most; the 1e-9
        // covers rounding.
        EXPECT_LE(w.World().Time().unscaledDelta, 1.0 / 60 + 1e-9);
        EXPECT_EQ(w.World().Time().timeScale, before.timeScale);
        EXPECT_EQ(w.FramesShown(), shown + 1);
    }
}

TEST_F(WindowLoop, SoundHoldsWhileTheWindowIsAway) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    frontend::GameWindow w(frontend_support::Registry(), Options());
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    Settle(w);
    ASSERT_NE(w.Audio(), nullptr);
    if (!w.Audio()->Ready()) GTEST_SKIP() << "no dummy audio device";
    int voice = w.Audio()->Play({"sounds/beep.wav", 0.2}, 1, 1, true);
    int channel = w.Audio()->ChannelOf(voice);
    // Mix_Paused needs a real channel: given -1 it counts the paused channels instead of answering
    // for one.
    ASSERT_GE(channel, 0);
    EXPECT_EQ(Mix_Paused(channel), 0);
    // The pause is handled inside Step, so the event has no effect on the channel until the next
    // call.
    PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
    w.Step(1.0 / 60);
    EXPECT_EQ(Mix_Paused(channel), 1);
    PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
    w.Step(1.0 / 60);
    EXPECT_EQ(Mix_Paused(channel), 0);
    w.Audio()->Stop(voice);
}

// Ten seconds of a quiet tone, mono 16-bit at 44100 Hz: longer than the sound back end
// reads on the spot.
std::string LongToneWav() {
    // Writes the lowest byte first, as WAV requires, whatever the byte order of the machine: 44100
    // is 0xAC44, so le(44100, 4) gives 44 AC 00 00.
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return out;
    };
    std::string data;
    // A step of 0.0627 radians a sample is about 440 Hz at 44100 samples a second, with a peak of
    // 2000 out of 32767. The cast to uint16_t wraps negative samples into two's complement, so -1
    // is stored as FF FF.
    for (int i = 0; i < 441000; ++i) data += le(static_cast<uint16_t>(std::lround(2000 * std::sin(i * 0.0627))), 2);
    // The fields depend on each other: 2 bytes a frame for mono 16-bit, and 44100 * 2 = 88200
    // bytes a second. Change one and the others must follow.
    std::string fmt = "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) + le(88200, 4) + le(2, 2) + le(16, 2);
    // The RIFF size leaves out its own 8 header bytes: 4 for WAVE, 24 for the format chunk, 8 for
    // the data header and 882000 of samples make 882036.
    return "RIFF" + le(static_cast<uint32_t>(4 + fmt.size() + 8 + data.size()), 4) + "WAVE" + fmt + "data" +
           le(static_cast<uint32_t>(data.size()), 4) + data;
}

TEST_F(WindowLoop, MusicAskedForInTheFirstFrameStartsInALaterFrameOfItsOwn) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("brimlow-window-music-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "sounds");
    // The unnamed stream closes at the end of the statement, so the file is complete when its size
    // is read next.
    std::ofstream(dir / "sounds/music.wav", std::ios::binary) << LongToneWav();
    // Guards the premise: a file at or below the limit would not take the slow path this test is
    // about.
    ASSERT_GT(std::filesystem::file_size(dir / "sounds/music.wav"), frontend::MixerAudio::kLoadOnTheSpotBytes);
    std::ofstream(dir / "scenes/Music.json") << R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 5}]},
        {"name": "Music", "components": [
            {"type": "AudioSource", "clip": "sounds/music.wav", "loop": true, "playOnStart": true}]}]})";
    {
        // The window lives in a block of its own, so it is closed before the directory it reads
        // from is removed.
        frontend::WindowOptions o = Options("Music");
        o.assets = dir;
        frontend::GameWindow w(frontend_support::Registry(), o);
        ASSERT_EQ(w.Open(), frontend::kExitDone);
        if (!w.Audio()->Ready()) GTEST_SKIP() << "no dummy audio device";
        ASSERT_TRUE(w.Step(1.0 / 60)); // the source asks for its clip; the loader reads it
        // Only the window's frames go on: one of them takes the clip in and starts it.
        for (int i = 0; i < 2000 && Mix_PlayingMusic() == 0; ++i) {
            // The loader needs real time, not stepped time. 2000 rounds of 5 ms allow it at least
            // 10 seconds before the check below fails.
            SDL_Delay(5);
            ASSERT_TRUE(w.Step(1.0 / 60));
        }
        EXPECT_EQ(Mix_PlayingMusic(), 1); // a long clip streams
        EXPECT_TRUE(w.World().Log().Warnings().empty()) << w.World().Log().Warnings()[0];
    }
    std::filesystem::remove_all(dir);
}

TEST_F(WindowLoop, APointerHeldWhenTheWindowGoesAwayIsLetGo) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    frontend::GameWindow w(frontend_support::Registry(), Options());
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    Settle(w);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.Window(), &ww, &wh);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.windowID = SDL_GetWindowID(w.Window());
    down.button.x = ww / 4;
    down.button.y = wh / 4;
    Push(down);
    w.Step(1.0 / 60);
    // A quarter of the window in from its top left is a quarter in from the design screen's.
    EXPECT_TRUE(w.World().Input().held);
    // The design screen's y grows upward: a quarter down from the top is 720 - 180 = 540, while x
    // is simply 1280 / 4 = 320.
    EXPECT_NEAR(w.World().Input().pointer.x, 320, 1);
    EXPECT_NEAR(w.World().Input().pointer.y, 540, 1);

    // No button-up event is ever pushed, so the release has to come from the window going away.
    PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
    w.Step(1.0 / 60);
    PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
    w.Step(1.0 / 60);
    EXPECT_FALSE(w.World().Input().held);
}

TEST_F(WindowLoop, ClosingTheWindowOrTheGamesQuitEndsTheLoop) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    {
        frontend::GameWindow w(frontend_support::Registry(), Options());
        ASSERT_EQ(w.Open(), frontend::kExitDone);
        EXPECT_TRUE(w.Step(1.0 / 60));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        Push(quit);
        EXPECT_FALSE(w.Step(1.0 / 60));
        // A second call checks that the end is lasting: the quit event is already used up, and
        // Step still says no.
        EXPECT_FALSE(w.Step(1.0 / 60));
        EXPECT_EQ(w.ExitStatus(), frontend::kExitDone);
    }
    frontend::GameWindow w(frontend_support::Registry(), Options());
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    uint64_t frames = w.World().Time().frame;
    // Asked for between two steps, so the next Step is the one that sees it; it still runs its
    // frame and only then returns false.
    w.World().GetPlatform().Quit();
    EXPECT_FALSE(w.Step(1.0 / 60));
    EXPECT_EQ(w.World().Time().frame, frames + 1); // the frame that asked runs to its end
    EXPECT_EQ(w.ExitStatus(), frontend::kExitDone);
}

TEST_F(WindowLoop, TheSettingsStoreOpensWithTheWindowAndTellsItsFaultsOnTheWorldsLog) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brimlow-window-store-" + std::to_string(::getpid()));
    // Clears what a broken-off earlier run with the same process id may have left.
    std::filesystem::remove_all(dir);
    struct Case {
        const char* what;
        std::string file; // what settings.db holds before the start; empty: saved progress
        int coins;        // what the store holds once the window is open
        size_t warnings;
    };
    const Case cases[] = {
        {"saved progress", "", 7, 0},
        {"a damaged file", std::string(4096, 'x'), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::path data = dir / "data" / "deeper";
        if (c.file.empty()) {
            // Nothing here creates data/deeper, so the store has to make the folders itself. Being
            // a temporary, it is gone before the window opens the same file.
            engine::SettingsStore(data / "settings.db", nullptr).SetInt("Coins", 7);
        } else {
            std::filesystem::create_directories(data);
            std::ofstream(data / "settings.db", std::ios::binary | std::ios::trunc) << c.file;
        }
        {
            frontend::WindowOptions o = Options();
            o.dataDir = data;
            frontend::GameWindow w(frontend_support::Registry(), o);
            // The damaged case warns on purpose, so the log's echo is turned off; the warnings are
            // still collected and counted.
            w.World().Log().SetEcho(false);
            ASSERT_EQ(w.Open(), frontend::kExitDone);
            // Holds in the damaged case too: the store must end up usable and empty, not fall back
            // to memory.
            EXPECT_TRUE(w.World().Settings().Persistent());
            EXPECT_EQ(w.World().Settings().GetInt("Coins", 0), c.coins);
            // An ASSERT, because the next check reads the first warning and would run off an empty
            // list.
            ASSERT_EQ(w.World().Log().Warnings().size(), c.warnings);
            if (c.warnings > 0) {
                EXPECT_NE(w.World().Log().Warnings()[0].find((data / "settings.db").string()), std::string::npos)
                    << w.World().Log().Warnings()[0];
            }
            w.World().Settings().SetInt("Coins", 9);
        }
        // A new store reads the file after the window is gone, so the 9 can only have come from
        // disk.
        EXPECT_EQ(engine::SettingsStore(data / "settings.db", nullptr).GetInt("Coins", 0), 9) << "written through";
        std::filesystem::remove_all(dir);
    }
}

TEST_F(WindowLoop, AMissingFirstSceneStopsWithABadFileStatus) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    frontend::GameWindow w(frontend_support::Registry(), Options("Nowhere"));
    EXPECT_EQ(w.Open(), frontend::kExitBadFile);
    // Step must be harmless after a failed Open and report that there is nothing to run.
    EXPECT_FALSE(w.Step(1.0 / 60));
}

TEST_F(WindowLoop, F11SwitchesFullScreenOnAndOff) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    frontend::GameWindow w(frontend_support::Registry(), Options());
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    Settle(w);
    // The desktop flag includes the plain full-screen bit, so a nonzero result matches either kind
    // of full screen.
    auto full = [&] { return (SDL_GetWindowFlags(w.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    f11.key.windowID = SDL_GetWindowID(w.Window());
    // The same key event is pushed twice, which shows that it toggles: on after the first step,
    // off after the second.
    for (bool want : {true, false}) {
        Push(f11);
        w.Step(1.0 / 60);
        EXPECT_EQ(full(), want);
    }
}

} // namespace
