/*
 * Loads animation controllers from JSON and plays them on scene objects. ReadControllerFile builds
 * an asset of flags and states, reading clips inline or from their own files and turning state and
 * flag names into indexes. On a frame, OnFrame binds the current asset, takes at most one
 * transition, moves the play head, writes the sampled values to the object and its children, and
 * then calls the methods named by the events it passed. Play head and flag values live in the
 * component while the asset is shared as const, so several components can play one asset
 * independently. Mistakes found while reading are thrown as FieldError with their place in front;
 * playback problems are logged and skipped.
 */
#include "engine/animation.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "animation_file.hpp"
#include "engine/builtin.hpp"
#include "engine/world.hpp"
#include "scene_file.hpp"

namespace engine {

namespace {

constexpr double kTimeEpsilon = 1e-6; // absorbs rounding in summed frame times
// Bounds the loop in Advance when a frame is long compared with the clip: at 0.01 s per pass, 1000
// passes cover 10 s, and the clamp after the loop cuts off time beyond that.
constexpr int kMaxPassesPerFrame = 1000;

// ---------------------------------------------------------------- reading files

[[noreturn]] void Bad(const std::string& at, const std::string& what) {
    // An empty place leaves the bare message, for callers that put a file label in front further
    // up. Because of [[noreturn]], readers such as ReadProperty and ReadArg can end on this call
    // without returning a value.
    throw FieldError(at.empty() ? what : at + ": " + what);
}

// Fails on a misspelled key instead of ignoring it. "comment" passes wherever this check runs, so
// files can carry notes. The "flags", "states" and "when" objects skip the check because their
// keys are names: a "comment" in "states" is read as a state.
void CheckKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& at) {
    for (auto& [key, value] : j.items()) {
        bool ok = key == "comment";
        for (const char* a : allowed) ok = ok || key == a;
        if (ok) continue;
        std::string known;
        for (const char* a : allowed) known += (known.empty() ? "" : ", ") + std::string(a);
        Bad(at, "unknown key \"" + key + "\" (keys: " + known + ")");
    }
}

// Reads the whole text before parsing, because the parser reports an error as a byte offset and
// the text is needed to turn that into a line.
Json ReadJsonFile(const std::filesystem::path& file, const std::string& label) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FieldError(label + ": cannot be read");
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Walks the text up to the reported offset and restarts the column at each newline.
        // Columns count bytes, so a two-byte UTF-8 character moves the column by two.
        size_t line = 1, col = 1;
        for (size_t i = 0; i < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        throw FieldError(label + ":" + std::to_string(line) + ":" + std::to_string(col) + ": broken JSON");
    }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Seconds(double t) {
    std::ostringstream out;
    out << t << " s";
    return out.str();
}

double ReadTime(const Json& j, const std::string& at) {
    if (!j.is_number()) Bad(at, "a time must be a number of seconds, got " + JsonKind(j));
    double t = j.get<double>();
    // Written as !(t >= 0) so that NaN is rejected too; t < 0 would let it through.
    if (!(t >= 0) || !std::isfinite(t)) Bad(at, "a time must be 0 or more, got " + Seconds(t));
    return t;
}

// A new property needs an entry here, its name in the message below, and a case in both
// ReadKeyValue and Apply.
TrackProperty ReadProperty(const Json& j, const std::string& at) {
    static const std::pair<const char*, TrackProperty> kNames[] = {
        {"position", TrackProperty::Position}, {"scale", TrackProperty::Scale},   {"rotation", TrackProperty::Rotation},
        {"color", TrackProperty::Color},       {"sprite", TrackProperty::Sprite}, {"active", TrackProperty::Active}};
    if (!j.is_string()) Bad(at, "\"property\" must be a string, got " + JsonKind(j));
    std::string s = j.get<std::string>();
    for (auto& [name, p] : kNames)
        if (s == name) return p;
    Bad(at, "unknown property \"" + s + "\" (properties: position, scale, rotation, color, sprite, active)");
}

// Packs numbers and flags into the four floats of key.value and puts sprites in key.sprite. Apply
// unpacks the same slots, so the two layouts must agree. Errors from the value readers know
// nothing of the track, so they are rethrown with the track and key number in front.
void ReadKeyValue(const Json& v, TrackProperty property, ClipKey& key, LoadContext& ctx, const std::string& at) {
    try {
        switch (property) {
            case TrackProperty::Position: {
                Vec3 p;
                FieldTraits<Vec3>::Read(v, p, ctx);
                key.value = {p.x, p.y, p.z, 0};
                break;
            }
            case TrackProperty::Scale: {
                Vec3 s{1, 1, 1};
                // A single number scales x and y and leaves z at 1: 2 becomes {2, 2, 1}.
                if (v.is_number()) {
                    s = {v.get<float>(), v.get<float>(), 1};
                } else {
                    FieldTraits<Vec3>::Read(v, s, ctx);
                    // An array of two numbers gets z = 1 here, whatever the Vec3 reader left in
                    // the third component.
                    if (v.size() == 2) s.z = 1;
                }
                key.value = {s.x, s.y, s.z, 0};
                break;
            }
            case TrackProperty::Rotation: key.value = {ReadNumber(v, "a rotation"), 0, 0, 0}; break;
            case TrackProperty::Color: {
                Color c = ParseColor(v);
                key.value = {c.r, c.g, c.b, c.a};
                break;
            }
            case TrackProperty::Sprite:
                // null is a valid key: key.sprite keeps the value it was constructed with.
                if (v.is_null()) break;
                if (!v.is_string()) throw FieldError("expected a sprite path or null, got " + JsonKind(v));
                // Keeps the path that the context resolved, not the text from the file; Apply
                // builds a Sprite from it.
                key.sprite = ctx.ResolveSprite(v.get<std::string>()).path;
                break;
            case TrackProperty::Active:
                if (!v.is_boolean()) throw FieldError("expected true or false, got " + JsonKind(v));
                // The flag is stored as 1 or 0 to share the float array; Apply turns it back with
                // a test against 0.
                key.value = {v.get<bool>() ? 1.0f : 0.0f, 0, 0, 0};
                break;
        }
    } catch (const FieldError& e) {
        Bad(at, e.what());
    }
}

// Rejects empty names between slashes, since Target would look up a child with an empty name for a
// leading or doubled '/'. The empty path itself is allowed and means the animated object.
std::string ReadPath(const Json& j, const std::string& at) {
    if (!j.is_string()) Bad(at, "\"path\" must be a string, got " + JsonKind(j));
    std::string p = j.get<std::string>();
    if (p.empty()) return p;
    if (p.front() == '/' || p.back() == '/' || p.find("//") != std::string::npos)
        Bad(at, "bad path \"" + p + "\" (child names joined by '/', or \"\" for the object itself)");
    return p;
}

// The JSON type decides the stored type, and FitArg later compares it with what the method takes.
// Integers are tested before general numbers because is_number() is true for both: 2 becomes an
// int, 2.0 a float. null becomes monostate, which fits a method without an argument.
MethodArg ReadArg(const Json& j, const std::string& at) {
    if (j.is_null()) return std::monostate{};
    if (j.is_string()) return j.get<std::string>();
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) {
        auto x = j.get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) Bad(at, "integer argument out of range");
        return static_cast<int>(x);
    }
    if (j.is_number()) return j.get<float>();
    Bad(at, "an event's \"arg\" must be a string, a number or a boolean, got " + JsonKind(j));
}

