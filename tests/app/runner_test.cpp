// The headless runner end to end: a small demo scene with recording components, played
// from scripts, and the program's command line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "runner.hpp"

using namespace engine;
using app::Json;

namespace {

// Logs presses and releases, and says what a button tells it.
struct Clicker : Component {
    std::string label;
    int presses = 0;
    void OnPointerPress() override { GetWorld().Log().Debug(label + " pressed " + std::to_string(++presses)); }
    void OnPointerRelease() override { GetWorld().Log().Debug(label + " released"); }
    // Described as a method, so a button can call it by name with a text argument. Opening an
    // address leaves a trace in the report's `urls`, where the first test looks for it.
    void Say(std::string s) {
        GetWorld().Log().Debug(label + " says " + s);
        GetWorld().GetPlatform().OpenUrl("https://example.org/" + s);
    }
    static void Describe(ClassBuilder<Clicker>& c) { c.Field("label", &Clicker::label).Method("Say", &Clicker::Say); }
};

// Follows the pointer while held, like the game's draggable objects.
struct Follower : Component {
    bool held = false;
    void OnPointerPress() override { held = true; }
    void OnPointerRelease() override { held = false; }
    // The pointer callbacks decide whether the object is held; this only moves it, so a drag step
    // shows up as a position that changes frame by frame.
    void OnFrame() override {
        if (!held) return;
        Camera* cam = GetWorld().MainCamera();
        Vec3 p = cam->ScreenToWorld({GetWorld().Input().pointer.x, GetWorld().Input().pointer.y, 0});
        Object().SetPosition({p.x, p.y, 0});
    }
};

// Counts what enters it and shows the count in the label.
struct Goal : Component {
    int count = 0;
    // The journal section `effects` is what the report shows under that name, with the unscaled
    // time of the entry. The label gets the new count, so one drop on the goal leaves the text
    // "1".
    void OnTriggerEnter(Collider& other) override {
        GetWorld().Log().Debug("goal " + other.Object().Name());
        GetWorld().Journal().Add("effects", {{"index", 3}, {"op", "PlayEffect"}, {"played", true}},
                                 GetWorld().Time().unscaledTime);
        if (auto* t = GetWorld().FindByPath("Canvas/Label")->GetComponent<Text>()) t->text = std::to_string(++count);
    }
};

// One registry for the whole program, built on the first call. The names given here are those that
// the demo scene, the component selectors and the report use, so a rename must reach all of them.
ComponentRegistry& Reg() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Clicker>("Demo::Clicker");
        reg.Add<Follower>("Demo::Follower");
        reg.Add<Goal>("Demo::Goal");
        return reg;
    }();
    return r;
}

std::filesystem::path Assets() {
    const char* env = std::getenv("BRIMLOW_TEST_FIXTURES");
    return std::filesystem::path(env ? env : "tests/fixtures") / "app";
}

// Sets nothing but the assets folder: with no screenshot function a screenshot step fails, which
// one of the bad steps below relies on.
app::RunResult Play(const Json& script) {
    app::RunOptions o;
    o.assets = Assets();
    return app::RunScript(Reg(), script, o);
}

// The pointer leads into `objects`, so it is valid only while that report lives; null means that
// no object has the path.
const Json* FindObject(const Json& objects, const std::string& path) {
    for (const auto& o : objects)
        if (o["path"] == path) return &o;
    return nullptr;
}

