#include "runner.hpp"

#include "engine/ui.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/builtin.hpp"
#include "engine/physics.hpp"

namespace app {

namespace {

// The most frames one step may ask for (about six months at 60 frames a second).
constexpr double kMaxStepFrames = 1e9;

// The system as the runner sees it: every request is recorded, nothing leaves the process.
class RecordingPlatform : public engine::Platform {
public:
    explicit RecordingPlatform(engine::World& world) : world_(world) {}
    void OpenUrl(const std::string& url) override { urls.push_back(url); }
    void Quit() override { quit = true; }
    void AdInitialize() override { Ad("Initialize"); }
    void AdShowInterstitial() override { Ad("ShowInterstitial"); }
    void AdShowBanner() override { Ad("ShowBanner"); }
    void AdHideBanner() override { Ad("HideBanner"); }

    std::vector<std::string> urls;
    bool quit = false;

private:
    void Ad(const char* call) { world_.Journal().Add("ads", {{"call", call}}, world_.Time().unscaledTime); }
    engine::World& world_;
};

struct StepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Json Vec(engine::Vec3 v) { return Json::array({v.x, v.y, v.z}); }
Json Col(engine::Color c) { return Json::array({c.r, c.g, c.b, c.a}); }

class Session {
public:
    Session(const engine::ComponentRegistry& registry, const Json& script, const RunOptions& options)
        : script_(script), options_(options), world_(registry, MakeConfig(options)), platform_(world_) {}

    RunResult Run();

private:
    static engine::WorldConfig MakeConfig(const RunOptions& o) {
        engine::WorldConfig c;
        c.assets = o.assets;
        return c;
    }

    void Frames(long n);
    void RunStep(const Json& step);
    engine::SceneObject& Select(const Json& sel, const char* what);
    engine::Button& SelectButton(const Json& sel);
    engine::Vec3 WorldPoint(const Json& target);
    engine::Vec2 ToScreen(engine::Vec3 world);
    engine::Vec3 PointOf(const engine::SceneObject& obj);
    engine::Vec3 PointArg(const Json& v, const char* what);
    long FramesFor(double seconds) const;
    void PointerFrame(engine::Vec3 at, bool pressed, bool held, bool released);
    Json Report();

