// Every scene the game ships loads with the game's components and runs a few frames
// without a warning: a broken scene, piece, animation or missing picture shows up here
// before a player meets it.
#include "play.hpp"

TEST(Scenes, EveryShippedSceneLoadsAndRunsCleanly) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(play::AssetsDir() / "scenes"))
        if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        play::Played r = play::RunInline({{"scene", name}, {"steps", {{{"frames", 5}}}}});
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.error;
        EXPECT_EQ(r.report.value("warnings", play::Json::array()), play::Json::array()) << name;
        std::filesystem::remove_all(r.dataDir);
    }
}
