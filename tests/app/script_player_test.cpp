// The step-by-step script player on a plain scene: what each step hands the world frame by
// frame, steps without frames, and failures named by step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/builtin.hpp"
#include "runner.hpp"
#include "script_player.hpp"

using app::Json;

namespace {

// Without the environment variable the path is relative, so the tests then have to run from the
// folder that holds tests/fixtures.
std::filesystem::path PlainAssets() {
    const char* env = std::getenv("BRIMLOW_TEST_FIXTURES");
    return std::filesystem::path(env ? env : "tests/fixtures") / "frontend";
}

// The registry is a function-local static: it is built on the first call and outlives each
// fixture's world, which is constructed from this reference.
const engine::ComponentRegistry& EngineOnly() {
    static const engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        engine::RegisterEngineComponents(reg);
        return reg;
    }();
    return r;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own world and no
// input or time left over from another.
struct Player : ::testing::Test {
    engine::World world{EngineOnly(), [] {
                            engine::WorldConfig c;
                            c.assets = PlainAssets();
                            return c;
                        }()};
    // The scene is loaded before a test can call Make, so steps that name an object such as
    // "Square" have something to find.
    Player() { world.LoadSceneNow("Plain"); }

    // "S" is the label that opens error messages, as in "S, step 2: ...". At the default 0.02 s a
    // frame, a step of 0.05 s takes three frames, since 2.5 is rounded up.
    app::ScriptPlayer Make(const std::string& steps, double frameTime = 0.02) {
        return app::ScriptPlayer(world, Json::parse(steps), "S", frameTime);
    }
    // Plays to the end, keeping the input the world was given for each frame.
    std::vector<engine::InputState> PlayAll(app::ScriptPlayer& p) {
        std::vector<engine::InputState> seen;
        // NextFrame sets up the input, Frame runs the world on it and FrameDone closes the frame,
        // in that order. The loop ends both when the script is finished and when a step fails, so
        // callers check Failed or Error to tell which.
        while (p.NextFrame()) {
            // Copied before Frame runs, so the record is what the step handed over and not what
            // the frame left behind.
            seen.push_back(world.Input());
            world.Frame(p.FrameTime());
            p.FrameDone();
        }
        return seen;
    }
    // Takes a point on the z = 0 plane and drops the depth, which leaves pixels to compare with
    // the pointer.
    engine::Vec2 Screen(float x, float y) {
        engine::Vec3 s = world.MainCamera()->WorldToScreen({x, y, 0});
        return {s.x, s.y};
    }
};

// Each frame as letters: P pressed, H held, R released, k key down, K key held; "-" none.
std::string Letters(const std::vector<engine::InputState>& frames) {
    std::string out;
    for (const auto& in : frames) {
        std::string f;
        if (in.pressed) f += 'P';
        if (in.held) f += 'H';
        if (in.released) f += 'R';
        if (in.KeyDown(engine::Key::Space)) f += 'k';
        if (in.KeyHeld(engine::Key::Space)) f += 'K';
        // Frames are joined by single spaces and an idle one still leaves "-", so the number of
        // words equals the number of frames.
        out += (out.empty() ? "" : " ") + (f.empty() ? std::string("-") : f);
    }
    return out;
}

TEST_F(Player, EachStepHandsTheWorldItsFramesInput) {
    struct Case {
        const char* steps;
        const char* frames;
    };
    // A tap is a press frame and a release frame. A key without "seconds" is down for one frame,
    // and with 0.05 s for three. Zero-length steps and snapshots use no frame, so the fifth case
    // shows only the two frames of its 0.04 s wait.
    const Case cases[] = {
        {R"([{"tap": "Square"}, {"frames": 1}])", "PH R -"},
        {R"([{"press": [1, 1]}, {"move": [2, 2]}, {"frames": 1}, {"release": true}, {"frames": 1}])", "PH H H R -"},
        {R"([{"key": "space", "seconds": 0.05}, {"frames": 1}])", "kK K K -"},
        {R"([{"key": "space"}, {"wait": 0.05}])", "kK - - -"},
        {R"([{"frames": 0}, {"wait": 0}, {"snapshot": "s"}, {"wait": 0.04}])", "- -"},
        {R"([{"drag": "Square", "to": [1, 0], "seconds": 0.04}])", "PH H H R"},
    };
    for (const Case& c : cases) {
        app::ScriptPlayer p = Make(c.steps);
        EXPECT_EQ(Letters(PlayAll(p)), c.frames) << c.steps;
        // Checked apart from the letters, because a script that failed after its last expected
        // frame would still give the right string.
        EXPECT_FALSE(p.Failed()) << c.steps << ": " << p.Error();
    }
}

TEST_F(Player, ADragMovesInAStraightLineFromTheObjectToTheTarget) {
    app::ScriptPlayer p = Make(R"([{"drag": "Square", "to": [2, 1], "seconds": 0.1}])");
    std::vector<engine::InputState> frames = PlayAll(p);
    ASSERT_EQ(frames.size(), 7u); // a press, five moves, a release
    for (size_t k = 0; k < frames.size(); ++k) {
        // Frame 0 is the press at the start, frames 1 to 5 each move a fifth of the way, and the
        // release at k = 6 is held to 5 so it stays on the target. For k = 2, f is 0.4 and the
        // pointer should be over world point (0.8, 0.4).
        float f = static_cast<float>(std::min<size_t>(k, 5)) / 5.0f;
        engine::Vec2 want = Screen(2 * f, f);
        EXPECT_NEAR(frames[k].pointer.x, want.x, 1e-3) << "frame " << k;
        EXPECT_NEAR(frames[k].pointer.y, want.y, 1e-3) << "frame " << k;
    }
    EXPECT_NEAR(p.PointerInWorld().x, 2, 1e-6);
    EXPECT_EQ(p.Frames(), 7);
}

TEST_F(Player, StepsAfterTheLastFrameStillRun) {
    app::ScriptPlayer p = Make(R"([{"frames": 2}, {"snapshot": "end"}])");
    // The snapshot uses no frame of its own: it runs inside the third NextFrame call, the one that
    // returns false.
    EXPECT_EQ(PlayAll(p).size(), 2u);
    EXPECT_FALSE(p.Failed());
    ASSERT_TRUE(p.Snapshots().contains("end"));
    EXPECT_EQ(p.Snapshots()["end"]["frames"], 2);
    EXPECT_FALSE(p.NextFrame());
}

TEST_F(Player, SnapshotsReadBackAsTheWorldWasAtTheirStep) {
    // A name taken again keeps the later record, whether the first was read in between ("a")
    // or not ("b"), and every value reads back as it was written (the report is made from these).
    app::ScriptPlayer p = Make(R"([{"frames": 1}, {"snapshot": "a"}, {"frames": 1}, {"snapshot": "b"}, {"frames": 1},
                 {"snapshot": "a"}, {"snapshot": "b"}])",
                               0.1);
    std::string early;
    while (p.NextFrame()) {
        // Frames counts finished frames, so this is true while the second frame is being prepared,
        // just after the first "a" was taken. Reading here forces a look at the snapshots before
        // "a" is taken again.
        if (p.Frames() == 1) early = p.Snapshots().dump();
        world.Frame(p.FrameTime());
        p.FrameDone();
    }
    EXPECT_NE(early.find("\"frames\":1"), std::string::npos) << early;
    // The last two snapshots are taken in the NextFrame call that ends the loop, and the world has
    // not run since, so its present state must match them.
    const std::string now = app::DescribeObjects(world).dump();
    const Json& all = p.Snapshots();
    ASSERT_EQ(all.size(), 2u);
    for (const char* name : {"a", "b"}) {
        EXPECT_EQ(all[name]["frames"], 3) << name;
        // Compared exactly, without a tolerance: the time has to come back as the same double.
        EXPECT_EQ(all[name]["time"].get<double>(), world.Time().unscaledTime) << name;
        EXPECT_EQ(all[name]["objects"].dump(), now) << name;
    }
    // Taking the snapshots hands over both records and leaves the player with none.
    EXPECT_EQ(p.TakeSnapshots().size(), 2u);
    EXPECT_TRUE(p.Snapshots().empty());
}