// The order of the sections matters: tracks come first because the default duration is the latest
// key, and events last because "end" and their range check need the final duration. With keys up
// to 0.5 s and no "duration", an event at 0.8 s is rejected. Presence is tested with contains()
// before indexing, since operator[] on a const Json must not be given a missing key.
Clip ReadClip(const Json& j, LoadContext& ctx, const std::string& at) {
    if (!j.is_object()) Bad(at, "a clip must be a JSON object, got " + JsonKind(j));
    CheckKeys(j, {"duration", "tracks", "events"}, at);
    Clip clip;
    double latest = 0;
    if (j.contains("tracks")) {
        const Json& tracks = j["tracks"];
        if (!tracks.is_array()) Bad(at, "\"tracks\" must be an array");
        for (size_t i = 0; i < tracks.size(); ++i) {
            // The place is empty when the clip has its own file, giving "track 0"; an inline clip
            // gives a place such as state "walk", clip, track 0. Indexes count from 0.
            std::string tat = at + (at.empty() ? "" : ", ") + "track " + std::to_string(i);
            const Json& tj = tracks[i];
            if (!tj.is_object()) Bad(tat, "a track must be a JSON object, got " + JsonKind(tj));
            CheckKeys(tj, {"path", "property", "keys"}, tat);
            ClipTrack track;
            if (tj.contains("path")) track.path = ReadPath(tj["path"], tat);
            if (!tj.contains("property")) Bad(tat, "a track needs a \"property\"");
            track.property = ReadProperty(tj["property"], tat);
            if (!tj.contains("keys") || !tj["keys"].is_array() || tj["keys"].empty())
                Bad(tat, "a track needs \"keys\": a non-empty array of [time, value]");
            for (size_t k = 0; k < tj["keys"].size(); ++k) {
                std::string kat = tat + ", key " + std::to_string(k);
                const Json& kj = tj["keys"][k];
                if (!kj.is_array() || kj.size() != 2) Bad(kat, "a key must be [time, value], got " + JsonKind(kj));
                ClipKey key;
                key.time = ReadTime(kj[0], kat);
                // Equal times are accepted and make a jump: with keys [1, 0] and [1, 5] inside a
                // track, the value reaches 0 just before 1 s and is 5 from 1 s on.
                if (!track.keys.empty() && key.time < track.keys.back().time) Bad(kat, "keys must be in time order");
                ReadKeyValue(kj[1], track.property, key, ctx, kat);
                latest = std::max(latest, key.time);
                track.keys.push_back(std::move(key));
            }
            clip.tracks.push_back(std::move(track));
        }
    }
    // The duration defaults to the last key; events may be timed "end".
    clip.duration =
        j.contains("duration") ? ReadTime(j["duration"], at + (at.empty() ? "" : ", ") + "duration") : latest;
    // Can fail only for an explicit "duration", as the default equals the latest key.
    if (latest > clip.duration + kTimeEpsilon)
        Bad(at, "a key at " + Seconds(latest) + " lies past the clip's duration of " + Seconds(clip.duration));
    if (j.contains("events")) {
        const Json& events = j["events"];
        if (!events.is_array()) Bad(at, "\"events\" must be an array");
        for (size_t i = 0; i < events.size(); ++i) {
            std::string eat = at + (at.empty() ? "" : ", ") + "event " + std::to_string(i);
            const Json& ej = events[i];
            if (!ej.is_object()) Bad(eat, "an event must be a JSON object, got " + JsonKind(ej));
            CheckKeys(ej, {"time", "call", "arg"}, eat);
            ClipEvent ev;
            if (!ej.contains("time")) Bad(eat, "an event needs a \"time\" (seconds or \"end\")");
            if (ej["time"] == "end")
                ev.time = clip.duration;
            else
                ev.time = ReadTime(ej["time"], eat);
            if (ev.time > clip.duration + kTimeEpsilon)
                Bad(eat,
                    "the event at " + Seconds(ev.time) + " lies past the clip's duration of " + Seconds(clip.duration));
            if (!ej.contains("call") || !ej["call"].is_string() || ej["call"].get<std::string>().empty())
                Bad(eat, "an event needs \"call\": the name of a method");
            ev.method = ej["call"].get<std::string>();
            if (ej.contains("arg")) ev.arg = ReadArg(ej["arg"], eat);
            clip.events.push_back(std::move(ev));
        }
        // Advance hands events over in stored order, so they must be sorted by time. The stable
        // sort keeps events with equal times in file order.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    return clip;
}

} // namespace

