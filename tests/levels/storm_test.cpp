// Input storms and odd frame timing on the real scenes: thousands of presses and releases
// in a second, presses far outside the screen, a release with no press, frames of no time
// and of several seconds, a paused game waited on for ten minutes. Nothing may crash,
// warn, lose or duplicate an object, and the scene's playthrough must still play through.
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
    steps.push_back({{"frame_time", 0.0005}}); // 2000 frames a second
    for (size_t i = 0; i < 1500; ++i) {
        steps.push_back({{"press", offScreen[i % offScreen.size()]}});
        steps.push_back({{"release", true}});
    }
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
    steps.push_back({{"frame_time", frameTime}});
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
    const char* playthrough;
    bool paused; // the scene opens paused: wait on it instead of storming it
};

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

INSTANTIATE_TEST_SUITE_P(RealScenes, Storm,
                         ::testing::Values(StormCase{"Level1.json", false}, StormCase{"Level2.json", false},
                                           StormCase{"Level3.json", false}, StormCase{"Level4.json", false},
                                           StormCase{"MainMenuFirstRun.json", false}, StormCase{"MiniCar.json", true}),
                         [](const auto& caseInfo) {
                             std::string name = std::filesystem::path(caseInfo.param.playthrough).stem().string();
                             name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                             return name;
                         });

} // namespace