TEST_F(Player, AFailureNamesTheStepAndEndsThePlay) {
    app::ScriptPlayer p = Make(R"([{"frames": 1}, {"tap": "Nobody"}, {"frames": 5}])");
    // Only the frame of step 1 is played. The tap fails when the player reaches it, and the five
    // frames after it are never started.
    EXPECT_EQ(PlayAll(p).size(), 1u);
    EXPECT_TRUE(p.Failed());
    EXPECT_EQ(p.Error(), "S, step 2: tap: no active object \"Nobody\"");
    EXPECT_FALSE(p.NextFrame());

    // A fault met while a step's frame ran is told under that step.
    app::ScriptPlayer q = Make(R"([{"frames": 1}, {"wait": 1}])");
    ASSERT_TRUE(q.NextFrame());
    world.Frame(q.FrameTime());
    q.FrameDone();
    // The second call moves on to the wait, so the player now stands at step 2.
    ASSERT_TRUE(q.NextFrame());
    // The caller gives only the bare message; the player puts the label and step number in front,
    // and the rest of the one-second wait is dropped.
    q.Fail("the frame threw");
    EXPECT_EQ(q.Error(), "S, step 2: the frame threw");
    EXPECT_FALSE(q.NextFrame());
}

TEST_F(Player, MistypedTimesAreToldPlainly) {
    struct Case {
        const char* steps;
        const char* message;
    };
    const Case cases[] = {
        {R"([{"drag": "Square", "to": [1, 1], "seconds": "slow"}])", "S, step 1: drag: \"seconds\" must be a number"},
        {R"([{"key": "space", "seconds": true}])", "S, step 1: key: \"seconds\" must be a number"},
    };
    for (const Case& c : cases) {
        app::ScriptPlayer p = Make(c.steps);
        // No frame may be handed out, not even the press that would open the drag or the key. The
        // second case also shows that true is not accepted as the number 1.
        EXPECT_TRUE(PlayAll(p).empty()) << c.steps;
        EXPECT_NE(p.Error().find(c.message), std::string::npos) << c.steps << " -> " << p.Error();
    }
}

} // namespace