// Returns the index that transitions store, or -1 when there is no such flag. FindState works the
// same way for states.
int ControllerAsset::FindFlag(std::string_view name) const {
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i].first == name) return static_cast<int>(i);
    return -1;
}

int ControllerAsset::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// Builds the asset in dependency order: flags, then state names, then state contents, then the
// entry. Opening and parsing the controller file happen before the try block because those errors
// are given the label already. The asset is handed out as pointer to const, so its indexes stay
// valid after loading.
std::shared_ptr<const ControllerAsset> ReadControllerFile(const std::filesystem::path& assets, const std::string& path,
                                                          LoadContext& ctx) {
    auto full = AssetFile(assets, path, "animation controller");
    std::string label = "animation controller file " + Quoted(full.string());
    Json j = ReadJsonFile(full, label);
    auto asset = std::make_shared<ControllerAsset>();
    asset->path = path;
    try {
        if (!j.is_object()) Bad("", "a controller file holds one JSON object, got " + JsonKind(j));
        CheckKeys(j, {"flags", "entry", "states"}, "");
        if (j.contains("flags")) {
            if (!j["flags"].is_object()) Bad("", "\"flags\" must be an object of flag names and default values");
            for (auto& [name, value] : j["flags"].items()) {
                if (!value.is_boolean()) Bad("flag " + Quoted(name), "the default must be true or false");
                asset->flags.emplace_back(name, value.get<bool>());
            }
        }
        if (!j.contains("states") || !j["states"].is_object() || j["states"].empty())
            Bad("", "\"states\" must be an object with at least one state");
        // Registers the state names first, so a transition can refer to a state that comes later
        // in the file.
        for (auto& [name, sj] : j["states"].items()) {
            ControllerState st;
            st.name = name;
            asset->states.push_back(std::move(st));
        }
        size_t index = 0;
        for (auto& [name, sj] : j["states"].items()) {
            // Pairs this pass with the first one by position, which works because both walk the
            // same unchanged object. The reference stays valid because no state is added to the
            // vector from here on.
            ControllerState& st = asset->states[index++];
            std::string at = "state " + Quoted(name);
            if (!sj.is_object()) Bad(at, "a state must be a JSON object, got " + JsonKind(sj));
            CheckKeys(sj, {"clip", "loop", "transitions"}, at);
            if (sj.contains("loop")) {
                if (!sj["loop"].is_boolean()) Bad(at, "\"loop\" must be true or false");
                st.loop = sj["loop"].get<bool>();
            }
            if (sj.contains("clip")) {
                const Json& cj = sj["clip"];
                if (cj.is_string()) {
                    std::string clipPath = cj.get<std::string>();
                    std::filesystem::path clipFile;
                    try {
                        clipFile = AssetFile(assets, clipPath, "clip");
                    } catch (const FieldError& e) {
                        Bad(at, e.what());
                    }
                    std::string clipLabel = "clip file " + Quoted(clipFile.string());
                    // Stays outside the try below because its errors carry the clip label already;
                    // inside, the label would appear twice.
                    Json clipJson = ReadJsonFile(clipFile, at + ": " + clipLabel);
                    try {
                        st.clip = ReadClip(clipJson, ctx, "");
                    } catch (const FieldError& e) {
                        Bad(at + ": " + clipLabel, e.what());
                    }
                } else {
                    st.clip = ReadClip(cj, ctx, at + ", clip");
                }
            }
            // Advance subtracts the duration once per pass, so a duration of 0 would never bring
            // the play head back below the end. This also rejects a looping state whose clip has
            // neither keys nor a duration.
            if (st.loop && st.clip.duration <= 0) Bad(at, "a looping state needs a clip with a positive duration");
            if (sj.contains("transitions")) {
                const Json& tj = sj["transitions"];
                if (!tj.is_array()) Bad(at, "\"transitions\" must be an array");
                for (size_t i = 0; i < tj.size(); ++i) {
                    std::string tat = at + ", transition " + std::to_string(i);
                    const Json& t = tj[i];
                    if (!t.is_object()) Bad(tat, "a transition must be a JSON object, got " + JsonKind(t));
                    CheckKeys(t, {"to", "when", "atEnd"}, tat);
                    StateTransition tr;
                    if (!t.contains("to") || !t["to"].is_string()) Bad(tat, "a transition needs \"to\": a state name");
                    std::string to = t["to"].get<std::string>();
                    tr.to = asset->FindState(to);
                    if (tr.to < 0) Bad(tat, "no state " + Quoted(to));
                    if (to == name) Bad(tat, "a state cannot go to itself (use \"loop\")");
                    if (t.contains("atEnd")) {
                        if (!t["atEnd"].is_boolean()) Bad(tat, "\"atEnd\" must be true or false");
                        tr.atEnd = t["atEnd"].get<bool>();
                    }
                    if (t.contains("when")) {
                        if (!t["when"].is_object()) Bad(tat, "\"when\" must be an object of flag names and values");
                        for (auto& [flag, value] : t["when"].items()) {
                            int f = asset->FindFlag(flag);
                            if (f < 0) Bad(tat, "no animation flag " + Quoted(flag) + " is declared in \"flags\"");
                            if (!value.is_boolean())
                                Bad(tat, "the value of " + Quoted(flag) + " must be true or false");
                            tr.when.emplace_back(f, value.get<bool>());
                        }
                    }
                    // With neither condition, Holds would be true at the first check and the state
                    // would be left at once.
                    if (tr.when.empty() && !tr.atEnd)
                        Bad(tat, "a transition needs a \"when\" condition or \"atEnd\": true");
                    st.transitions.push_back(std::move(tr));
                }
            }
        }
        if (!j.contains("entry") || !j["entry"].is_string()) Bad("", "\"entry\" must name the state to start in");
        asset->entry = asset->FindState(j["entry"].get<std::string>());
        // Bind and StateName use the entry index without checking it, so it must be valid before
        // the asset is returned.
        if (asset->entry < 0) Bad("", "the entry state " + Quoted(j["entry"].get<std::string>()) + " is not a state");
    } catch (const FieldError& e) {
        // Completes the chain of places, for example: controller file, state "walk", clip file,
        // track 0, key 2, then the problem.
        throw FieldError(label + ": " + e.what());
    }
    return asset;
}