TEST(Runner, PlaysTheDemoAndReportsWhatHappened) {
    Json script = Json::parse(R"({
        "scene": "Demo", "frame_time": 0.02, "seed": 3, "store": {"Coins": 7},
        "steps": [ {"wait": 0.1}, {"tap": "Box"}, {"snapshot": "before"},
                   {"drag": "Ball", "to": "Goal", "seconds": 0.2},
                   {"button": {"calls": "Say", "arg": "hello"}}, {"frames": 2} ] })");
    app::RunResult r = Play(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& rep = r.report;
    // 5 waited + 2 tap + 1 press + 10 moves + 1 release + 1 button + 2 frames
    EXPECT_EQ(rep["frames"], 22);
    // Time follows from the frames alone: 22 frames of 0.02 seconds give 0.44, whatever the test
    // took on the real clock.
    EXPECT_NEAR(rep["time"].get<double>(), 22 * 0.02, 1e-9);
    EXPECT_EQ(rep["scene"], "Demo");
    EXPECT_EQ(rep["store"]["Coins"], 7);
    EXPECT_EQ(rep["log"], Json::parse(R"(["box pressed 1", "box released", "goal Ball", "box says hello"])"));
    EXPECT_EQ(rep["urls"], Json::parse(R"(["https://example.org/hello"])"));
    ASSERT_EQ(rep["effects"].size(), 1u);
    EXPECT_EQ(rep["effects"][0]["index"], 3);
    // The wait and the tap before the drag take 7 frames, or 0.14 seconds, so an earlier time
    // would mean that the goal was reached too soon.
    EXPECT_GT(rep["effects"][0]["time"].get<double>(), 0.14);
    EXPECT_EQ(rep["quit"], false);
    ASSERT_EQ(rep["scenes"].size(), 1u);
    EXPECT_EQ(rep["scenes"][0]["name"], "Demo");

    const Json* ball = FindObject(rep["objects"], "Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_NEAR((*ball)["position"][0].get<double>(), 2.0, 1e-3);
    EXPECT_NEAR((*ball)["position"][1].get<double>(), 3.0, 1e-3);
    const Json* label = FindObject(rep["objects"], "Canvas/Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ((*label)["text"], "1");
    const Json* box = FindObject(rep["objects"], "Box");
    EXPECT_EQ((*box)["sprite"]["order"], 2);
    // Index 2 is the third component, so the report must keep the object's order of components.
    EXPECT_EQ((*box)["components"][2], Json::parse(R"({"class": "Demo::Clicker", "enabled": true})"));
    // The snapshot was taken before the drag: the ball was still at its start.
    const Json* early = FindObject(rep["snapshots"]["before"]["objects"], "Ball");
    ASSERT_NE(early, nullptr);
    EXPECT_NEAR((*early)["position"][1].get<double>(), 0.0, 1e-3);
}

TEST(Runner, SelectorsFindObjectsByComponentTagAndIndex) {
    Json script = Json::parse(R"({"scene": "Demo", "steps": [
        {"tap": {"component": "Demo::Clicker"}}, {"tap": {"tag": "Tappable", "index": 0}},
        {"tap": {"path": "Box"}}, {"tap": {"name": "Box"}} ]})");
    app::RunResult r = Play(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // Each tap logs a press and a release, so the four presses stand at 0, 2, 4 and 6. A press
    // counted 4 at entry 6 shows that all four selectors found the same box.
    EXPECT_EQ(r.report["log"][6], "box pressed 4");
}

TEST(Runner, TapsAndPressesReachInterfaceButtonsOnScreen) {
    // An interface object's position is in screen pixels; the pointer must land on it.
    Json script = Json::parse(R"({"scene": "Demo", "steps": [
        {"tap": "SayButton"}, {"press": "Canvas/SayButton"}, {"release": true},
        {"drag": "Ball", "to": "SayButton", "seconds": 0.1} ]})");
    app::RunResult r = Play(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // Two clicks, one from the tap and one from the press and release. The drag also ends over the
    // button but began on the ball, so it must not add a third line.
    EXPECT_EQ(r.report["log"], Json::parse(R"(["box says hello", "box says hello"])"));
    // Dropped where the button shows on screen, the ball is in the bottom-right corner.
    const Json* ball = FindObject(r.report["objects"], "Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_GT((*ball)["position"][0].get<double>(), 6.0);
    EXPECT_LT((*ball)["position"][1].get<double>(), -3.0);
}

TEST(Runner, BadStepsStopTheRunNamingTheStep) {
    struct Case {
        const char* steps;
        const char* message;
    };
    // Steps are counted from 1 in the messages, while a selector's index counts from 0: index 1
    // asks for a second active Tappable object, and the scene has just one.
    const Case cases[] = {
        {R"([{"frames": 1}, {"tap": "Nobody"}])", "step 2: tap: no active object \"Nobody\""},
        {R"([{"tap": {"tag": "Tappable", "index": 1}}])", "step 1: tap: no active object with tag Tappable at index 1"},
        {R"([{"jump": 1}])", "step 1: unknown step \"jump\""},
        {R"([{"wait": "soon"}])", "step 1: wait: expected seconds"},
        {R"([{"wait": -1}])", "step 1: a time must be"},
        {R"([{"button": "Locked"}])", "step 1: button: \"Canvas/Locked\" is not interactable"},
        {R"([{"button": "Box"}])", "step 1: button: \"Box\" has no button"},
        {R"([{"key": "f13"}])", "step 1: key: unknown key \"f13\""},
        {R"([{"press": [1]}])", "step 1: press: expected a world point"},
        {R"([{"drag": "Ball"}])", "step 1: drag: needs \"to\""},
        {R"([{"tap": "Box", "extra": 1}])", "step 1: unknown key \"extra\" in a tap step"},
        {R"([{"tap": {"component": "No::Such"}}])", "step 1: tap: unknown component class \"No::Such\""},
        {R"([{"screenshot": "x.png"}])", "step 1: screenshot: this build has no renderer"},
        // Times too long to count in frames, and time counted at a frame time of 0.
        {R"([{"wait": 1e300}])", "step 1: a time of"},
        {R"([{"drag": "Ball", "to": [0, 0], "seconds": 1e300}])", "step 1: a time of"},
        {R"([{"key": "left", "seconds": 1e300}])", "step 1: a time of"},
        {R"([{"frame_time": 0}, {"frames": 2}, {"wait": 1}])", "step 3: a time cannot be counted"},
        {R"([{"frame_time": -1}])", "step 1: frame_time: expected seconds from 0 to 10"},
        {R"([{"frame_time": 11}])", "step 1: frame_time: expected seconds from 0 to 10"},
        {R"([{"time_scale": -1}])", "step 1: time_scale: expected a number from 0 to 100"},
        {R"([{"time_scale": "fast"}])", "step 1: time_scale: expected a number from 0 to 100"},
    };
    for (const Case& c : cases) {
        Json script = {{"scene", "Demo"}, {"steps", Json::parse(c.steps)}};
        app::RunResult r = Play(script);
        // Exit status 1 marks a run that started and then failed; a script refused before its
        // first step ends with 2, as in the next test.
        EXPECT_EQ(r.exitCode, 1) << c.steps;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.steps << " -> " << r.error;
        EXPECT_EQ(r.report["error"], r.error);
    }
}

TEST(Runner, BadScriptsAndScenesAreRefusedBeforeAnyStep) {
    struct Case {
        const char* script;
        const char* message;
    };
    // A frame time of 0 is refused here, though a `frame_time` step accepts it. `Nowhere` is an
    // acceptable name whose file is absent, while `../Demo` is turned down for the name itself.
    const Case cases[] = {
        {R"([1, 2])", "a script is one JSON object"},
        {R"({"scene": "Demo", "framerate": 1})", "unknown key \"framerate\""},
        {R"({"scene": "Demo", "frame_time": 0})", "frame_time must be"},
        {R"({"scene": "Demo", "store": {"Coins": "many"}})", "store value of \"Coins\""},
        {R"({"scene": "Demo", "seed": -4})", "seed must be"},
        {R"({"scene": "Nowhere"})", "Nowhere.json: cannot read the scene file"},
        {R"({"scene": "../Demo"})", "is not a plain scene name"},
    };
    for (const Case& c : cases) {
        app::RunResult r = Play(Json::parse(c.script));
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.script << " -> " << r.error;
    }
}

TEST(Runner, FrameBudgetStopsALongRunAtItsLimit) {
    app::RunOptions o;
    o.assets = Assets();
    // The limit is inclusive: a run of exactly 30 frames ends well.
    o.maxFrames = 30;
    app::RunResult within = app::RunScript(Reg(), Json::parse(R"({"scene": "Demo", "steps": [{"frames": 30}]})"), o);
    EXPECT_EQ(within.exitCode, 0) << within.error;
    app::RunResult over = app::RunScript(Reg(), Json::parse(R"({"scene": "Demo", "steps": [{"wait": 3600}]})"), o);
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_NE(over.error.find("step 1: the run is longer than its budget of 30 frames"), std::string::npos)
        << over.error;
    EXPECT_EQ(over.report["frames"], 30);
}

TEST(Runner, TheAfterFrameHookSeesEveryFrameOnceItHasRun) {
    app::RunOptions o;
    o.assets = Assets();
    std::vector<double> times;
    o.afterFrame = [&](engine::World& w) { times.push_back(w.Time().unscaledTime); };
    // Frames of every kind of step: waited, a tap, a drag, and a snapshot (which has none).
    app::RunResult r = app::RunScript(Reg(), Json::parse(R"({"scene": "Demo", "frame_time": 0.02, "steps": [
        {"wait": 0.1}, {"tap": "Box"}, {"snapshot": "s"}, {"drag": "Ball", "to": "Goal", "seconds": 0.2}]})"),
                                      o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ASSERT_EQ(static_cast<long>(times.size()), r.report["frames"].get<long>());
    // The hook runs after the clock has moved, so entry 0 is 0.02 and entry i is i + 1 frames.
    // With 5 waited, 2 for the tap and 12 for the drag, 19 entries are expected.
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.02 * static_cast<double>(i + 1), 1e-9) << i;
}

TEST(Runner, TheBeforeReportHookRunsOnceWhenTheRunEnds) {
    // Whatever drawing held may go there: every frame and the closing screenshot come before.
    struct Case {
        const char* script;
        bool finalShot;
        const char* calls;
    };
    // In the first case two frames, the step's picture and the closing picture come in that order.
    // In the second the failed tap plays no frame. In the last no scene loads, yet the hook still
    // runs once.
    const Case cases[] = {
        {R"({"scene": "Demo", "steps": [{"frames": 2}, {"screenshot": "a.png"}]})", true,
         "frame frame shot shot report"},
        {R"({"scene": "Demo", "steps": [{"frames": 1}, {"tap": "Nobody"}]})", false, "frame report"},
        {R"({"scene": "Nowhere"})", false, "report"},
    };
    for (const Case& c : cases) {
        std::string calls;
        // Joins the calls with spaces, so that their order and number can be compared as one text.
        auto note = [&](const char* what) { calls += calls.empty() ? what : std::string(" ") + what; };
        app::RunOptions o;
        o.assets = Assets();
        o.afterFrame = [&](engine::World&) { note("frame"); };
        o.screenshot = [&](engine::World&, const std::filesystem::path&) {
            note("shot");
            return std::string();
        };
        if (c.finalShot) o.finalScreenshot = "b.png";
        o.beforeReport = [&] { note("report"); };
        app::RunResult r = app::RunScript(Reg(), Json::parse(c.script), o);
        EXPECT_EQ(calls, c.calls) << c.script;
        EXPECT_TRUE(r.report.contains("frames")) << c.script;
    }
}

TEST(Runner, SeedMakesRunsRepeatable) {
    // The frame clock and the seed are all a run depends on.
    Json script = Json::parse(R"({"scene": "Demo", "seed": 11, "steps": [{"wait": 0.5}]})");
    // Comparing the dumped text covers the whole report, so a value taken from the real clock or
    // from an address in memory would break it.
    EXPECT_EQ(Play(script).report.dump(), Play(script).report.dump());
}

TEST(Runner, DataDirKeepsTheStoreBetweenRuns) {
    auto dir = std::filesystem::temp_directory_path() / ("brimlow-runner-" + std::to_string(::getpid()));
    // A process id can come round again, so whatever an earlier process left under the same name
    // is cleared before the first run.
    std::filesystem::remove_all(dir);
    app::RunOptions o;
    o.assets = Assets();
    o.dataDir = dir;
    ASSERT_EQ(app::RunScript(Reg(), Json::parse(R"({"scene": "Demo", "store": {"Level": 4}})"), o).exitCode, 0);
    // This script sets no store, so the 4 can only come from the data folder.
    app::RunResult second = app::RunScript(Reg(), Json::parse(R"({"scene": "Demo"})"), o);
    EXPECT_EQ(second.report["store"]["Level"], 4);
    std::filesystem::remove_all(dir);
}

// ---- the program itself

struct Outcome {
    // -1 when the pipe could not be opened or the command did not exit normally.
    int status;
    std::string out;
};

// The arguments go through the shell as they are, so it splits them at spaces. Error output is
// joined to normal output, which lets a test search one text for messages from either.
Outcome Exec(const std::string& args) {
    std::string cmd = std::string(BRIMLOW_EXE) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    // Without a pipe `st` is -1, which WIFEXITED does not take for a normal exit, so the outcome
    // is -1 as well.
    int st = p ? ::pclose(p) : -1;
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

TEST(Program, AnswersHelpVersionAndRefusesBadFlags) {
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    // Wrong flags end with 64 and a script that cannot be read ends with 2, so a caller can tell
    // the two apart. The version is matched only up to its first dot, so later digits may change.
    const Case cases[] = {
        {"--help", 0, "Usage: brimlow"},
        {"--version", 0, "brimlow 0."},
        {"--frobnicate", 64, "unknown option \"--frobnicate\""},
        {"--seed x --headless --scene A", 64, "--seed needs a whole number"},
        {"--script s.json", 64, "--script needs --headless"},
        {"--headless", 64, "--headless needs --script or --scene"},
        {"--headless --script /nonexistent/s.json", 2, "cannot read the script file"},
    };
    for (const Case& c : cases) {
        Outcome o = Exec(c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.out;
        EXPECT_NE(o.out.find(c.says), std::string::npos) << c.args << "\n" << o.out;
    }
}

TEST(Program, BrokenScriptFileNamesTheFile) {
    auto file = std::filesystem::temp_directory_path() / ("brimlow-broken-" + std::to_string(::getpid()) + ".json");
    // The text breaks off after the key. The stream is a temporary and closes here, before the
    // program reads the file.
    std::ofstream(file) << "{\"scene\": ";
    Outcome o = Exec("--headless --script " + file.string());
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.out.find(file.string() + ": broken JSON"), std::string::npos) << o.out;
    std::filesystem::remove(file);
}

} // namespace
