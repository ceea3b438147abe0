// Reading a runner script before it plays: faults found up front, nothing of a faulty
// script written to the store, and the screenshot taken after the last step.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include "engine/builtin.hpp"
#include "runner.hpp"
#include "script.hpp"

using app::Json;

namespace {

// A run on the front end's plain fixture scene: a camera and a square.
app::RunOptions PlainRun() {
    const char* env = std::getenv("BRIMLOW_TEST_FIXTURES");
    app::RunOptions o;
    o.assets = std::filesystem::path(env ? env : "tests/fixtures") / "frontend";
    return o;
}

const engine::ComponentRegistry& EngineOnly() {
    static const engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        engine::RegisterEngineComponents(reg);
        return reg;
    }();
    return r;
}

TEST(Script, ValuesThatWouldBeCutShortAreRefused) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {R"({"store": {"Coins": 4294967296}})", "S: store value of \"Coins\" must be a whole number from"},
        {R"({"store": {"Coins": -2147483649}})", "S: store value of \"Coins\" must be a whole number from"},
        {R"({"seed": 4294967296})", "S: seed must be a whole number"},
        {R"({"steps": {"wait": 1}})", "S: steps must be an array"},
    };
    for (const Case& c : cases) {
        app::Script s;
        auto err = app::ReadScript(Json::parse(c.script), "S", "MainMenu", s);
        ASSERT_TRUE(err) << c.script;
        EXPECT_NE(err->find(c.message), std::string::npos) << c.script << " -> " << *err;
    }
    app::Script s;
    ASSERT_FALSE(
        app::ReadScript(Json::parse(R"({"store": {"Coins": 2147483647, "Low": -2147483648}, "seed": 4294967295})"), "S",
                        "MainMenu", s));
    EXPECT_EQ(s.scene, "MainMenu");
    EXPECT_EQ(s.seed, 4294967295u);
    ASSERT_EQ(s.store.size(), 2u);
}

TEST(Script, AFaultyScriptWritesNothingToTheDataFolder) {
    auto dir = std::filesystem::temp_directory_path() / ("brimlow-script-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    app::RunOptions o = PlainRun();
    o.dataDir = dir;
    // The first value is good, the second is not: the whole script is refused.
    app::RunResult r =
        app::RunScript(EngineOnly(), Json::parse(R"({"scene": "Plain", "store": {"Coins": 5, "Level": "x"}})"), o);
    EXPECT_EQ(r.exitCode, 2);
    app::RunResult after = app::RunScript(EngineOnly(), Json::parse(R"({"scene": "Plain"})"), o);
    ASSERT_EQ(after.exitCode, 0) << after.error;
    EXPECT_FALSE(after.report["store"].contains("Coins")) << after.report["store"];
    std::filesystem::remove_all(dir);
}

TEST(Script, TheClosingScreenshotComesAfterTheLastStepOfAScriptThatRanThrough) {
    std::vector<std::pair<std::string, uint64_t>> shots; // file, frame it was taken at
    app::RunOptions o = PlainRun();
    o.screenshot = [&](engine::World& world, const std::filesystem::path& file) {
        shots.emplace_back(file.string(), world.Time().frame);
        return file.filename() == "unwritable.png" ? std::string("cannot write the PNG") : std::string();
    };
    o.finalScreenshot = "end.png";
    app::RunResult r = app::RunScript(EngineOnly(), Json::parse(R"({"scene": "Plain", "steps": [{"frames": 3}]})"), o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].first, "end.png");
    EXPECT_EQ(shots[0].second, 3u);

    // A failed step: no picture of a half-played script.
    shots.clear();
    r = app::RunScript(EngineOnly(), Json::parse(R"({"scene": "Plain", "steps": [{"tap": "Nobody"}]})"), o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(shots.empty());

    o.finalScreenshot = "unwritable.png";
    r = app::RunScript(EngineOnly(), Json::parse(R"({"scene": "Plain"})"), o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.error, "script: --screenshot: cannot write the PNG");
    EXPECT_EQ(r.report["error"], r.error);
}

} // namespace