// null clears the path and the asset together. The path is kept beside the asset because the
// playback warnings print it.
void FieldTraits<ControllerRef>::Read(const Json& j, ControllerRef& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) throw FieldError("expected an animation controller path, got " + JsonKind(j));
    v.path = j.get<std::string>();
    v.asset = ctx.ResolveController(v.path);
}

// ---------------------------------------------------------------- running

void AnimationController::Bind() {
    // Starts over whenever the component points to a different asset, compared by pointer. Flag
    // values set under the old asset are dropped in favour of the new defaults. SetBool and
    // OnFrame call this first, so a newly assigned controller takes effect at the next of those
    // calls. Without an asset, state_ stays -1 and nothing plays.
    if (bound_ == controller.asset) return;
    bound_ = controller.asset;
    flags_.clear();
    state_ = -1;
    time_ = 0;
    if (!bound_) return;
    for (auto& [name, value] : bound_->flags) flags_[name] = value;
    Enter(bound_->entry);
}

// Rewinds the play head without touching the flags, so a flag that caused a transition stays set
// until SetBool changes it. passStart_ lets events at time 0 fire in the coming Advance.
void AnimationController::Enter(int state) {
    state_ = state;
    time_ = 0;
    passStart_ = true;
    ended_ = false;
}

// Binds first so the value lands in the flags of the current controller; otherwise the next Bind
// would reset it to its default. An unknown flag is reported once and not added.
void AnimationController::SetBool(std::string_view flag, bool value) {
    Bind();
    auto it = flags_.find(std::string(flag));
    if (it == flags_.end()) {
        WarnOnce("flag " + std::string(flag),
                 "AnimationController on \"" + Object().Path() + "\": no animation flag \"" + std::string(flag) +
                     "\" in " +
                     (controller.Empty() ? std::string("its (empty) controller") : "\"" + controller.path + "\"") +
                     "; ignored");
        return;
    }
    it->second = value;
}

