// The car mini-game on a bare road: pause, play, crash, restart and home; the best score;
// steering; oncoming cars; the scrolling road.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "game.hpp"
#include "minicar/hazard.hpp"
#include "minicar/instantiate_cars.hpp"
#include "minicar/player_controller.hpp"
#include "minicar/scrolling_background.hpp"
#include "minicar/steering_buttons.hpp"

using namespace engine;

namespace {

using Brimlow::GameRegistry;

// Without the environment variable the path is relative to the working directory, so the tests
// must then be started from the folder that contains tests/fixtures.
std::filesystem::path FixtureAssets() {
    const char* env = std::getenv("BRIMLOW_TEST_FIXTURES");
    return (env ? std::filesystem::path(env) : std::filesystem::path("tests/fixtures")) / "minicar";
}

WorldConfig Config() {
    WorldConfig c;
    c.assets = FixtureAssets();
    return c;
}

// Counts what the game asks of the ad service.
struct AdCounter : Platform {
    int interstitials = 0;
    // Only this ad call is overridden; other platform calls keep the behaviour of the base class.
    void AdShowInterstitial() override { ++interstitials; }
};

constexpr double kFrame = 0.02; // one physics step per frame

// Fixture for one run of the mini-game. The usual order is Load, which leaves the game paused,
// then Play, then some frames, and Crash to end the run. Player and Get look their objects up
// again on each call, because a restart replaces everything in the scene.
struct MiniCar : ::testing::Test {
    // Declared before the world, which is given a pointer to it: members are destroyed in reverse
    // order, so the counter outlives the world.
    AdCounter platform;
    World world{GameRegistry(), Config()};

    void SetUp() override { world.SetPlatform(&platform); }

