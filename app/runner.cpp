/*
 * Plays one JSON script in a world of its own and returns an exit code with a JSON report.
 * RunScriptFile loads the file and passes it to RunScript, which builds a Session for that single
 * run. Session::Run checks the script, prepares seed and store, loads the scene, then alternates
 * between the ScriptPlayer and World::Frame until the steps end, the game asks to quit or
 * something fails. Early stops and normal ends both go through Report, which gathers what the
 * world, the recording platform and the player hold.
 */
#include "runner.hpp"

#include <optional>

#include "engine/builtin.hpp"
#include "engine/ui.hpp"
#include "script.hpp"
#include "script_player.hpp"

namespace app {

namespace {

// The system as the runner sees it: every request is recorded, nothing leaves the process.
class RecordingPlatform : public engine::Platform {
public:
    explicit RecordingPlatform(engine::World& world) : world_(world) {}
    void OpenUrl(const std::string& url) override { urls.push_back(url); }
    // Just sets a flag: the frame in progress runs to its end, and Run's loop tests the flag
    // before it asks for another.
    void Quit() override { quit = true; }
    void AdInitialize() override { Ad("Initialize"); }
    void AdShowInterstitial() override { Ad("ShowInterstitial"); }
    void AdShowBanner() override { Ad("ShowBanner"); }
    void AdHideBanner() override { Ad("HideBanner"); }

    std::vector<std::string> urls;
    bool quit = false;

private:
    // Ad calls go into the world's journal under "ads", where Report picks them up, stamped with
    // unscaled time.
    void Ad(const char* call) { world_.Journal().Add("ads", {{"call", call}}, world_.Time().unscaledTime); }
    engine::World& world_;
};

Json Vec(engine::Vec3 v) { return Json::array({v.x, v.y, v.z}); }
Json Col(engine::Color c) { return Json::array({c.r, c.g, c.b, c.a}); }

// One run's state. It keeps references to the script and the options, so both must outlive it.
class Session {
public:
    Session(const engine::ComponentRegistry& registry, const Json& script, const RunOptions& options)
        : script_(script), options_(options), world_(registry, MakeConfig(options)), platform_(world_) {}

    RunResult Run();

private:
    // Static because it runs in the initialiser list, before world_ exists.
    static engine::WorldConfig MakeConfig(const RunOptions& o) {
        engine::WorldConfig c;
        c.assets = o.assets;
        return c;
    }

    Json Report();