// Being const, this cannot bind. If a new controller has not been bound yet, it answers with that
// file's default, which is the value Bind will set. Unknown flags read as false.
bool AnimationController::GetBool(std::string_view flag) const {
    if (bound_ == controller.asset) {
        auto it = flags_.find(std::string(flag));
        return it != flags_.end() && it->second;
    }
    if (!controller.asset) return false;
    int f = controller.asset->FindFlag(flag);
    return f >= 0 && controller.asset->flags[static_cast<size_t>(f)].second;
}

// Before binding, reports the entry state, since that is where Bind will start; without a
// controller the name is empty. The reference usually points into the asset, so copy it if it has
// to outlive the asset.
const std::string& AnimationController::StateName() const {
    static const std::string kNone;
    if (bound_ == controller.asset && bound_ && state_ >= 0) return bound_->states[static_cast<size_t>(state_)].name;
    if (controller.asset) return controller.asset->states[static_cast<size_t>(controller.asset->entry)].name;
    return kNone;
}

// 0 matches what Bind will set when the current controller is not bound yet.
double AnimationController::StateTime() const { return bound_ == controller.asset ? time_ : 0; }

void AnimationController::OnCreate() { Bind(); }

// All conditions must match, and atEnd additionally needs ended_, which an earlier Advance set.
// The flag indexes refer to bound_, so the transition must belong to that asset. In a looping
// state ended_ stays true after the first full pass, so an atEnd transition waiting for a flag can
// then fire in the middle of a later pass.
bool AnimationController::Holds(const StateTransition& t) const {
    if (t.atEnd && !ended_) return false;
    for (auto& [flag, want] : t.when) {
        auto it = flags_.find(bound_->flags[static_cast<size_t>(flag)].first);
        if (it == flags_.end() || it->second != want) return false;
    }
    return true;
}

