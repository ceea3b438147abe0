// The window loop on SDL's dummy display (no screen needed): pausing while away, the
// pointer reaching the world, quitting, and a bad first scene.
#include <SDL_mixer.h>

#include "frontend_support.hpp"
#include "window_app.hpp"

namespace {

struct WindowLoop : ::testing::Test {
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    frontend::SdlVideo video;
    frontend::WindowOptions Options(const std::string& scene = "Plain") {
        frontend::WindowOptions o;
        o.assets = frontend_support::Fixtures();
        o.firstScene = scene;
        return o;
    }
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void PushWindowEvent(frontend::GameWindow& w, SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(what);
        e.window.windowID = SDL_GetWindowID(w.Window());
        Push(e);
    }
    // Lets the events of the window's opening pass.
    static void Settle(frontend::GameWindow& w) {
        for (int i = 0; i < 5; ++i) w.Step(1.0 / 60);
        ASSERT_FALSE(w.Paused());
    }
};

TEST_F(WindowLoop, TheWorldPausesWhileTheWindowIsAwayAndComesBack) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    frontend::GameWindow w(frontend_support::Registry(), Options());
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    Settle(w);
    for (SDL_WindowEventID away : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
        engine::Clock before = w.World().Time();
        uint64_t shown = w.FramesShown();
        PushWindowEvent(w, away);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.Step(0.5));
        EXPECT_TRUE(w.Paused());
        EXPECT_TRUE(w.World().Paused());
        EXPECT_TRUE(w.World().AudioPaused());
        EXPECT_EQ(w.World().AudioBackendOrNull(), w.Audio());
        EXPECT_EQ(w.World().Time().frame, before.frame);
        EXPECT_EQ(w.World().Time().gameTime, before.gameTime);
        EXPECT_EQ(w.World().Time().unscaledTime, before.unscaledTime);
        EXPECT_EQ(w.FramesShown(), shown);

        PushWindowEvent(w,
                        away == SDL_WINDOWEVENT_FOCUS_LOST ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_RESTORED);
        // The first frame back does not count the time away.
        EXPECT_TRUE(w.Step(30.0));
        EXPECT_FALSE(w.Paused());
        EXPECT_FALSE(w.World().AudioPaused());
        EXPECT_EQ(w.World().Time().frame, before.frame + 1);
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
    ASSERT_GE(channel, 0);
    EXPECT_EQ(Mix_Paused(channel), 0);
    PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
    w.Step(1.0 / 60);
    EXPECT_EQ(Mix_Paused(channel), 1);
    PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
    w.Step(1.0 / 60);
    EXPECT_EQ(Mix_Paused(channel), 0);
    w.Audio()->Stop(voice);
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
    EXPECT_NEAR(w.World().Input().pointer.x, 320, 1);
    EXPECT_NEAR(w.World().Input().pointer.y, 540, 1);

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
        EXPECT_FALSE(w.Step(1.0 / 60));
        EXPECT_EQ(w.ExitStatus(), frontend::kExitDone);
    }
    frontend::GameWindow w(frontend_support::Registry(), Options());
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    uint64_t frames = w.World().Time().frame;
    w.World().GetPlatform().Quit();
    EXPECT_FALSE(w.Step(1.0 / 60));
    EXPECT_EQ(w.World().Time().frame, frames + 1); // the frame that asked runs to its end
    EXPECT_EQ(w.ExitStatus(), frontend::kExitDone);
}

TEST_F(WindowLoop, AMissingFirstSceneStopsWithABadFileStatus) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    frontend::GameWindow w(frontend_support::Registry(), Options("Nowhere"));
    EXPECT_EQ(w.Open(), frontend::kExitBadFile);
    EXPECT_FALSE(w.Step(1.0 / 60));
}

TEST_F(WindowLoop, F11SwitchesFullScreenOnAndOff) {
    ASSERT_TRUE(video.Ok()) << video.Error();
    frontend::GameWindow w(frontend_support::Registry(), Options());
    ASSERT_EQ(w.Open(), frontend::kExitDone);
    Settle(w);
    auto full = [&] { return (SDL_GetWindowFlags(w.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    f11.key.windowID = SDL_GetWindowID(w.Window());
    for (bool want : {true, false}) {
        Push(f11);
        w.Step(1.0 / 60);
        EXPECT_EQ(full(), want);
    }
}

} // namespace
