// The demo's levels: finding the scripts in number order, and playing them one after
// another in one world, the way the window plays them, without a window.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

#include "autoplay.hpp"
#include "demo_scripts.hpp"
#include "engine/builtin.hpp"
#include "game.hpp"

using app::Json;

namespace {

// Built once on first use and shared by the worlds of the tests that need only engine components.
const engine::ComponentRegistry& EngineOnly() {
    static const engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        engine::RegisterEngineComponents(reg);
        return reg;
    }();
    return r;
}

// Settings for a world on the small "frontend" fixtures. Without the environment variable the path
// is relative, so the tests must then start in the folder that holds tests/fixtures.
engine::WorldConfig Plain() {
    const char* env = std::getenv("BRIMLOW_TEST_FIXTURES");
    engine::WorldConfig c;
    c.assets = std::filesystem::path(env ? env : "tests/fixtures") / "frontend";
    return c;
}

// A folder of playthrough files written by the test.
struct Folder {
    // The process id keeps test programs running side by side apart, and the clock count keeps
    // apart the folders that one process makes in turn.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("brimlow-autoplay-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    explicit Folder(const std::map<std::string, std::string>& files) {
        std::filesystem::create_directories(dir);
        // Each temporary stream closes at the end of its statement, so the text is in the file
        // before a test loads the folder.
        for (const auto& [name, text] : files) std::ofstream(dir / name) << text;
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

using demo_scripts::Scripts;

// Drives the demo as the window does, without drawing; at most `limit` frames.
long Drive(app::Autoplay& demo, engine::World& world, long limit = 100000) {
    // BeforeFrame comes first because it may refuse the frame, and a refused frame is not counted.
    // A result equal to `limit` means that the demo may still have had frames to play.
    long frames = 0;
    while (frames < limit && demo.BeforeFrame(world)) {
        world.Frame(demo.FrameTime());
        demo.AfterFrame(world);
        ++frames;
    }
    return frames;
}

TEST(LevelScripts, AreTheLevelFilesInNumberOrder) {
    // Names that come close to a level's: a leading zero, a letter after the number, no number.
    // Most hold text that is not JSON, so reading one as a level would fail the load.
    std::map<std::string, std::string> files = {{"LevelSelectionBack.json", "{}"},
                                                {"Level01.json", "not a level"},
                                                {"Level3x.json", "not a level"},
                                                {"Level.json", "not a level"},
                                                {"notes.txt", "not a script"}};
    for (int n = 1; n <= 10; ++n) files["Level" + std::to_string(n) + ".json"] = R"({"scene": "Plain"})";
    Folder f(files);
    std::vector<app::Script> scripts;
    auto err = app::LoadLevelScripts(f.dir, scripts);
    ASSERT_FALSE(err) << *err;
    std::vector<std::string> names;
    for (const auto& s : scripts) names.push_back(std::filesystem::path(s.name).filename().string());
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[0], "Level1.json");
    // By text Level10.json would sort right after Level1.json, so finding Level2.json here shows
    // that the numbers are compared.
    EXPECT_EQ(names[1], "Level2.json");
    EXPECT_EQ(names[9], "Level10.json");
}

// A gap is reported by the first missing number: with levels 1 and 3 present, the message names
// Level2.json.
TEST(LevelScripts, AFaultNamesTheFolderOrTheFile) {
    const std::string ok = R"({"scene": "Plain"})";
    struct Case {
        std::map<std::string, std::string> files;
        const char* file; // under the folder; empty: the folder
        const char* says;
    };
    const Case cases[] = {
        {{{"notes.txt", ok}}, "", ": no level scripts"},
        {{{"Level1.json", ok}, {"Level3.json", ok}}, "Level2.json", ": missing"},
        {{{"Level1.json", ok}, {"Level2.json", "{\"scene\": "}}, "Level2.json", ": broken JSON"},
        {{{"Level1.json", R"({"scene": "Plain", "speed": 2})"}}, "Level1.json", ": unknown key \"speed\""},
    };
    for (const Case& c : cases) {
        Folder f(c.files);
        std::vector<app::Script> scripts;
        auto err = app::LoadLevelScripts(f.dir, scripts);
        ASSERT_TRUE(err) << c.says;
        std::string want = (*c.file ? (f.dir / c.file).string() : f.dir.string()) + c.says;
        EXPECT_NE(err->find(want), std::string::npos) << *err;
        // Holds also where Level1.json is sound and Level2.json is not: a failed load gives no
        // partial list.
        EXPECT_TRUE(scripts.empty());
    }
    std::vector<app::Script> scripts;
    auto err = app::LoadLevelScripts("/nonexistent/playthroughs", scripts);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("/nonexistent/playthroughs: no playthroughs folder"), std::string::npos) << *err;
}

