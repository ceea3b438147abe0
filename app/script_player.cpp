#include "script_player.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/builtin.hpp"
#include "runner.hpp"

namespace app {

namespace {
struct StepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most frames one step may ask for (about six months at 60 frames a second).
constexpr double kMaxStepFrames = 1e9;
} // namespace

ScriptPlayer::ScriptPlayer(engine::World& world, Json steps, std::string name, double frameTime, Screenshot screenshot)
    : world_(world),
      steps_(std::move(steps)),
      name_(std::move(name)),
      frameTime_(frameTime),
      screenshot_(std::move(screenshot)) {
    if (!steps_.is_array()) steps_ = Json::array();
}

std::string ScriptPlayer::StepLabel() const { return name_ + ", step " + std::to_string(current_); }

void ScriptPlayer::Fail(const std::string& why) {
    if (error_.empty()) error_ = StepLabel() + ": " + why;
    running_ = false;
}

bool ScriptPlayer::NextFrame() {
    if (Failed()) return false;
    try {
        // Steps without frames (snapshots, screenshots, zero waits) run here, between frames.
        while (!running_) {
            if (next_ >= steps_.size()) return false;
            current_ = ++next_;
            Start(steps_[next_ - 1]);
        }
        Ready();
    } catch (const std::exception& e) {
        Fail(e.what());
        return false;
    }
    return true;
}

void ScriptPlayer::FrameDone() {
    ++frames_;
    // Presses and releases last one frame; what is held stays held.
    input_.pressed = input_.released = false;
    input_.keysDown = 0;
    if (!running_) return;
    if (++step_.done < step_.total) return;
    running_ = false;
    if (step_.kind == Running::Kind::Key) input_.keysHeld &= ~step_.key;
}

void ScriptPlayer::Pointer(engine::Vec3 at, bool pressed, bool held, bool released) {
    input_.pointer = ToScreen(at);
    input_.pressed = pressed;
    input_.held = held;
    input_.released = released;
    pointer_ = at;
}

// The input of the step's next frame; the pointer goes through the camera as it is now, so
// a point in the world stays under the pointer while the view pans.
void ScriptPlayer::Ready() {
    using Kind = Running::Kind;
    const long k = step_.done;
    switch (step_.kind) {
        case Kind::Hold: break;
        case Kind::Pointer: Pointer(step_.to, step_.press, step_.held, step_.release); break;
        case Kind::Drag: {
            const long moves = step_.total - 2;
            if (k == 0) {
                Pointer(step_.from, true, true, false);
            } else if (k <= moves) {
                float f = static_cast<float>(k) / static_cast<float>(moves);
                Pointer(step_.from + (step_.to - step_.from) * f, false, true, false);
            } else {
                Pointer(step_.to, false, false, true);
            }
            break;
        }
        case Kind::Key:
            if (k == 0) {
                input_.keysDown |= step_.key;
                input_.keysHeld |= step_.key;
            }
            break;
    }
    world_.SetInput(input_);
}

long ScriptPlayer::FramesFor(double seconds) const {
    if (!(seconds >= 0) || !std::isfinite(seconds)) throw StepError("a time must be a number of seconds >= 0");
    if (frameTime_ <= 0) throw StepError("a time cannot be counted in frames while the frame time is 0");
    // A whole number of frames; a time too long to count in frames is a mistake in the script.
    double frames = std::ceil(seconds / frameTime_ - 1e-9);
    if (!(frames <= kMaxStepFrames)) throw StepError("a time of " + std::to_string(seconds) + " seconds is too long");
    return static_cast<long>(frames);
}

engine::Vec2 ScriptPlayer::ToScreen(engine::Vec3 w) {
    engine::Camera* cam = world_.MainCamera();
    if (!cam) throw StepError("the scene has no active camera to point through");
    engine::Vec3 s = cam->WorldToScreen(w);
    return {s.x, s.y};
}

engine::SceneObject& ScriptPlayer::Select(const Json& sel, const char* what) {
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

engine::Button& ScriptPlayer::SelectButton(const Json& sel) {
    engine::SceneObject& o = Select(sel, "button");
    auto* b = o.GetComponent<engine::Button>();
    if (!b) throw StepError("button: \"" + o.Path() + "\" has no button");
    if (!b->ActiveAndEnabled()) throw StepError("button: \"" + o.Path() + "\" is not active and enabled");
    if (!b->interactable) throw StepError("button: \"" + o.Path() + "\" is not interactable");
    return *b;
}

engine::Vec3 ScriptPlayer::PointOf(const engine::SceneObject& obj) {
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

engine::Vec3 ScriptPlayer::PointArg(const Json& v, const char* what) {
    if (v.is_string() || v.is_object()) return PointOf(Select(v, what));
    if (!v.is_array() || v.size() < 2 || v.size() > 3 || !v[0].is_number() || !v[1].is_number())
        throw StepError(std::string(what) + ": expected a world point [x, y] or an object");
    return {v[0].get<float>(), v[1].get<float>(), 0};
}

// Checks a step and sets up its frames; steps without frames are done here and then.
void ScriptPlayer::Start(const Json& step) {
    using Kind = Running::Kind;
    if (!step.is_object() || step.empty()) throw StepError("a step must be an object such as {\"wait\": 1}");
    static const char* kKinds[] = {"wait", "frames", "drag",   "tap",      "press",      "move",       "release",
                                   "key",  "keys",   "button", "snapshot", "screenshot", "frame_time", "time_scale"};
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
    auto play = [&](Running r) {
        step_ = r;
        running_ = step_.total > 0;
    };
    auto hold = [&](long frames) { play({.kind = Kind::Hold, .total = frames}); };
    auto pointer = [&](engine::Vec3 at, bool pressed, bool held, bool released) {
        play({.kind = Kind::Pointer, .total = 1, .to = at, .press = pressed, .held = held, .release = released});
    };
    const Json& v = step[kind];
    if (kind == "wait") {
        allow({});
        if (!v.is_number()) throw StepError("wait: expected seconds");
        hold(FramesFor(v.get<double>()));
    } else if (kind == "frames") {
        allow({});
        if (!v.is_number_integer() || v.get<long>() < 0) throw StepError("frames: expected a whole number >= 0");
        hold(v.get<long>());
    } else if (kind == "drag") {
        allow({"to", "seconds"});
        if (!step.contains("to")) throw StepError("drag: needs \"to\"");
        const Json& seconds = step.value("seconds", Json(0.5));
        if (!seconds.is_number()) throw StepError("drag: \"seconds\" must be a number of seconds");
        engine::Vec3 from = PointOf(Select(v, "drag"));
        engine::Vec3 to = step["to"].is_array() ? PointArg(step["to"], "to") : PointOf(Select(step["to"], "to"));
        from.z = to.z = 0;
        long moves = std::max(1L, FramesFor(seconds.get<double>()));
        play({.kind = Kind::Drag, .total = moves + 2, .from = from, .to = to});
    } else if (kind == "tap") {
        allow({});
        engine::Vec3 at = PointOf(Select(v, "tap"));
        at.z = 0;
        // A press frame and a release frame on the spot: a drag without moves.
        play({.kind = Kind::Drag, .total = 2, .from = at, .to = at});
    } else if (kind == "press") {
        allow({});
        pointer(PointArg(v, "press"), true, true, false);
    } else if (kind == "move") {
        allow({});
        pointer(PointArg(v, "move"), false, input_.held, false);
    } else if (kind == "release") {
        allow({});
        if (!v.is_boolean()) throw StepError("release: expected true");
        pointer(pointer_, false, false, true);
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
        long frames = 1;
        if (step.contains("seconds")) {
            if (!step["seconds"].is_number()) throw StepError(kind + ": \"seconds\" must be a number of seconds");
            frames = std::max(1L, FramesFor(step["seconds"].get<double>()));
        }
        // Pressed in the first frame, held for the step's frames, then let go.
        play({.kind = Kind::Key, .total = frames, .key = engine::InputState::Bit(key)});
    } else if (kind == "button") {
        allow({});
        engine::Button& b = SelectButton(v);
        engine::CompRef<engine::Button> ref = b.RefAs<engine::Button>();
        world_.QueueInterfaceAction([ref] {
            if (auto* button = ref.Get()) button->Click();
        });
        hold(1);
    } else if (kind == "snapshot") {
        allow({});
        if (!v.is_string()) throw StepError("snapshot: expected a name");
        packedSnapshots_[v.get<std::string>()] = Json::to_msgpack(
            {{"time", world_.Time().unscaledTime}, {"frames", frames_}, {"objects", DescribeObjects(world_)}});
    } else if (kind == "frame_time") {
        // Changes the length of the frames that follow; 0 runs frames in which no time passes.
        allow({});
        if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 10)
            throw StepError("frame_time: expected seconds from 0 to 10");
        frameTime_ = v.get<double>();
    } else if (kind == "time_scale") {
        // Sets the game's time scale, as the game does when it pauses (0 holds physics,
        // timed waits and delayed calls).
        allow({});
        if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 100)
            throw StepError("time_scale: expected a number from 0 to 100");
        world_.SetTimeScale(v.get<double>());
    } else if (kind == "screenshot") {
        allow({});
        if (!v.is_string()) throw StepError("screenshot: expected a PNG file name");
        if (!screenshot_) throw StepError("screenshot: this build has no renderer");
        std::string err = screenshot_(world_, v.get<std::string>());
        if (!err.empty()) throw StepError("screenshot: " + err);
    }
}

const Json& ScriptPlayer::Snapshots() const {
    for (auto& [name, packed] : packedSnapshots_) snapshots_[name] = Json::from_msgpack(packed);
    packedSnapshots_.clear();
    return snapshots_;
}

Json ScriptPlayer::TakeSnapshots() {
    Snapshots();
    return std::exchange(snapshots_, Json::object());
}

} // namespace app