    const Json& script_;
    const RunOptions& options_;
    // Declared before platform_, because members are built in this order and the platform takes a
    // reference to the world.
    engine::World world_;
    RecordingPlatform platform_;
    // Empty until the first scene has loaded. A run that stops earlier reports 0 frames and no
    // snapshots.
    std::optional<ScriptPlayer> player_;
};

Json Session::Report() {
    Json store = Json::object();
    for (auto& [k, val] : world_.Settings().All()) store[k] = val;
    auto& journal = world_.Journal();
    Json log = Json::array();
    for (auto& l : world_.Log().Lines()) log.push_back(l);
    Json warnings = Json::array();
    for (auto& l : world_.Log().Warnings()) warnings.push_back(l);
    return {{"scene", world_.SceneName()},
            {"frames", player_ ? player_->Frames() : 0L},
            {"time", world_.Time().unscaledTime},
            {"store", store},
            {"log", log},
            {"warnings", warnings},
            {"effects", journal.Take("effects")},
            {"ads", journal.Take("ads")},
            {"urls", platform_.urls},
            {"quit", platform_.quit},
            {"scenes", journal.Take("scenes")},
            {"snapshots", player_ ? player_->TakeSnapshots() : Json::object()},
            {"objects", DescribeObjects(world_)}};
}

RunResult Session::Run() {
    RunResult result;
    // Ends a run early but still with a full report, to which it adds "error". Call it at most
    // once per run, as a return value, since it also calls beforeReport.
    auto stop = [&](int code, const std::string& msg) {
        result.exitCode = code;
        result.error = msg;
        if (options_.beforeReport) options_.beforeReport();
        result.report = Report();
        result.report["error"] = msg;
        return result;
    };
    // Set before the scene loads, so that requests made during loading are recorded too.
    world_.SetPlatform(&platform_);
    // The whole script is checked before anything is written to the store.
    Script script;
    if (auto err = ReadScript(script_, options_.scriptName, options_.firstScene, script)) return stop(2, *err);
    world_.Rng().Seed(options_.seed ? *options_.seed : script.seed);
    // Must come before the script's values are written: they go into whichever store is in place,
    // and this one would replace it. Where the folder has 5 saved for a key and the script says 0,
    // the run starts with 0.
    if (options_.dataDir) world_.SetSettings(engine::SettingsStore(*options_.dataDir / "settings.db", &world_.Log()));
    for (const auto& [key, value] : script.store) world_.Settings().SetInt(key, value);

    if (options_.onWorld) options_.onWorld(world_);
    try {
        world_.LoadSceneNow(script.scene);
    } catch (const engine::SceneError& e) {
        return stop(2, options_.scriptName + ": " + e.what());
    }
    // Made after the scene has loaded. The steps can be moved out because script is local and is
    // played once.
    ScriptPlayer& player =
        player_.emplace(world_, std::move(script.steps), options_.scriptName, script.frameTime, options_.screenshot);
    // Quit is tested first, so no further step is begun after it. Quitting is a normal end, not an
    // error.
    while (!platform_.quit && player.NextFrame()) {
        // Tested after NextFrame has asked for another frame. With a budget of 10, a script that
        // needs exactly 10 frames ends normally, and one that asks for an eleventh fails.
        if (options_.maxFrames && player.Frames() >= *options_.maxFrames) {
            player.Fail("the run is longer than its budget of " + std::to_string(*options_.maxFrames) + " frames");
            break;
        }
        try {
            world_.Frame(player.FrameTime());
        } catch (const std::exception& e) {
            // Recorded on the player, so the run ends with code 1 below. FrameDone is skipped for
            // the broken frame.
            player.Fail(e.what());
            break;
        }
        player.FrameDone();
        // A fatal error of the world gives code 2, not 1, and returns before the afterFrame hook.
        if (world_.FatalError()) return stop(2, *world_.FatalError());
        if (options_.afterFrame) options_.afterFrame(world_);
    }
    if (player.Failed()) return stop(1, player.Error());
    // Taken before beforeReport, because that hook may release the canvas the picture is drawn on.
    if (options_.finalScreenshot) {
        if (!options_.screenshot) return stop(1, options_.scriptName + ": --screenshot: this build has no renderer");
        std::string err = options_.screenshot(world_, *options_.finalScreenshot);
        if (!err.empty()) return stop(1, options_.scriptName + ": --screenshot: " + err);
    }
    if (options_.beforeReport) options_.beforeReport();
    result.report = Report();
    return result;
}

} // namespace

// The keys "sprite", "text", "fill" and "image" appear only when the object has the matching
// component, so a reader of the report must expect them to be absent.
Json DescribeObject(const engine::SceneObject& o) {
    Json comps = Json::array();
    // Components that scene files cannot name are the engine's own machinery (tweens).
    for (auto& c : o.Components())
        if (c->Class().inScenes) comps.push_back({{"class", c->ClassName()}, {"enabled", c->Enabled()}});
    Json j = {{"path", o.Path()},
              {"name", o.Name()},
              {"tag", o.Tag()},
              {"active", o.ActiveInHierarchy()},
              {"active_self", o.ActiveSelf()},
              {"components", comps},
              {"position", Vec(o.Position())},
              {"rotation", Vec(o.EulerAngles())},
              {"scale", Vec(o.LossyScale())}};
    if (auto* s = o.GetComponent<engine::SpriteRenderer>())
        j["sprite"] = {{"enabled", s->Enabled()},
                       {"color", Col(s->color)},
                       {"order", s->sortingOrder},
                       {"layer", s->sortingLayer},
                       {"sprite", s->sprite.path}};
    if (auto* t = o.GetComponent<engine::Text>()) j["text"] = t->text;
    if (auto* img = o.GetComponent<engine::Image>()) {
        j["fill"] = img->fillAmount;
        j["image"] = {{"enabled", img->Enabled()}, {"color", Col(img->color)}, {"sprite", img->sprite.path}};
    }
    return j;
}

Json DescribeObjects(const engine::World& world) {
    Json out = Json::array();
    for (const auto& o : world.Objects()) out.push_back(DescribeObject(*o));
    return out;
}

RunResult RunScript(const engine::ComponentRegistry& registry, const Json& script, const RunOptions& options) {
    Session session(registry, script, options);
    return session.Run();
}

// Takes the options by value, so that it can put the file's path in as the script name, for
// messages, without changing the caller's copy.
RunResult RunScriptFile(const engine::ComponentRegistry& registry, const std::filesystem::path& file,
                        RunOptions options) {
    options.scriptName = file.string();
    Json script;
    if (auto err = LoadScriptFile(file, script)) {
        RunResult r;
        r.exitCode = 2;
        r.error = *err;
        // No session was built, so this report holds the error alone, without keys such as "scene"
        // or "frames".
        r.report = {{"error", r.error}};
        return r;
    }
    return RunScript(registry, script, options);
}

} // namespace app