// Moves the play head by dt and collects the events it passes without calling them. The pointers
// in due refer into the state's clip, so the asset must outlive them.
void AnimationController::Advance(const ControllerState& state, double dt, std::vector<const ClipEvent*>& due) {
    const Clip& clip = state.clip;
    const double d = clip.duration;
    double from = time_;
    double to = time_ + dt;
    bool withFrom = passStart_;
    // Events between the play head's last time and its new one; at the start of a pass the
    // events at its first moment count too.
    auto collect = [&](double a, double b, bool inclusive) {
        for (const ClipEvent& e : clip.events) {
            // The window excludes its start and includes its end, with both limits shifted by the
            // same tolerance so that neighbouring frames do not overlap. If a frame ends at
            // 0.4999995, an event at 0.5 fires then, and the next frame starting at 0.4999995
            // leaves it out.
            bool after = inclusive ? e.time + kTimeEpsilon >= a : e.time > a + kTimeEpsilon;
            if (after && e.time <= b + kTimeEpsilon) due.push_back(&e);
        }
    };
    if (!state.loop) {
        // Snapping to the exact duration makes the ended_ test below reliable. Later frames run
        // from d to d with the start excluded, so end events do not repeat.
        if (to + kTimeEpsilon >= d) to = d;
        collect(from, to, withFrom);
        time_ = to;
        if (time_ >= d) ended_ = true;
        passStart_ = false;
        return;
    }
    // Each round finishes one pass. With d = 1, time_ = 0.9 and dt = 0.3, the first round collects
    // from 0.9 to 1 and leaves to = 0.2; the call after the loop collects from 0 to 0.2, including
    // events at 0. A frame that spans several passes fires their events once per pass.
    for (int pass = 0; to + kTimeEpsilon >= d && pass < kMaxPassesPerFrame; ++pass) {
        collect(from, d, withFrom);
        ended_ = true;
        to -= d;
        from = 0;
        withFrom = true;
    }
    // The tolerance can leave to slightly below 0, and stopping at the pass limit can leave it
    // above d.
    to = std::clamp(to, 0.0, d);
    collect(from, to, withFrom);
    time_ = to;
    passStart_ = false;
}

