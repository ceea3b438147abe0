// Input storms and odd frame timing on the real scenes: thousands of presses and releases
// in a second, presses far outside the screen, a release with no press, a second press
// while the first is held (a second finger getting through), frames of no time and of
// several seconds, the time scale at 0 for minutes, a paused game waited on for ten
// minutes. Nothing may crash, warn, lose or duplicate an object, and the scene's
// playthrough must still play through. Every level with a playthrough takes part.
#include <algorithm>
#include <fstream>
#include <map>

#include "play.hpp"

namespace {

using play::Json;

Json ReadPlaythrough(const std::string& file) {
    std::ifstream in(play::PlaythroughsDir() / file);
    return Json::parse(in);
}

// How many objects of each path a snapshot holds.
std::map<std::string, int> PathCounts(const Json& objects) {
    std::map<std::string, int> counts;
    for (const auto& o : objects) ++counts[o.at("path").get<std::string>()];
    return counts;
}

// The storm: every step is a whole frame, and no press lands on the screen.
Json StormSteps(double frameTime) {
    const Json offScreen = Json::array({Json::array({-1000.0, -1000.0}), Json::array({1000.0, 1000.0}),
                                        Json::array({0.0, 60.0}), Json::array({-60.0, 0.0})});
    Json steps = Json::array();
    steps.push_back({{"release", true}}); // a release that no press came before
    steps.push_back({{"snapshot", "before-storm"}});
    steps.push_back({{"frame_time", 0.00025}}); // 4000 frames: 2000 presses and releases in one second
    for (size_t i = 0; i < 2000; ++i) {
        steps.push_back({{"press", offScreen[i % offScreen.size()]}});
        steps.push_back({{"release", true}});
    }
    steps.push_back({{"release", true}});
    // Two fingers: a second press while the first is held, then both let go.
    steps.push_back({{"press", offScreen[0]}});
    steps.push_back({{"press", offScreen[1]}});
    steps.push_back({{"move", offScreen[2]}});
    steps.push_back({{"release", true}});
    steps.push_back({{"release", true}});
    steps.push_back({{"frame_time", 0.0}}); // frames in which no time passes
    steps.push_back({{"press", offScreen[0]}});
    steps.push_back({{"frames", 300}});
    steps.push_back({{"move", offScreen[1]}});
    steps.push_back({{"release", true}});
    steps.push_back({{"frame_time", 4.0}}); // a few very long frames
    steps.push_back({{"frames", 5}});
    steps.push_back({{"press", offScreen[2]}});
    steps.push_back({{"release", true}});
    // The game held at a time scale of 0 for two minutes, pressed on now and then.
    steps.push_back({{"frame_time", frameTime}});
    steps.push_back({{"time_scale", 0}});
    steps.push_back({{"wait", 60}});
    steps.push_back({{"press", offScreen[3]}});
    steps.push_back({{"release", true}});
    steps.push_back({{"wait", 60}});
    steps.push_back({{"time_scale", 1}});
    steps.push_back({{"frames", 2}});
    steps.push_back({{"snapshot", "after-storm"}});
    return steps;
}

// The playthrough with `before` run ahead of its own steps, in the same session.
Json WithStepsFirst(const Json& playthrough, const Json& before) {
    Json script = playthrough;
    script.erase("comment");
    Json steps = before;
    for (const auto& s : playthrough.at("steps")) steps.push_back(s);
    script["steps"] = steps;
    return script;
}

struct StormCase {
    std::string playthrough;
    bool paused; // the scene opens paused: wait on it instead of storming it
};

void PrintTo(const StormCase& c, std::ostream* os) { *os << c.playthrough; }

class Storm : public ::testing::TestWithParam<StormCase> {};

TEST_P(Storm, LeavesEveryObjectInPlaceAndThePlaythroughStillPlays) {
    const Json playthrough = ReadPlaythrough(GetParam().playthrough);
    const double frameTime = playthrough.value("frame_time", 1.0 / 60.0);
    Json before;
    if (GetParam().paused) {
        before = Json::array({Json{{"frames", 2}}, Json{{"snapshot", "before-storm"}}, Json{{"wait", 600}},
                              Json{{"snapshot", "after-storm"}}});
    } else {
        before = StormSteps(frameTime);
    }

    play::Played plain = play::RunInline(playthrough);
    play::Played stormed = play::RunInline(WithStepsFirst(playthrough, before));
    std::filesystem::remove_all(plain.dataDir);
    std::filesystem::remove_all(stormed.dataDir);

    ASSERT_EQ(plain.exitCode, 0) << plain.error;
    ASSERT_EQ(stormed.exitCode, 0) << stormed.error;
    const Json& report = stormed.report;
    EXPECT_EQ(report.at("warnings"), Json::array());
    EXPECT_EQ(PathCounts(report.at("snapshots").at("before-storm").at("objects")),
              PathCounts(report.at("snapshots").at("after-storm").at("objects")));
    // The playthrough ends where it ends without the storm.
    EXPECT_EQ(report.at("scene"), plain.report.at("scene"));
    // Coins won are drawn at random, and the storm draws numbers of its own: the same keys
    // are stored, and every value but the coins is the same.
    Json store = report.at("store"), plainStore = plain.report.at("store");
    EXPECT_EQ(store.contains("Coins"), plainStore.contains("Coins"));
    store.erase("Coins");
    plainStore.erase("Coins");
    EXPECT_EQ(store, plainStore);
    EXPECT_EQ(PathCounts(report.at("objects")), PathCounts(plain.report.at("objects")));
}

// The folder of the playthrough scripts; while tests are listed (no test environment yet)
// it is the source tree's, found from this file.
std::filesystem::path ScriptsDir() {
    if (std::getenv("BRIMLOW_TEST_PLAYTHROUGHS") != nullptr) return play::PlaythroughsDir();
    return std::filesystem::path(__FILE__).parent_path() / "../../assets/playthroughs";
}

// N for a file named LevelN.json, else 0.
int LevelNumber(const std::string& file) {
    const std::string head = "Level", tail = ".json";
    if (file.size() <= head.size() + tail.size() || !file.starts_with(head) || !file.ends_with(tail)) return 0;
    const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    if (digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(digits);
}

// Every level that has a playthrough (LevelN.json), in level order, then the main menu and
// the car game, which opens paused.
std::vector<StormCase> StormCases() {
    std::vector<std::pair<int, std::string>> levels;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ScriptsDir(), ec)) {
        const std::string file = entry.path().filename().string();
        if (const int n = LevelNumber(file); n > 0) levels.emplace_back(n, file);
    }
    std::sort(levels.begin(), levels.end());
    std::vector<std::string> names;
    for (const auto& l : levels) names.push_back(l.second);
    names.push_back("MainMenuFirstRun.json");
    names.push_back("MiniCar.json");
    std::vector<StormCase> cases;
    for (const auto& n : names) cases.push_back({n, n == "MiniCar.json"});
    return cases;
}

TEST(StormCases, EveryLevelWithAPlaythroughTakesPart) {
    const auto cases = StormCases();
    ASSERT_GE(cases.size(), 11u) << "levels 1 to 9, the main menu and the car game";
    for (int n = 1; n <= 9; ++n) {
        const std::string want = "Level" + std::to_string(n) + ".json";
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const StormCase& c) { return c.playthrough == want; }))
            << want;
    }
}

INSTANTIATE_TEST_SUITE_P(RealScenes, Storm, ::testing::ValuesIn(StormCases()), [](const auto& caseInfo) {
    std::string name = std::filesystem::path(caseInfo.param.playthrough).stem().string();
    name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
    return name;
});

} // namespace