    void Load() {
        world.LoadSceneNow("MiniCar");
        world.Frame(kFrame); // first-frame steps
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    // Rounds instead of truncating, so that a quotient landing just under a whole number does not
    // lose a frame: 1.9 s / 0.02 has to give 95 frames, not 94.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s / kFrame))); }

    // Throws when no player exists, which GoogleTest reports as a failure of the test instead of a
    // crash on a null pointer.
    PlayerController& Player() {
        auto* p = world.FindComponent<PlayerController>();
        if (!p) throw std::runtime_error("no player in the scene");
        return *p;
    }
    SceneObject& Get(const std::string& path) {
        SceneObject* o = world.FindByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // The assertion needs a void function. When it fails it leaves only this helper, and the
    // calling test goes on.
    void Click(const std::string& path) { ASSERT_TRUE(Get(path).GetComponent<Button>()->Click()); }
    void Play() { Click("Canvas/Overlay/Play"); }
    std::string TextOf(const std::string& path) { return Get(path).GetComponent<Text>()->text; }
    bool OverlayShown() { return Get("Canvas/Overlay").ActiveSelf(); }
    float Pitch() { return Player().Object().GetComponent<AudioSource>()->pitch; }
    Vec2 PlayerVelocity() { return Player().Object().GetComponent<RigidBody>()->Velocity(); }

    // Puts an oncoming car right on the player's car; the next physics step crashes.
    SceneObject& CarOnPlayer(const std::string& templ = "Van") {
        return world.Instantiate(Get("templates/" + templ), Player().Object().Position());
    }
    // One frame is enough because it holds one physics step. The game must be running: while it is
    // paused, no step comes to notice the overlap.
    void Crash() {
        CarOnPlayer();
        world.Frame(kFrame);
        ASSERT_TRUE(Player().isGameOver);
    }
    // Lists the cars still in play; one already marked for destruction is no longer counted. The
    // order is that of the world's objects, and tests take the last entry as the newest car. The
    // templates are not expected here, since the list must be empty after loading.
    std::vector<SceneObject*> Cars() {
        std::vector<SceneObject*> out;
        for (auto& o : world.Objects())
            if (o->Tag() == "mini" && !o->MarkedForDestruction()) out.push_back(o.get());
        return out;
    }
    // Sound indices in the order played. In these tests 1 goes with a button click and 9 with a
    // crash.
    std::vector<int> Effects() {
        std::vector<int> out;
        for (const auto& e : world.Journal().Section("effects")) out.push_back(e["index"].get<int>());
        return out;
    }
};

// ---------------------------------------------------------------- the state table

TEST_F(MiniCar, OpensPausedBehindTheOverlay) {
    Load();
    // Longer than the two seconds after which the first car comes, so a spawn timer that kept
    // running during the pause would be caught.
    Seconds(3);
    EXPECT_EQ(world.Time().timeScale, 0);
    EXPECT_TRUE(OverlayShown());
    EXPECT_EQ(TextOf("Canvas/Overlay/Message"), "Ready?");
    EXPECT_EQ(Player().score, 0);
    EXPECT_EQ(TextOf("Canvas/Score"), "Score: 0");
    EXPECT_EQ(TextOf("Canvas/Best"), "Hight Score: 0");
    EXPECT_FLOAT_EQ(Pitch(), 1.7f) << "the engine sound keeps its authored pitch";
    EXPECT_TRUE(Cars().empty());
}

TEST_F(MiniCar, PlayHidesTheOverlayAndCountsOneScorePerFrame) {
    Load();
    Play();
    EXPECT_EQ(Effects(), std::vector<int>{1});
    EXPECT_EQ(world.Time().timeScale, 1);
    EXPECT_FALSE(OverlayShown());
    EXPECT_FLOAT_EQ(Pitch(), 2.5f);
    world.Frame(kFrame); // the frame of the click began paused
    // Read only after the frame of the click, so the test counts from a settled value: 37 further
    // frames must add exactly 37 points.
    int before = Player().score;
    Frames(37);
    EXPECT_EQ(Player().score, before + 37);
    EXPECT_EQ(TextOf("Canvas/Score"), "Score: " + std::to_string(before + 37));
}

TEST_F(MiniCar, CrashWithAnOncomingCarEndsTheRun) {
    Load();
    Play();
    Seconds(1);
    Crash();
    EXPECT_EQ(Effects(), (std::vector<int>{1, 9}));
    EXPECT_EQ(world.Time().timeScale, 0);
    EXPECT_TRUE(OverlayShown());
    EXPECT_EQ(TextOf("Canvas/Overlay/Message"), "Game Over!");
    EXPECT_FLOAT_EQ(Pitch(), 1.0f);
    EXPECT_EQ(platform.interstitials, 1);
    // Taken after the crash, so the stored best, both labels and the later score are all compared
    // with the same number.
    int final = Player().score;
    EXPECT_GT(final, 0);
    EXPECT_EQ(world.Settings().GetInt("HightScore", 0), final);
    EXPECT_EQ(TextOf("Canvas/Best"), "Hight Score: " + std::to_string(final));
    Seconds(2);
    EXPECT_EQ(Player().score, final) << "the score stands still after the crash";
    EXPECT_EQ(TextOf("Canvas/Score"), "Score: " + std::to_string(final)) << "and shows what was saved";
}

TEST_F(MiniCar, OnlyCarsTaggedMiniCrash) {
    Load();
    Play();
    Frames(5);
    // The same overlap as in CarOnPlayer, but with the Wall template. The three frames that follow
    // give physics more than one step to report the contact.
    world.Instantiate(Get("templates/Wall"), Player().Object().Position());
    Frames(3);
    EXPECT_FALSE(Player().isGameOver);
    EXPECT_EQ(world.Time().timeScale, 1);
    EXPECT_EQ(platform.interstitials, 0);
}

// Both cars touch the player in the same physics step. The first contact ends the run, and the
// second must add neither another crash sound nor another advert.
TEST_F(MiniCar, TwoCarsAtOnceMakeOneCrash) {
    Load();
    Play();
    Frames(5);
    CarOnPlayer("Van");
    CarOnPlayer("Bus");
    world.Frame(kFrame);
    EXPECT_TRUE(Player().isGameOver);
    EXPECT_EQ(Effects(), (std::vector<int>{1, 9}));
    EXPECT_EQ(platform.interstitials, 1);
}

TEST_F(MiniCar, PlayAfterTheCrashStartsAFreshRun) {
    Load();
    Play();
    Seconds(1);
    Crash();
    SceneObject* oldCar = &Player().Object();
    // The reference goes empty once its object is destroyed, which makes it a check that the scene
    // was really rebuilt. The plain pointer must not be used after the reload.
    ObjRef oldRef = oldCar->Ref();
    Play();
    // The click itself restores the time scale, while the old scene is still there. The new scene
    // sets it back to 0 when it opens, as checked further down.
    EXPECT_EQ(world.Time().timeScale, 1);
    world.Frame(kFrame); // the scene is loaded anew at the end of the frame
    EXPECT_FALSE(oldRef.Get());
    EXPECT_EQ(world.SceneName(), "MiniCar");
    // One entry for the first load and one for the reload.
    EXPECT_EQ(world.Journal().Section("scenes").size(), 2u);
    EXPECT_EQ(Effects(), (std::vector<int>{1, 9, 1}));
    EXPECT_EQ(world.Time().timeScale, 0) << "the fresh run opens paused again";
    EXPECT_EQ(Player().score, 0);
    EXPECT_FALSE(Player().isGameOver);
    EXPECT_TRUE(OverlayShown());
    EXPECT_EQ(TextOf("Canvas/Overlay/Message"), "Ready?");
    EXPECT_EQ(TextOf("Canvas/Best"), "Hight Score: " + std::to_string(world.Settings().GetInt("HightScore", 0)));
    EXPECT_TRUE(Cars().empty());
}

TEST_F(MiniCar, HomeLeavesForTheMainMenuFromEveryState) {
    enum class From { Paused, Playing, GameOver };
    for (From from : {From::Paused, From::Playing, From::GameOver}) {
        SCOPED_TRACE(static_cast<int>(from));
        // Each state gets its own world, so no score, pause or journal entry carries over from the
        // state before.
        World w{GameRegistry(), Config()};
        AdCounter ads;
        w.SetPlatform(&ads);
        w.LoadSceneNow("MiniCar");
        w.Frame(kFrame);
        auto click = [&](const char* path) { w.FindByPath(path)->GetComponent<Button>()->Click(); };
        if (from != From::Paused) {
            click("Canvas/Overlay/Play");
            w.Frame(kFrame);
        }
        if (from == From::GameOver) {
            auto* car = w.FindComponent<PlayerController>();
            w.Instantiate(*w.FindByPath("templates/Van"), car->Object().Position());
            w.Frame(kFrame);
            ASSERT_TRUE(car->isGameOver);
        }
        // While playing the overlay (and its button) is hidden; the operation still works.
        if (from == From::Playing)
            w.FindComponent<PlayerController>()->GoToHome();
        else
            click("Canvas/Overlay/Home");
        // Checked before the next frame: leaving lifts the pause at once, while the menu scene
        // arrives only with the frame that follows.
        EXPECT_EQ(w.Time().timeScale, 1);
        w.Frame(kFrame);
        EXPECT_EQ(w.SceneName(), "MainMenu");
        EXPECT_EQ(w.Time().timeScale, 1);
        // The click sound belongs to GoToHome itself, since it is expected even when the method is
        // called without the button.
        EXPECT_EQ(w.Journal().Section("effects").back()["index"], 1);
        EXPECT_FALSE(w.FatalError());
    }
}

// Neither the play nor the home button is used here, so the time scale has to be restored by the
// scene going away. Without that, the next scene would start frozen.
TEST_F(MiniCar, LeavingTheSceneAnyOtherWayUnpausesTheGame) {
    Load();
    ASSERT_EQ(world.Time().timeScale, 0);
    world.LoadSceneNow("MainMenu");
    EXPECT_EQ(world.Time().timeScale, 1);
}

// ---------------------------------------------------------------- the best score

TEST_F(MiniCar, TheBestScoreIsKeptOnlyWhenBeaten) {
    struct Case {
        int stored; // -1: none stored yet
        int score;
        int kept;
    };
    // Covers no stored value, a score of zero, a lower score, a tie and a best beaten by one
    // point. For {29, 30, 30} the stored 29 gives way to 30; for {50, 30, 50} the 50 stays.
    const Case cases[] = {{-1, 30, 30}, {-1, 0, 0}, {50, 30, 50}, {30, 30, 30}, {29, 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored) + ", score " + std::to_string(c.score));
        World w{GameRegistry(), Config()};
        if (c.stored >= 0) w.Settings().SetInt("HightScore", c.stored);
        w.LoadSceneNow("MiniCar");
        w.Frame(kFrame);
        auto* car = w.FindComponent<PlayerController>();
        // With nothing stored the case holds -1, and the label must read 0, hence the maximum.
        EXPECT_EQ(w.FindByPath("Canvas/Best")->GetComponent<Text>()->text,
                  "Hight Score: " + std::to_string(std::max(c.stored, 0)));
        w.FindByPath("Canvas/Overlay/Play")->GetComponent<Button>()->Click();
        w.Frame(kFrame);
        // Set right before the crash frame. The first case expects exactly 30 to be stored, so the
        // crash must be handled before that frame could add a point.
        car->score = c.score;
        w.Instantiate(*w.FindByPath("templates/Van"), car->Object().Position());
        w.Frame(kFrame);
        ASSERT_TRUE(car->isGameOver);
        EXPECT_EQ(w.Settings().GetInt("HightScore", 0), c.kept);
        EXPECT_EQ(w.FindByPath("Canvas/Best")->GetComponent<Text>()->text, "Hight Score: " + std::to_string(c.kept));
    }
}

TEST_F(MiniCar, TheBestScoreSurvivesARestartOfTheProgram) {
    // The clock reading gives each run a folder of its own, so a best score left by an earlier run
    // cannot be picked up.
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    auto dir = std::filesystem::temp_directory_path() / ("brimlow-minicar-" + std::to_string(stamp));
    std::filesystem::create_directories(dir);
    int best = 0;
    {
        // Lives in an inner block so that this world and its settings are gone before the second
        // one opens the same file.
        World first{GameRegistry(), Config()};
        first.SetSettings(SettingsStore(dir / "settings.db", &first.Log()));
        // If the store could not write to disk, the rest of the test would say nothing about a
        // restart, so it stops here.
        ASSERT_TRUE(first.Settings().Persistent());
        first.LoadSceneNow("MiniCar");
        first.Frame(kFrame);
        first.FindByPath("Canvas/Overlay/Play")->GetComponent<Button>()->Click();
        for (int i = 0; i < 40; ++i) first.Frame(kFrame);
        auto* car = first.FindComponent<PlayerController>();
        first.Instantiate(*first.FindByPath("templates/Van"), car->Object().Position());
        first.Frame(kFrame);
        ASSERT_TRUE(car->isGameOver);
        best = car->score;
    }
    // A best score of 0 would look the same as no stored value.
    ASSERT_GT(best, 0);
    World second{GameRegistry(), Config()};
    // The store must be in place before the scene loads: the label is checked below without a
    // single frame being run.
    second.SetSettings(SettingsStore(dir / "settings.db", &second.Log()));
    second.LoadSceneNow("MiniCar");
    EXPECT_EQ(second.Settings().GetInt("HightScore", 0), best);
    EXPECT_EQ(second.FindByPath("Canvas/Best")->GetComponent<Text>()->text, "Hight Score: " + std::to_string(best));
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- nothing moves while paused

TEST_F(MiniCar, AfterTheCrashNothingMoves) {
    Load();
    Player().Object().SetPosition({-5, -3, 0}); // out of the cars' way
    Play();
    // Three seconds lie between the first car at 2 and the second at 7, so exactly one car is on
    // the road.
    Seconds(3); // one car on its way down, the road scrolled
    ASSERT_EQ(Cars().size(), 1u);
    Crash();
    // Positions, road offset and score are noted only after the crash frame, because movement up
    // to the crash is allowed.
    std::vector<Vec3> positions;
    for (auto* car : Cars()) positions.push_back(car->Position());
    Vec3 player = Player().Object().Position();
    Vec2 road = Get("Road").GetComponent<SpriteRenderer>()->textureOffset;
    int score = Player().score;
    EXPECT_NE(road.y, 0);
    // The next cars would be due at 7 and 12 seconds of play, and this wait reaches about 13.
    Seconds(10); // two more cars would have come
    std::vector<Vec3> after;
    for (auto* car : Cars()) after.push_back(car->Position());
    EXPECT_EQ(after, positions);
    EXPECT_EQ(Player().Object().Position(), player);
    EXPECT_EQ(Get("Road").GetComponent<SpriteRenderer>()->textureOffset, road);
    EXPECT_EQ(Player().score, score);
}

TEST_F(MiniCar, WhilePausedAtTheStartNoCarComesAndTheRoadStandsStill) {
    Load();
    Vec2 road = Get("Road").GetComponent<SpriteRenderer>()->textureOffset;
    // Calls the button's handler directly, past the overlay that would catch a pointer. What holds
    // the car still is therefore the pause and not the overlay.
    Player().leftClick->OnPointerDown({});
    Vec3 player = Player().Object().Position();
    // Long enough to cover spawns at 2 and 7 seconds if the pause did not hold the timer.
    Seconds(12);
    EXPECT_TRUE(Cars().empty());
    EXPECT_EQ(Player().Object().Position(), player) << "steering does nothing while paused";
    EXPECT_EQ(Get("Road").GetComponent<SpriteRenderer>()->textureOffset, road);
    EXPECT_EQ(Player().score, 0);
}

TEST_F(MiniCar, TheRestOfALongCrashFrameMovesNoCar) {
    Load();
    Play();
    world.Frame(kFrame);
    // A car just above the player's, closing in at 3 units per second (0.06 per step).
    SceneObject& car = world.Instantiate(Get("templates/Van"), Player().Object().Position() + Vec3{0, 1.65f, 0});
    // A car's velocity is its speed times the step length: 150 * 0.02 = 3 units per second, and 3
    // * 0.02 = 0.06 units per step.
    car.GetComponent<Hazard>()->moveSpeed = 150;
    float start = car.Position().y;
    world.Frame(0.3); // fifteen steps in one frame; they touch in the first
    ASSERT_TRUE(Player().isGameOver);
    // The limit lets one step of 0.06 through but not two, which would make 0.12. Had the car gone
    // on for all fifteen steps it would have moved 0.9.
    EXPECT_LT(start - car.Position().y, 0.1f) << "the car stops with the crash, not at the end of the frame";
}

// ---------------------------------------------------------------- steering

TEST_F(MiniCar, SteeringSpeedGrowsWithThePhysicsClockUpToItsCap) {
    // The steering speed is the physics clock times the gain, capped at 1.5. Gain 1 reaches the
    // cap at 1.5 seconds and gain 4 at 0.375, so the 120 frames, 2.4 seconds, are enough for both.
    for (float gain : {1.0f, 4.0f}) {
        SCOPED_TRACE(gain);
        World w{GameRegistry(), Config()};
        w.LoadSceneNow("MiniCar");
        w.Frame(kFrame);
        auto* car = w.FindComponent<PlayerController>();
        car->moveSpeed = gain;
        w.FindByPath("Canvas/Overlay/Play")->GetComponent<Button>()->Click();
        car->leftClick->OnPointerDown({});
        auto* body = car->Object().GetComponent<RigidBody>();
        bool capped = false;
        for (int i = 0; i < 120; ++i) {
            float clock = static_cast<float>(w.Time().fixedTime); // the clock the next step reads
            float x = car->Object().Position().x;
            w.Frame(kFrame);
            // Left is negative. At a clock of 0.5 a gain of 1 gives -0.5, while a gain of 4 would
            // give 2 and is cut to -1.5.
            float want = -std::min(clock * gain, 1.5f);
            EXPECT_NEAR(body->Velocity().x, want, 1e-5f);
            EXPECT_EQ(body->Velocity().y, 0);
            // Equality is allowed, because a clock of 0 gives a speed of 0 and the car does not
            // move in that step.
            EXPECT_LE(car->Object().Position().x, x);
            capped = capped || want == -1.5f;
        }
        EXPECT_TRUE(capped);
        // Left is released before right is pressed. The other way round, the release would set the
        // direction to 0 and cancel the right turn.
        car->leftClick->OnPointerUp({});
        car->rightClick->OnPointerDown({});
        w.Frame(kFrame);
        EXPECT_FLOAT_EQ(body->Velocity().x, 1.5f) << "the right button steers right at the cap";
        car->rightClick->OnPointerUp({});
        w.Frame(kFrame);
        EXPECT_FLOAT_EQ(body->Velocity().x, 0);
    }
}

TEST_F(MiniCar, ButtonsSetTheDirectionAndEitherReleaseStopsIt) {
    enum Event { LeftDown, LeftUp, RightDown, RightUp };
    struct Case {
        std::vector<Event> events;
        float direction;
    };
    // The last event decides: left down gives 1, right down gives -1, and the release of either
    // button gives 0 even if the other is still held. For {LeftDown, RightDown, LeftUp} the
    // direction goes 1, -1, 0.
    const Case cases[] = {{{LeftDown}, 1},
                          {{RightDown}, -1},
                          {{LeftDown, RightDown}, -1},
                          {{RightDown, LeftDown}, 1},
                          {{LeftDown, RightDown, RightUp}, 0},
                          {{LeftDown, RightDown, LeftUp}, 0},
                          {{LeftDown, LeftUp}, 0}};
    Load();
    for (const Case& c : cases) {
        PlayerController& car = Player();
        car.directionX = 0.5f; // neither button value
        for (Event e : c.events) {
            switch (e) {
                case LeftDown: car.leftClick->OnPointerDown({}); break;
                case LeftUp: car.leftClick->OnPointerUp({}); break;
                case RightDown: car.rightClick->OnPointerDown({}); break;
                case RightUp: car.rightClick->OnPointerUp({}); break;
            }
        }
        EXPECT_EQ(car.directionX, c.direction) << "case with " << c.events.size() << " events, first " << c.events[0];
    }
}

TEST_F(MiniCar, ButtonsWithoutListenersDoNothing) {
    World w{GameRegistry(), Config()};
    // These buttons stand alone, with no player listening. Pressing and releasing them must raise
    // an event for nobody without a warning.
    SceneObject& o = w.CreateObject("Lonely");
    auto* left = o.AddComponent<ClickLeft>();
    auto* right = o.AddComponent<ClickRight>();
    left->OnPointerDown({});
    right->OnPointerUp({});
    EXPECT_FALSE(left->OnPressedLeft.HasSubscribers());
    EXPECT_TRUE(w.Log().Warnings().empty());
}

TEST_F(MiniCar, TheOnScreenButtonsSteerOnlyOnceTheOverlayIsGone) {
    Load();
    // Feeds one frame of pointer input. A call with down false counts as the release, not just as
    // an idle pointer.
    auto pointer = [&](Vec2 at, bool down) {
        InputState in;
        in.pointer = at;
        in.pressed = down;
        in.held = down;
        in.released = !down;
        world.SetInput(in);
        world.Frame(kFrame);
    };
    // Points on the left and right steering buttons in screen coordinates. The point (640, 360)
    // used further down is on neither.
    const Vec2 left{100, 100}, right{1180, 100};
    pointer(left, true);
    EXPECT_EQ(Player().directionX, 0) << "the overlay lies over the buttons";
    pointer(left, false);
    Play();
    world.Frame(kFrame);
    pointer(left, true);
    EXPECT_EQ(Player().directionX, 1);
    pointer(left, false);
    EXPECT_EQ(Player().directionX, 0);
    pointer(right, true);
    EXPECT_EQ(Player().directionX, -1);
    pointer({640, 360}, false); // released away from the button: still let go
    EXPECT_EQ(Player().directionX, 0);
}

TEST_F(MiniCar, ArrowKeysSteerLikeTheButtons) {
    Load();
    Play();
    // The first argument holds the keys that went down in this frame, the second all keys that are
    // held. There is no release argument: a key is let go when it no longer appears among the held
    // ones.
    auto keys = [&](uint32_t down, uint32_t held) {
        InputState in;
        in.keysDown = down;
        in.keysHeld = held;
        world.SetInput(in);
        world.Frame(kFrame);
    };
    const uint32_t L = InputState::Bit(Key::Left), R = InputState::Bit(Key::Right);
    keys(L, L);
    EXPECT_EQ(Player().directionX, 1);
    // No new press is reported here, so the direction must last as long as the key is held.
    keys(0, L);
    EXPECT_EQ(Player().directionX, 1) << "held";
    keys(R, L | R);
    EXPECT_EQ(Player().directionX, -1);
    // The arrows follow the rule of the buttons: letting go of one stops the car, and the key that
    // is still held does not take over again.
    keys(0, L); // right let go while left is still held
    EXPECT_EQ(Player().directionX, 0);
    keys(0, 0);
    EXPECT_EQ(Player().directionX, 0);
    keys(R, R);
    EXPECT_EQ(Player().directionX, -1);
    keys(0, 0);
    EXPECT_EQ(Player().directionX, 0);
}

// ---------------------------------------------------------------- oncoming cars

TEST_F(MiniCar, CarsComeTwoSecondsIntoPlayThenEveryFiveAndGoAfterTwenty) {
    Load();
    Player().Object().SetPosition({-5, -3, 0}); // out of the cars' way
    Seconds(4);                                 // paused time does not count
    Play();
    world.Frame(kFrame); // the frame of the click itself began paused
    // The waits fall just before and just after each due time: 1.9 and 2.1 seconds around the
    // first car at 2, then 6.9 and 7.1 around the second at 7.
    Seconds(1.9);
    EXPECT_EQ(Cars().size(), 0u);
    Seconds(0.2);
    ASSERT_EQ(Cars().size(), 1u);
    // A reference instead of a pointer, since the car is expected to be destroyed later in this
    // test.
    ObjRef first = Cars()[0]->Ref();
    Seconds(4.8); // 6.9 s
    EXPECT_EQ(Cars().size(), 1u);
    Seconds(0.2); // 7.1 s
    EXPECT_EQ(Cars().size(), 2u);
    Seconds(5); // 12.1 s
    EXPECT_EQ(Cars().size(), 3u);
    Seconds(9.7); // 21.8 s: the first car has lived 19.8 s
    EXPECT_TRUE(first.Get());
    // At 22 seconds the first car, born at 2, reaches its age of 20 while the fifth car arrives: 5
    // - 1 leaves 4.
    Seconds(0.4); // 22.2 s
    EXPECT_FALSE(first.Get());
    EXPECT_EQ(Cars().size(), 4u) << "cars of 7, 12, 17 and 22 s";
}

TEST_F(MiniCar, EachCarStartsAtARandomLaneAndSpeedBelowTheSpawner) {
    Load();
    auto& spawner = *world.FindComponent<InstantiateCars>();
    Vec3 at = spawner.Object().Position();
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        // Calling the spawn method directly makes 40 cars without running a frame, so each car is
        // still at its starting place when it is measured.
        spawner.WaitForInstantiate();
        SceneObject& car = *Cars().back();
        names.push_back(car.Name());
        // Cars start up to 0.8 to either side of the spawner. The small extra allows for float
        // rounding.
        EXPECT_LE(std::fabs(car.Position().x - at.x), 0.8f + 1e-6f);
        EXPECT_FLOAT_EQ(car.Position().y, at.y);
        EXPECT_FLOAT_EQ(car.Position().z, at.z - 0.4f);
        float speed = car.GetComponent<Hazard>()->moveSpeed;
        EXPECT_GE(speed, 100);
        EXPECT_LE(speed, 160);
    }
    // With 40 draws, missing one of two equally likely templates would have a chance of about 2 in
    // 10^12, so the random choice should not make this check fail by luck.
    EXPECT_NE(std::find(names.begin(), names.end(), "Van(Clone)"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Bus(Clone)"), names.end());
    for (const auto& n : names) EXPECT_TRUE(n == "Van(Clone)" || n == "Bus(Clone)") << n;
}

TEST_F(MiniCar, ACarDrivesDownAtItsSpeedTimesTheStepLength) {
    Load();
    Player().Object().SetPosition({-5, -3, 0});
    Play();
    world.Frame(kFrame);
    auto& spawner = *world.FindComponent<InstantiateCars>();
    spawner.WaitForInstantiate();
    SceneObject& car = *Cars().back();
    float speed = car.GetComponent<Hazard>()->moveSpeed;
    // The measurement starts after the car's first frame, when it is already driving at its speed.
    world.Frame(kFrame); // the car's first frame
    Vec3 from = car.Position();
    Frames(10);
    Vec2 v = car.GetComponent<RigidBody>()->Velocity();
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.y, -(speed * 0.02f));
    // Ten steps of 0.02 seconds at the velocity above: a speed of 150 gives 3 units per second and
    // 0.6 units of travel.
    EXPECT_NEAR(from.y - car.Position().y, speed * 0.02f * 10 * 0.02f, 1e-4f);
    EXPECT_FLOAT_EQ(car.Position().x, from.x);
}

// ---------------------------------------------------------------- the road

TEST_F(MiniCar, TheRoadOffsetFollowsTheGameClock) {
    struct Case {
        const char* object;
        bool alongX;
        float speed;
    };
    // The road scrolls along y and the verge along x, so both settings of the axis are covered,
    // and the other axis must stay at 0.
    const Case cases[] = {{"Road", false, 0.25f}, {"Verge", true, 0.5f}};
    Load();
    Play();
    // Long enough for the verge's offset to pass 1 (about 2.5 * 0.5 = 1.25), so the check also
    // shows that the offset keeps growing and is not wrapped back into 0 to 1.
    Seconds(2.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        Vec2 offset = Get(c.object).GetComponent<SpriteRenderer>()->textureOffset;
        float want = world.Time().Time() * c.speed;
        EXPECT_GT(want, 0);
        EXPECT_FLOAT_EQ(c.alongX ? offset.x : offset.y, want);
        EXPECT_EQ(c.alongX ? offset.y : offset.x, 0);
    }
}

// ---------------------------------------------------------------- registration

TEST(MiniCarClasses, AreRegisteredWithTheirAuthoredFieldsAndMethods) {
    struct Case {
        const char* cls;
        std::vector<std::string> fields;
        std::vector<std::string> methods;
    };
    // Scene files reach these classes through the registered names, so a renamed field or method
    // must be changed here and in the scenes alike.
    const Case cases[] = {{"PlayerController",
                           {"leftClick", "rightClick", "overlayPanel", "scoreText", "highScoreText", "moveSpeed"},
                           {"PlayGame", "GoToHome"}},
                          {"ClickLeft", {}, {}},
                          {"ClickRight", {}, {}},
                          {"Hazard", {"moveSpeed"}, {}},
                          {"InstantiateCars", {"carTemplates"}, {"WaitForInstantiate"}},
                          {"ScrollingBackground", {"scrollSpeed", "xAxis"}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const ClassInfo* info = GameRegistry().Find(c.cls);
        // An assertion, because the lines below read through the pointer, which is null for an
        // unknown class.
        ASSERT_TRUE(info);
        // Comparing the counts as well as the names means that an additional registered field
        // fails the test too, until the table above lists it.
        EXPECT_EQ(info->fields.size(), c.fields.size());
        for (const auto& f : c.fields) EXPECT_TRUE(info->FindField(f)) << f;
        EXPECT_EQ(info->methods.size(), c.methods.size());
        for (const auto& m : c.methods) EXPECT_TRUE(info->FindMethod(m)) << m;
    }
}

} // namespace
