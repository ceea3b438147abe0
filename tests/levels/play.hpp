#pragma once
// Plays a real scene of the game from a playthrough script, as the program's headless
// runner does: the game's registry, the real assets, a fresh settings store in a new
// folder, real physics. Level tests check the report it returns.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game.hpp"
#include "runner.hpp"

namespace play {

using Json = nlohmann::json;

inline std::filesystem::path AssetsDir() {
    const char* env = std::getenv("BRIMLOW_TEST_ASSETS");
    return env ? env : "assets";
}

inline std::filesystem::path PlaythroughsDir() {
    const char* env = std::getenv("BRIMLOW_TEST_PLAYTHROUGHS");
    return env ? std::filesystem::path(env) : AssetsDir() / "playthroughs";
}

// A new empty data folder for one run, so every run starts from a fresh install.
inline std::filesystem::path FreshDataDir(const std::string& name) {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    auto dir = std::filesystem::temp_directory_path() / ("brimlow-play-" + name + "-" + std::to_string(stamp));
    std::filesystem::create_directories(dir);
    return dir;
}

struct Played {
    int exitCode = 0;
    std::string error;
    Json report;
    std::filesystem::path dataDir;
};

// Runs `assets/playthroughs/<file>`; a data folder may be given to continue an earlier run.
inline Played Run(const std::string& file, std::filesystem::path dataDir = {}) {
    app::RunOptions o;
    o.assets = AssetsDir();
    if (dataDir.empty()) dataDir = FreshDataDir(std::filesystem::path(file).stem().string());
    o.dataDir = dataDir;
    app::RunResult r = app::RunScriptFile(Brimlow::GameRegistry(), PlaythroughsDir() / file, o);
    return {r.exitCode, r.error, r.report, dataDir};
}

// Runs a script given inline (for short checks on a real scene).
inline Played RunInline(const Json& script, std::filesystem::path dataDir = {}) {
    app::RunOptions o;
    o.assets = AssetsDir();
    if (dataDir.empty()) dataDir = FreshDataDir("inline");
    o.dataDir = dataDir;
    app::RunResult r = app::RunScript(Brimlow::GameRegistry(), script, o);
    return {r.exitCode, r.error, r.report, dataDir};
}

inline const Json& Must(const Json* object, const std::string& what) {
    if (!object) throw std::runtime_error("no object " + what + " in the report");
    return *object;
}

inline const Json* Object(const Json& objects, const std::string& path);

// A suite whose tests all read one run of `Suite::kScript`, played once for the whole suite
// from a fresh store:
//   class Level3Play : public play::PlayedOnce<Level3Play> {
//   public:
//       static constexpr const char* kScript = "Level3.json";
//   };
template <typename Suite>
class PlayedOnce : public ::testing::Test {
protected:
    static void SetUpTestSuite() { played = new Played(play::Run(Suite::kScript)); }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(played->dataDir);
        delete played;
        played = nullptr;
    }
    static const Json& Report() { return played->report; }
    static const Json& Objects() { return played->report["objects"]; }
    static const Json& Snapshot(const std::string& name) { return played->report["snapshots"][name]["objects"]; }
    // An object of the final state, or of a snapshot; a missing one fails the test.
    static const Json& Final(const std::string& path) { return Must(Object(Report().at("objects"), path), path); }
    static const Json& At(const std::string& snapshot, const std::string& path) {
        return Must(Object(Report().at("snapshots").at(snapshot).at("objects"), path), snapshot + ":" + path);
    }

    static inline Played* played = nullptr;
};

inline const Json* Object(const Json& objects, const std::string& path) {
    for (const auto& o : objects)
        if (o.value("path", "") == path) return &o;
    return nullptr;
}

inline const Json* ObjectNamed(const Json& objects, const std::string& name) {
    for (const auto& o : objects)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

// The effect indices the sound manager was asked to play, in order.
inline std::vector<int> EffectIndices(const Json& report) {
    std::vector<int> out;
    for (const auto& e : report.value("effects", Json::array()))
        if (e.contains("index")) out.push_back(e["index"].get<int>());
    return out;
}

inline bool LogHas(const Json& report, const std::string& line) {
    for (const auto& l : report.value("log", Json::array()))
        if (l.is_string() && l.get<std::string>().find(line) != std::string::npos) return true;
    return false;
}

// An object of the report by path; a missing one fails the test.
inline const Json& Find(const Json& objects, const std::string& path) { return Must(Object(objects, path), path); }

struct Pos {
    float x, y, z;
};

inline Pos PositionOf(const Json& object) {
    const Json& p = object.at("position");
    return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
}

// Whether the object's first component of class `cls` is enabled; an object without one fails the test.
inline bool ComponentEnabled(const Json& object, const std::string& cls) {
    for (const auto& c : object.at("components"))
        if (c.at("class") == cls) return c.at("enabled").get<bool>();
    throw std::runtime_error(object.value("path", "?") + " has no " + cls);
}

inline bool ComponentEnabled(const Json& objects, const std::string& path, const std::string& cls) {
    return ComponentEnabled(Find(objects, path), cls);
}

// The stars lit on the complete panel, 1 to 3 from the first; -1 when a lit star follows an
// unlit one. `flag` is the field read: "active_self" (the star's own) or "active" (in the panel).
inline int LitStars(const Json& objects, const std::string& flag = "active_self") {
    int lit = 0;
    bool gap = false;
    for (int i = 1; i <= 3; ++i) {
        if (!Find(objects, "Interface/CompletePanel/Stars/Star" + std::to_string(i)).at(flag).get<bool>()) {
            gap = true;
            continue;
        }
        if (gap) return -1;
        ++lit;
    }
    return lit;
}

// The scene a report played first, to name it in messages.
inline std::string SceneOf(const Json& report) {
    const Json& scenes = report.value("scenes", Json::array());
    return scenes.empty() ? std::string("?") : scenes[0].value("name", "?");
}

// The end of a completed level: the complete panel active, level `unlocked` open in the store,
// a reward of 100 to 149 coins shown on the panel, and 1 to 3 stars lit from the first.
inline void ExpectCompleted(const Json& report, int unlocked, const std::string& starFlag = "active_self") {
    const std::string scene = SceneOf(report);
    const Json& objects = report.at("objects");
    EXPECT_TRUE(Find(objects, "Interface/CompletePanel").at("active").get<bool>()) << scene << ": panel not shown";
    const Json& store = report.at("store");
    EXPECT_EQ(store.value("Level", Json()), unlocked) << scene << ": unlocked level";
    int coins = store.value("Coins", -1);
    EXPECT_GE(coins, 100) << scene << ": reward";
    EXPECT_LE(coins, 149) << scene << ": reward";
    EXPECT_EQ(Find(objects, "Interface/CompletePanel/Coins").at("text"), std::to_string(coins))
        << scene << ": coins on the panel";
    int stars = LitStars(objects, starFlag);
    EXPECT_GE(stars, 1) << scene << ": stars lit from the first";
    EXPECT_LE(stars, 3) << scene << ": stars";
}

} // namespace play