// Walks down one child name per round: "body/hand" looks up "body", then "hand" below it. An empty
// path skips the loop and gives the object itself. The result is null as soon as a lookup finds
// nothing.
SceneObject* AnimationController::Target(const std::string& path) const {
    SceneObject* cur = &Object();
    size_t start = 0;
    while (cur && start < path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part =
            std::string_view(path).substr(start, slash == std::string::npos ? slash : slash - start);
        cur = cur->FindChild(part);
        start = slash == std::string::npos ? path.size() : slash + 1;
    }
    return cur;
}

namespace {

// The value of a track at time t: interpolated for numbers, the last key reached for
// sprites and the active flag.
const ClipKey& StepKey(const ClipTrack& track, double t) {
    // Needs at least one key, which ReadClip ensures. Before the first key its value applies
    // already, and among keys with equal times the last one wins.
    const ClipKey* k = &track.keys.front();
    for (const ClipKey& key : track.keys)
        if (key.time <= t + kTimeEpsilon) k = &key;
    return *k;
}

// Holds the first and last values outside the keys and interpolates linearly between them: keys
// [0, 0] and [2, 10] give 2.5 at 0.5 s. A rotation is interpolated as a plain number, so going
// from 350 to 10 passes through 180.
std::array<float, 4> Sample(const ClipTrack& track, double t) {
    const auto& keys = track.keys;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
    const ClipKey& a = keys[i];
    const ClipKey& b = keys[i + 1];
    // The search stops with a.time <= t < b.time, so the divisor is above 0 even when the track
    // has keys with equal times.
    float f = static_cast<float>((t - a.time) / (b.time - a.time));
    std::array<float, 4> out{};
    for (size_t c = 0; c < 4; ++c) out[c] = a.value[c] + (b.value[c] - a.value[c]) * f;
    return out;
}

} // namespace

// Looks up targets anew on each call, so children added or renamed during play are found. A track
// without a target or a needed SpriteRenderer is skipped with one warning, and the others still
// play.
void AnimationController::Apply(const Clip& clip) {
    for (const ClipTrack& track : clip.tracks) {
        SceneObject* target = Target(track.path);
        if (!target) {
            WarnOnce("path " + track.path, "AnimationController on \"" + Object().Path() + "\" (\"" + controller.path +
                                               "\"): no child \"" + track.path + "\" to animate");
            continue;
        }
        SpriteRenderer* sprite = nullptr;
        if (track.property == TrackProperty::Color || track.property == TrackProperty::Sprite) {
            sprite = target->GetComponent<SpriteRenderer>();
            if (!sprite) {
                WarnOnce("sprite " + track.path, "AnimationController on \"" + Object().Path() + "\" (\"" +
                                                     controller.path + "\"): \"" + target->Path() +
                                                     "\" has no SpriteRenderer to animate");
                continue;
            }
        }
        // Values are written only when they change, so a clip at rest does not keep moving
        // physics bodies or fighting other code over an unchanged value.
        switch (track.property) {
            case TrackProperty::Position: {
                auto v = Sample(track, time_);
                Vec3 p{v[0], v[1], v[2]};
                if (target->LocalPosition() != p) target->SetLocalPosition(p);
                break;
            }
            case TrackProperty::Scale: {
                auto v = Sample(track, time_);
                Vec3 s{v[0], v[1], v[2]};
                if (target->LocalScale() != s) target->SetLocalScale(s);
                break;
            }
            case TrackProperty::Rotation: {
                Quat q = Quat::Euler({0, 0, Sample(track, time_)[0]});
                if (target->LocalRotation() != q) target->SetLocalRotation(q);
                break;
            }
            case TrackProperty::Color: {
                auto v = Sample(track, time_);
                // The color is assigned on each call without a comparison, as is the sprite below,
                // so a value set by other code lasts until the next Apply.
                sprite->color = {v[0], v[1], v[2], v[3]};
                break;
            }
            case TrackProperty::Sprite: sprite->sprite = Sprite{StepKey(track, time_).sprite}; break;
            case TrackProperty::Active: {
                bool on = StepKey(track, time_).value[0] != 0;
                if (target->ActiveSelf() != on) target->SetActive(on);
                break;
            }
        }
    }
}