TEST(Autoplay, PlaysEachLevelInTurnThenStartsAgain) {
    engine::World world(EngineOnly(), Plain());
    std::vector<std::string> started;
    std::vector<int> draws;
    app::Autoplay::Options o;
    o.onStart = [&](const app::Script& s) {
        started.push_back(s.name);
        // Drawing here also fixes an order: a level must seed the generator before it calls the
        // hook.
        draws.push_back(world.Rng().Range(0, 1000000)); // each script starts from its own seed
    };
    app::Autoplay demo(Scripts({R"({"store": {"A": 1}, "seed": 7, "steps": [{"frames": 2}]})",
                                R"({"store": {"A": 2}, "seed": 8, "steps": [{"frames": 3}, {"snapshot": "x"}]})",
                                R"({"steps": [{"frames": 1}]})"}),
                       o);
    long frames = 0;
    // The second pass is counted only when the next one starts: 12 frames complete two passes, yet
    // the loop plays a 13th, from the third.
    while (demo.Passes() < 2) {
        ASSERT_TRUE(demo.BeforeFrame(world)) << demo.Error();
        world.Frame(demo.FrameTime());
        demo.AfterFrame(world);
        ++frames;
    }
    // Two passes of 2 + 3 + 1 frames, and the third pass begun.
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(started, (std::vector<std::string>{"L1", "L2", "L3", "L1", "L2", "L3", "L1"}));
    // L2 left 2 here and L3 sets nothing, so only a fresh start of L1 can give 1.
    EXPECT_EQ(world.Settings().GetInt("A", 0), 1); // the first level has begun again
    engine::Random seven, eight;
    seven.Seed(7);
    eight.Seed(8);
    EXPECT_EQ(draws[0], seven.Range(0, 1000000));
    EXPECT_EQ(draws[1], eight.Range(0, 1000000));
    EXPECT_EQ(draws[3], draws[0]);
    EXPECT_EQ(demo.ExitStatus(), 0);
}

TEST(Autoplay, OncePlaysOnePassAndASeedGivenHoldsForEveryLevel) {
    engine::World world(EngineOnly(), Plain());
    std::vector<int> draws;
    app::Autoplay::Options o;
    o.once = true;
    // Takes the place of the seeds 7 and 8 in the scripts, which is why both draws come out equal
    // below.
    o.seed = 3;
    o.onStart = [&](const app::Script&) { draws.push_back(world.Rng().Range(0, 1000000)); };
    app::Autoplay demo(
        Scripts({R"({"seed": 7, "steps": [{"frames": 2}]})", R"({"seed": 8, "steps": [{"wait": 0.05}]})"}), o);
    // The wait of 0.05 seconds takes three frames at the frame time a script has by default.
    EXPECT_EQ(Drive(demo, world), 2 + 3);
    EXPECT_EQ(demo.Passes(), 1);
    EXPECT_EQ(demo.ExitStatus(), 0);
    EXPECT_EQ(demo.Error(), "");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_FALSE(demo.BeforeFrame(world));
}

// `once` is not set, so the demo would normally start over after the last level. A pass that
// played no frame must end it instead, or it would go from level to level without end.
TEST(Autoplay, LevelsWithoutFramesDoNotSpin) {
    engine::World world(EngineOnly(), Plain());
    app::Autoplay demo(Scripts({R"({"steps": []})", R"({"steps": [{"snapshot": "s"}]})"}), {});
    EXPECT_EQ(Drive(demo, world, 10), 0);
    EXPECT_EQ(demo.ExitStatus(), 0);
}

TEST(Autoplay, AFailingStepOrABadSceneStopsTheDemoNamingIt) {
    struct Case {
        const char* second;
        int status;
        const char* says;
    };
    // Status 1 stands for a step that failed, 2 for a scene that could not be loaded. The first
    // level is good in both cases, so the fault is met in the middle of the demo.
    const Case cases[] = {
        {R"({"steps": [{"frames": 1}, {"tap": "Nobody"}]})", 1, "L2, step 2: tap: no active object \"Nobody\""},
        {R"({"scene": "Nowhere"})", 2, "Nowhere.json"},
    };
    for (const Case& c : cases) {
        engine::World world(EngineOnly(), Plain());
        app::Autoplay demo(Scripts({R"({"steps": [{"frames": 2}]})", c.second}), {});
        Drive(demo, world);
        EXPECT_EQ(demo.ExitStatus(), c.status) << c.second;
        EXPECT_NE(demo.Error().find(c.says), std::string::npos) << c.second << " -> " << demo.Error();
        EXPECT_EQ(demo.Playing(), nullptr);
        EXPECT_FALSE(demo.BeforeFrame(world));
    }
}

// The game's own levels, one after another in one world as the demo plays them: every
// level runs to its end and pays its reward.
TEST(Autoplay, EveryLevelOfTheGamePlaysThroughInOneWorld) {
    engine::WorldConfig config;
    config.assets = BRIMLOW_BUILD_ASSETS;
    engine::World world(Brimlow::GameRegistry(), config);
    std::vector<app::Script> scripts;
    auto err = app::LoadLevelScripts(config.assets / "playthroughs", scripts);
    ASSERT_FALSE(err) << *err;
    ASSERT_GE(scripts.size(), 9u);
    // The count is taken now because the scripts are moved into the demo below.
    const auto levels = static_cast<int>(scripts.size());
    app::Autoplay::Options o;
    o.once = true;
    std::vector<std::string> scenes;
    o.onStart = [&](const app::Script& s) { scenes.push_back(s.scene); };
    app::Autoplay demo(std::move(scripts), o);
    // The limit ends a level that never finishes; the pass count below would then be 0 and fail
    // the test.
    Drive(demo, world, 10'000'000);
    ASSERT_EQ(demo.ExitStatus(), 0) << demo.Error();
    EXPECT_EQ(demo.Passes(), 1);
    ASSERT_EQ(static_cast<int>(scenes.size()), levels);
    for (int i = 0; i < levels; ++i) EXPECT_EQ(scenes[i], "Level" + std::to_string(i + 1));
    // Each finished level sounds its fanfare (effect 18) once, and pays 100 to 149 coins.
    int fanfares = 0;
    // An entry without an index reads as -1 and is not counted.
    for (const auto& e : world.Journal().Section("effects")) fanfares += e.value("index", -1) == 18;
    EXPECT_EQ(fanfares, levels) << world.Journal().Section("effects").dump();
    EXPECT_GE(world.Settings().GetInt("Coins", 0), 100);
    EXPECT_EQ(world.FatalError(), std::nullopt);
}

} // namespace
