// Small authored menu scenes played through the headless runner: every field and button
// call the menus use loads from a scene file, and the report shows what the player sees.
#include <unistd.h>

#include <filesystem>

#include "game_test_support.hpp"
#include "runner.hpp"

using namespace game_testing;

namespace {

// Searches the report's object list for a full path. The result points into the list passed in, so
// that report must stay alive while it is used. It is null when the path is absent, which is how a
// test checks that an object is gone.
const nlohmann::json* FindObject(const nlohmann::json& objects, const std::string& path) {
    for (const auto& o : objects)
        if (o["path"] == path) return &o;
    return nullptr;
}

class MenuScenes : public ::testing::Test {
protected:
    // Removes the data folder only if a persistent run made one. The error code overload keeps a
    // failed removal from throwing out of the destructor.
    ~MenuScenes() override {
        std::error_code ec;
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    }
    // Plays a script to its end and requires exit code 0 and a report without warnings. A run that
    // is meant to fail has to call app::RunScript directly. With persistent set, all calls within
    // one test share a data folder, so a later run sees what an earlier one stored.
    app::RunResult Play(const nlohmann::json& script, bool persistent = false) {
        app::RunOptions options;
        options.assets = FixturesDir() / "game";
        if (persistent) {
            // The folder is made on the first persistent call and reused afterwards. The process
            // id and the test name keep test processes running side by side apart.
            if (dataDir.empty()) {
                dataDir = std::filesystem::temp_directory_path() /
                          ("brimlow-menu-" + std::to_string(::getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
                std::filesystem::create_directories(dataDir);
            }
            options.dataDir = dataDir;
        }
        app::RunResult r = app::RunScript(registry, script, options);
        EXPECT_EQ(r.exitCode, 0) << r.error;
        EXPECT_TRUE(r.report["warnings"].empty()) << r.report["warnings"].dump();
        return r;
    }
    // Names of the ad calls in the order they were made, so tests can compare the whole sequence.
    static std::vector<std::string> Calls(const nlohmann::json& report) {
        std::vector<std::string> out;
        for (const auto& a : report["ads"]) out.push_back(a["call"].get<std::string>());
        return out;
    }

    const engine::ComponentRegistry& registry = Brimlow::GameRegistry();
    std::filesystem::path dataDir;
};

TEST_F(MenuScenes, MainMenuFirstRunEscapeAndPlay) {
    // The store seeds the coins but no acceptance, which makes this a first run with the policy
    // open. After accepting, Escape opens and then closes the exit panel. The play button is
    // picked by the call it makes and its argument instead of by path, and the last wait of 3.1
    // seconds outlasts the three-second loading screen.
    nlohmann::json script = {{"scene", "MenuDemo"},
                             {"store", {{"Coins", 77}}},
                             {"steps",
                              {{{"frames", 2}},
                               {{"snapshot", "start"}},
                               {{"wait", 0.6}},
                               {{"button", "Canvas/PolicyPanel/Dialog/Accept"}},
                               {{"key", "escape"}},
                               {{"snapshot", "exit"}},
                               {{"key", "escape"}},
                               {{"button", {{"calls", "LoadScene"}, {"arg", "Level3"}}}},
                               {{"snapshot", "loading"}},
                               {{"wait", 3.1}}}}};
    app::RunResult r = Play(script);
    const auto& report = r.report;

    const auto& start = report["snapshots"]["start"]["objects"];
    EXPECT_EQ((*FindObject(start, "Canvas/Coins"))["text"], "77");
    EXPECT_TRUE((*FindObject(start, "Canvas/PolicyPanel"))["active"].get<bool>()); // first run
    EXPECT_TRUE((*FindObject(report["snapshots"]["exit"]["objects"], "Canvas/ExitPanel"))["active"].get<bool>());
    EXPECT_TRUE((*FindObject(report["snapshots"]["loading"]["objects"], "Canvas/LoadingPanel"))["active"].get<bool>());

    EXPECT_EQ(report["store"]["accept"], 1);
    EXPECT_EQ(Calls(report),
              (std::vector<std::string>{"Initialize", "ShowBanner", "ShowInterstitial", "ShowInterstitial"}));
    // Guards the index below: entry 0 is the starting scene and entry 1 the level that was loaded.
    ASSERT_EQ(report["scenes"].size(), 2u);
    EXPECT_EQ(report["scenes"][1]["name"], "Level3");
    // The level should arrive 3 seconds after the loading snapshot. The tolerance is two frames at
    // 60 per second, about 0.033 seconds.
    EXPECT_NEAR(report["scenes"][1]["time"].get<double>() - report["snapshots"]["loading"]["time"].get<double>(), 3.0,
                2.0 / 60);
    // The services came along; the menu did not.
    EXPECT_NE(FindObject(report["objects"], "Services"), nullptr);
    EXPECT_EQ(FindObject(report["objects"], "Menu"), nullptr);
    // The count covers both scenes, so a second start of the music on entering the level would
    // make it 2.
    int musicStarts = 0;
    for (const auto& e : report["effects"]) musicStarts += e["op"] == "PlayMusic";
    EXPECT_EQ(musicStarts, 1);
}

// The first run switches the sound off and the second reads that choice from the same data folder.
// The music button, left alone, must still show its "on" picture, which proves that only one
// switch was changed.
TEST_F(MenuScenes, ASwitchedOffSoundStaysOffAfterARestart) {
    Play({{"scene", "MenuDemo"}, {"steps", {{{"frames", 1}}, {{"button", "Canvas/SoundBtn"}}, {{"frames", 1}}}}}, true);
    app::RunResult second = Play({{"scene", "MenuDemo"}, {"steps", {{{"frames", 2}}}}}, true);
    const auto& objects = second.report["objects"];
    EXPECT_EQ(second.report["store"]["SoundOn"], 0);
    EXPECT_EQ((*FindObject(objects, "Canvas/SoundBtn"))["image"]["sprite"], "art/off.svg");
    EXPECT_EQ((*FindObject(objects, "Canvas/MusicBtn"))["image"]["sprite"], "art/on.svg");
}

TEST_F(MenuScenes, LevelSelectionLocksAndLeavesForTheCarGameWithoutTheBanner) {
    nlohmann::json script = {{"scene", "SelectionDemo"},
                             {"store", {{"Level", 2}, {"Coins", 5}}},
                             {"steps", {{{"frames", 3}}, {{"button", "Canvas/Car"}}}}};
    // Called directly, since Play would report the expected exit code 1 as a failure. No data
    // folder is set.
    app::RunResult locked = app::RunScript(registry, script, [] {
        app::RunOptions o;
        o.assets = FixturesDir() / "game";
        return o;
    }());
    EXPECT_EQ(locked.exitCode, 1); // the third button is locked
    EXPECT_NE(locked.error.find("not interactable"), std::string::npos) << locked.error;
    // The report is filled in even though the run stopped with an error, so the state at that
    // moment can still be checked.
    const auto& objects = locked.report["objects"];
    EXPECT_EQ((*FindObject(objects, "Canvas/Coins"))["text"], "5");
    EXPECT_TRUE((*FindObject(objects, "Canvas/Car/Lock3"))["image"]["enabled"].get<bool>());
    EXPECT_FALSE((*FindObject(objects, "Canvas/Level2/Lock2"))["image"]["enabled"].get<bool>()); // open, as authored

    // Level 3 in place of 2 is what opens the third button. The added wait lets the three-second
    // loading finish.
    script["store"]["Level"] = 3;
    script["steps"].push_back({{"wait", 3.1}});
    app::RunResult open = Play(script);
    EXPECT_EQ(Calls(open.report), std::vector<std::string>{"HideBanner"});
    EXPECT_EQ(open.report["scenes"].back()["name"], "MiniCar");
}

} // namespace