namespace {

// The event's argument in the form the method takes; false when they do not fit.
bool FitArg(const MethodArg& given, ArgKind kind, MethodArg& out) {
    switch (kind) {
        case ArgKind::None: out = std::monostate{}; return std::holds_alternative<std::monostate>(given);
        case ArgKind::String: out = given; return std::holds_alternative<std::string>(given);
        case ArgKind::Int: out = given; return std::holds_alternative<int>(given);
        case ArgKind::Float:
            // ReadArg stores 2 as an int, so it is widened here for a float method. The reverse is
            // refused: 2.0 does not fit an int method.
            if (const int* i = std::get_if<int>(&given)) {
                out = static_cast<float>(*i);
                return true;
            }
            out = given;
            return std::holds_alternative<float>(given);
        case ArgKind::Bool: out = given; return std::holds_alternative<bool>(given);
        // ReadArg produces no object or component values, so events cannot call such methods.
        case ArgKind::Object:
        case ArgKind::Component: return false;
    }
    return false;
}

} // namespace

// Calls the method on each component of the object that has it, not just on the first. A component
// whose argument does not fit still counts as found, so the "no component" warning at the end is
// not added to the argument warning.
void AnimationController::Fire(const ClipEvent& event) {
    SceneObject& obj = Object();
    bool any = false;
    // By index: a called method may add components to the object.
    for (size_t i = 0; i < obj.Components().size(); ++i) {
        Component& c = *obj.Components()[i];
        const MethodInfo* m = c.Class().FindMethod(event.method);
        if (!m) continue;
        any = true;
        MethodArg arg;
        if (!FitArg(event.arg, m->arg, arg)) {
            WarnOnce("arg " + c.ClassName() + "." + event.method,
                     "AnimationController on \"" + obj.Path() + "\" (\"" + controller.path + "\"): the event \"" +
                         event.method + "\" does not give " + c.ClassName() + "." + event.method +
                         " the argument it takes");
            continue;
        }
        try {
            m->call(c, arg);
        } catch (const std::exception& e) {
            // Catching inside the loop lets the remaining components get the event. Unlike the
            // WarnOnce messages, this is logged each time it happens.
            GetWorld().Log().Warn(c.ClassName() + " on \"" + obj.Path() + "\", animation event \"" + event.method +
                                  "\": " + e.what());
        }
    }
    if (!any)
        WarnOnce("event " + event.method, "AnimationController on \"" + obj.Path() + "\" (\"" + controller.path +
                                              "\"): no component here has a method \"" + event.method + "\"");
}

// Problems found in Apply would recur on each frame, so the key limits them to one line per
// component. The callers' prefixes keep kinds apart: a missing child and a missing SpriteRenderer
// at the same path are reported separately.
void AnimationController::WarnOnce(const std::string& key, const std::string& line) {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    GetWorld().Log().Warn(line);
}

// Transitions are tested before the play head moves, using ended_ from the previous frame. A clip
// that reaches its end therefore shows its last pose for that frame, and an atEnd transition
// follows on the next one. The new state then advances by the full frame time from 0.
void AnimationController::OnFrame() {
    Bind();
    if (!bound_ || state_ < 0) return;
    auto keep = bound_; // an event may point `controller` elsewhere; this frame finishes on the old file
    const ControllerState* state = &keep->states[static_cast<size_t>(state_)];
    // The first transition in file order that holds wins, and the break limits this to one per
    // frame.
    for (const StateTransition& t : state->transitions)
        if (Holds(t)) {
            Enter(t.to);
            state = &keep->states[static_cast<size_t>(state_)];
            break;
        }
    std::vector<const ClipEvent*> due;
    Advance(*state, GetWorld().Time().delta, due);
    Apply(state->clip);
    // Events fire after Apply, so the called methods see this frame's pose. They are collected
    // beforehand because a method may call SetBool and rebind, which resets the state that Advance
    // works on.
    for (const ClipEvent* e : due) Fire(*e);
}

} // namespace engine