    const Json& script_;
    const RunOptions& options_;
    engine::World world_;
    RecordingPlatform platform_;
    double frameTime_ = 1.0 / 60.0;
    long frames_ = 0;
    bool held_ = false;
    engine::Vec3 pointer_{};
    Json snapshots_ = Json::object();
};

long Session::FramesFor(double seconds) const {
    if (!(seconds >= 0) || !std::isfinite(seconds)) throw StepError("a time must be a number of seconds >= 0");
    if (frameTime_ <= 0) throw StepError("a time cannot be counted in frames while the frame time is 0");
    // A whole number of frames; a time too long to count in frames is a mistake in the script.
    double frames = std::ceil(seconds / frameTime_ - 1e-9);
    if (!(frames <= kMaxStepFrames)) throw StepError("a time of " + std::to_string(seconds) + " seconds is too long");
    return static_cast<long>(frames);
}

void Session::Frames(long n) {
    for (long i = 0; i < n && !platform_.quit; ++i) {
        if (options_.maxFrames && frames_ >= *options_.maxFrames)
            throw StepError("the run is longer than its budget of " + std::to_string(*options_.maxFrames) + " frames");
        world_.Frame(frameTime_);
        ++frames_;
        if (world_.FatalError()) return;
        // Presses and releases last one frame; what is held stays held.
        engine::InputState in = world_.Input();
        in.pressed = in.released = false;
        in.keysDown = 0;
        world_.SetInput(in);
    }
}

engine::Vec2 Session::ToScreen(engine::Vec3 w) {
    engine::Camera* cam = world_.MainCamera();
    if (!cam) throw StepError("the scene has no active camera to point through");
    engine::Vec3 s = cam->WorldToScreen(w);
    return {s.x, s.y};
}

void Session::PointerFrame(engine::Vec3 at, bool pressed, bool held, bool released) {
    engine::InputState in = world_.Input();
    in.pointer = ToScreen(at);
    in.pressed = pressed;
    in.held = held;
    in.released = released;
    world_.SetInput(in);
    pointer_ = at;
    held_ = held;
    Frames(1);
}

engine::SceneObject& Session::Select(const Json& sel, const char* what) {
    auto fail = [&](const std::string& why) -> engine::SceneObject& {
        throw StepError(std::string(what) + ": " + why);
    };
    if (sel.is_string()) {
        std::string s = sel.get<std::string>();
        engine::SceneObject* o = s.find('/') != std::string::npos ? world_.FindByPath(s) : world_.Find(s);
        if (!o) return fail("no active object \"" + s + "\"");
        if (!o->ActiveInHierarchy()) return fail("\"" + s + "\" is not active");
        return *o;
    }
    if (!sel.is_object()) return fail("expected an object name, path or selector");
    long index = 0;
    if (sel.contains("index")) {
        if (!sel["index"].is_number_integer() || sel["index"].get<long>() < 0)
            return fail("\"index\" must be a whole number >= 0");
        index = sel["index"].get<long>();
    }
    std::vector<engine::SceneObject*> matches;
    auto active = [&](auto pred) {
        for (const auto& o : world_.Objects())
            if (o->ActiveInHierarchy() && !o->MarkedForDestruction() && pred(*o)) matches.push_back(o.get());
    };
    std::string describe;
    if (sel.contains("component") && sel["component"].is_string()) {
        std::string cls = sel["component"].get<std::string>();
        if (!world_.Registry().Find(cls)) return fail("unknown component class \"" + cls + "\"");
        active([&](const engine::SceneObject& o) {
            for (auto& c : o.Components())
                if (c->ClassName() == cls) return true;
            return false;
        });
        describe = "component " + cls;
    } else if (sel.contains("tag") && sel["tag"].is_string()) {
        std::string tag = sel["tag"].get<std::string>();
        active([&](const engine::SceneObject& o) { return o.Tag() == tag; });
        describe = "tag " + tag;
    } else if (sel.contains("name") && sel["name"].is_string()) {
        std::string name = sel["name"].get<std::string>();
        active([&](const engine::SceneObject& o) { return o.Name() == name; });
        describe = "name " + name;
    } else if (sel.contains("path") && sel["path"].is_string()) {
        std::string path = sel["path"].get<std::string>();
        if (auto* o = world_.FindByPath(path); o && o->ActiveInHierarchy()) matches.push_back(o);
        describe = "path " + path;
    } else if (sel.contains("calls") && sel["calls"].is_string()) {
        std::string call = sel["calls"].get<std::string>();
        active([&](const engine::SceneObject& o) {
            auto* b = o.GetComponent<engine::Button>();
            if (!b) return false;
            for (auto& c : b->onClick) {
                if (!c.method || c.method->name != call) continue;
                if (!sel.contains("arg")) return true;
                const Json& want = sel["arg"];
                if (want.is_string() && std::holds_alternative<std::string>(c.arg) &&
                    std::get<std::string>(c.arg) == want.get<std::string>())
                    return true;
                if (want.is_number_integer() && std::holds_alternative<int>(c.arg) &&
                    std::get<int>(c.arg) == want.get<int>())
                    return true;
            }
            return false;
        });
        describe = "a button calling " + call;
    } else {
        return fail("a selector needs \"component\", \"tag\", \"name\", \"path\" or \"calls\"");
    }
    if (static_cast<size_t>(index) >= matches.size())
        return fail("no active object with " + describe + (index ? " at index " + std::to_string(index) : ""));
    return *matches[static_cast<size_t>(index)];
}

engine::Button& Session::SelectButton(const Json& sel) {
    engine::SceneObject& o = Select(sel, "button");
    auto* b = o.GetComponent<engine::Button>();
    if (!b) throw StepError("button: \"" + o.Path() + "\" has no button");
    if (!b->ActiveAndEnabled()) throw StepError("button: \"" + o.Path() + "\" is not active and enabled");
    if (!b->interactable) throw StepError("button: \"" + o.Path() + "\" is not interactable");
    return *b;
}

engine::Vec3 Session::PointOf(const engine::SceneObject& obj) {
    // An interface object's position is already in screen pixels; the pointer is kept in
    // world units, so turn it back through the camera.
    if (!obj.GetComponent<engine::UiRect>()) return obj.Position();
    world_.LayoutInterface(); // a scene just loaded has not been laid out yet
    engine::Vec3 p = obj.Position();
    engine::Camera* cam = world_.MainCamera();
    if (!cam) throw StepError("the scene has no active camera to point through");
    engine::Vec3 w = cam->ScreenToWorld({p.x, p.y, 0});
    return {w.x, w.y, 0};
}

engine::Vec3 Session::PointArg(const Json& v, const char* what) {
    if (v.is_string() || v.is_object()) return PointOf(Select(v, what));
    if (!v.is_array() || v.size() < 2 || v.size() > 3 || !v[0].is_number() || !v[1].is_number())
        throw StepError(std::string(what) + ": expected a world point [x, y] or an object");
    return {v[0].get<float>(), v[1].get<float>(), 0};
}

engine::Vec3 Session::WorldPoint(const Json& target) {
    if (target.is_array()) return PointArg(target, "to");
    return PointOf(Select(target, "to"));
}

void Session::RunStep(const Json& step) {
    if (!step.is_object() || step.empty()) throw StepError("a step must be an object such as {\"wait\": 1}");
    static const char* kKinds[] = {"wait", "frames", "drag",   "tap",      "press",      "move",      "release",
                                   "key",  "keys",   "button", "snapshot", "screenshot", "frame_time"};
    std::string kind;
    for (auto& [key, value] : step.items())
        for (const char* k : kKinds)
            if (key == k && kind.empty()) kind = k;
    if (kind.empty()) throw StepError("unknown step \"" + step.begin().key() + "\"");
    auto allow = [&](std::initializer_list<const char*> extra) {
        for (auto& [key, value] : step.items()) {
            bool ok = key == kind;
            for (const char* e : extra) ok = ok || key == e;
            if (!ok) throw StepError("unknown key \"" + key + "\" in a " + kind + " step");
        }
    };
    const Json& v = step[kind];
    if (kind == "wait") {
        allow({});
        if (!v.is_number()) throw StepError("wait: expected seconds");
        Frames(FramesFor(v.get<double>()));
    } else if (kind == "frames") {
        allow({});
        if (!v.is_number_integer() || v.get<long>() < 0) throw StepError("frames: expected a whole number >= 0");
        Frames(v.get<long>());
    } else if (kind == "drag") {
        allow({"to", "seconds"});
        if (!step.contains("to")) throw StepError("drag: needs \"to\"");
        double seconds = step.value("seconds", 0.5);
        engine::Vec3 from = PointOf(Select(v, "drag"));
        engine::Vec3 to = WorldPoint(step["to"]);
        from.z = to.z = 0;
        PointerFrame(from, true, true, false);
        long n = std::max(1L, FramesFor(seconds));
        for (long i = 1; i <= n; ++i) {
            float f = static_cast<float>(i) / static_cast<float>(n);
            PointerFrame(from + (to - from) * f, false, true, false);
        }
        PointerFrame(to, false, false, true);
    } else if (kind == "tap") {
        allow({});
        engine::Vec3 at = PointOf(Select(v, "tap"));
        at.z = 0;
        PointerFrame(at, true, true, false);
        PointerFrame(at, false, false, true);
    } else if (kind == "press") {
        allow({});
        PointerFrame(PointArg(v, "press"), true, true, false);
    } else if (kind == "move") {
        allow({});
        PointerFrame(PointArg(v, "move"), false, held_, false);
    } else if (kind == "release") {
        allow({});
        if (!v.is_boolean()) throw StepError("release: expected true");
        PointerFrame(pointer_, false, false, true);
    } else if (kind == "key" || kind == "keys") {
        allow({"seconds"});
        if (!v.is_string()) throw StepError(kind + ": expected a key name (escape, left, right, space)");
        std::string name = v.get<std::string>();
        engine::Key key;
        if (name == "escape")
            key = engine::Key::Escape;
        else if (name == "left")
            key = engine::Key::Left;
        else if (name == "right")
            key = engine::Key::Right;
        else if (name == "space")
            key = engine::Key::Space;
        else
            throw StepError(kind + ": unknown key \"" + name + "\"");
        engine::InputState in = world_.Input();
        in.keysDown |= engine::InputState::Bit(key);
        in.keysHeld |= engine::InputState::Bit(key);
        world_.SetInput(in);
        // A key is held for "seconds" (one frame when not given), then let go.
        Frames(std::max(1L, step.contains("seconds") ? FramesFor(step["seconds"].get<double>()) : 1L));
        in = world_.Input();
        in.keysHeld &= ~engine::InputState::Bit(key);
        world_.SetInput(in);
    } else if (kind == "button") {
        allow({});
        engine::Button& b = SelectButton(v);
        engine::CompRef<engine::Button> ref = b.RefAs<engine::Button>();
        world_.QueueInterfaceAction([ref] {
            if (auto* button = ref.Get()) button->Click();
        });
        Frames(1);
    } else if (kind == "snapshot") {
        allow({});
        if (!v.is_string()) throw StepError("snapshot: expected a name");
        snapshots_[v.get<std::string>()] = {
            {"time", world_.Time().unscaledTime}, {"frames", frames_}, {"objects", DescribeObjects(world_)}};
    } else if (kind == "frame_time") {
        // Changes the length of the frames that follow; 0 runs frames in which no time passes.
        allow({});
        if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 10)
            throw StepError("frame_time: expected seconds from 0 to 10");
        frameTime_ = v.get<double>();
    } else if (kind == "screenshot") {
        allow({});
        if (!v.is_string()) throw StepError("screenshot: expected a PNG file name");
        if (!options_.screenshot) throw StepError("screenshot: this build has no renderer");
        std::string err = options_.screenshot(world_, v.get<std::string>());
        if (!err.empty()) throw StepError("screenshot: " + err);
    }
}

Json Session::Report() {
    Json store = Json::object();
    for (auto& [k, val] : world_.Settings().All()) store[k] = val;
    auto& journal = world_.Journal();
    Json log = Json::array();
    for (auto& l : world_.Log().Lines()) log.push_back(l);
    Json warnings = Json::array();
    for (auto& l : world_.Log().Warnings()) warnings.push_back(l);
    return {{"scene", world_.SceneName()},
            {"frames", frames_},
            {"time", world_.Time().unscaledTime},
            {"store", store},
            {"log", log},
            {"warnings", warnings},
            {"effects", journal.Section("effects")},
            {"ads", journal.Section("ads")},
            {"urls", platform_.urls},
            {"quit", platform_.quit},
            {"scenes", journal.Section("scenes")},
            {"snapshots", snapshots_},
            {"objects", DescribeObjects(world_)}};
}

RunResult Session::Run() {
    RunResult result;
    auto stop = [&](int code, const std::string& msg) {
        result.exitCode = code;
        result.error = msg;
        result.report = Report();
        result.report["error"] = msg;
        return result;
    };
    world_.SetPlatform(&platform_);
    if (!script_.is_object()) return stop(2, options_.scriptName + ": a script is one JSON object");
    for (auto& [key, value] : script_.items())
        if (key != "scene" && key != "frame_time" && key != "seed" && key != "store" && key != "steps" &&
            key != "comment")
            return stop(2, options_.scriptName + ": unknown key \"" + key + "\"");
    if (script_.contains("frame_time")) {
        const Json& ft = script_["frame_time"];
        if (!ft.is_number() || !(ft.get<double>() > 0) || ft.get<double>() > 10)
            return stop(2, options_.scriptName + ": frame_time must be a number of seconds above 0");
        frameTime_ = ft.get<double>();
    }
    uint32_t seed = 5489u;
    if (script_.contains("seed")) {
        if (!script_["seed"].is_number_unsigned())
            return stop(2, options_.scriptName + ": seed must be a whole number >= 0");
        seed = script_["seed"].get<uint32_t>();
    }
    if (options_.seed) seed = *options_.seed;
    world_.Rng().Seed(seed);
    if (options_.dataDir) world_.SetSettings(engine::SettingsStore(*options_.dataDir / "settings.db", &world_.Log()));
    if (script_.contains("store")) {
        const Json& store = script_["store"];
        if (!store.is_object()) return stop(2, options_.scriptName + ": store must map keys to whole numbers");
        for (auto& [key, value] : store.items()) {
            if (!value.is_number_integer())
                return stop(2, options_.scriptName + ": store value of \"" + key + "\" must be a whole number");
            world_.Settings().SetInt(key, value.get<int>());
        }
    }
    std::string scene = options_.firstScene;
    if (script_.contains("scene")) {
        if (!script_["scene"].is_string()) return stop(2, options_.scriptName + ": scene must be a scene name");
        scene = script_["scene"].get<std::string>();
    }
    const Json noSteps = Json::array();
    const Json& steps = script_.contains("steps") ? script_["steps"] : noSteps;
    if (!steps.is_array()) return stop(2, options_.scriptName + ": steps must be an array");

    if (options_.onWorld) options_.onWorld(world_);
    try {
        world_.LoadSceneNow(scene);
    } catch (const engine::SceneError& e) {
        return stop(2, e.what());
    }
    for (size_t i = 0; i < steps.size() && !platform_.quit; ++i) {
        try {
            RunStep(steps[i]);
        } catch (const StepError& e) {
            return stop(1, options_.scriptName + ", step " + std::to_string(i + 1) + ": " + e.what());
        } catch (const std::exception& e) {
            return stop(1, options_.scriptName + ", step " + std::to_string(i + 1) + ": " + e.what());
        }
        if (world_.FatalError()) return stop(2, *world_.FatalError());
    }
    result.report = Report();
    return result;
}

} // namespace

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

RunResult RunScriptFile(const engine::ComponentRegistry& registry, const std::filesystem::path& file,
                        RunOptions options) {
    options.scriptName = file.string();
    RunResult r;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        r.exitCode = 2;
        r.error = file.string() + ": cannot read the script file (missing or unreadable)";
        r.report = {{"error", r.error}};
        return r;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    Json script;
    try {
        script = Json::parse(buf.str());
    } catch (const Json::parse_error& e) {
        r.exitCode = 2;
        r.error = file.string() + ": broken JSON at byte " + std::to_string(e.byte);
        r.report = {{"error", r.error}};
        return r;
    }
    return RunScript(registry, script, options);
}

} // namespace app
