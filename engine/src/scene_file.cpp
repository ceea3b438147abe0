/*
 * Turns scene JSON into objects and components in the world, in two passes. BuildObject first
 * creates the object tree, attaches the components and queues their JSON in pending_; ApplyFields
 * then fills the fields, so a reference may name an object that comes later in the file. Both
 * passes keep atObject_, atComponent_ and atField_ up to date, and Fail turns them into the place
 * named in an error. Asset paths met while reading fields go through the Resolve calls, which
 * check them and cache results in assets_, shared with the template definitions. The end of the
 * code works out a WAV file's length from its chunk headers.
 */
#include "scene_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "animation_file.hpp"

namespace engine {

namespace {

// Reports only the first key that is not allowed; `bad` is left untouched when all are known, so
// callers pass an empty string and test it afterwards.
void CheckKeys(const Json& j, std::initializer_list<const char*> allowed, const char* what, std::string& bad) {
    for (auto& [key, value] : j.items()) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || key == a;
        if (!ok) {
            bad = std::string("unknown key \"") + key + "\" in " + what;
            return;
        }
    }
}

// Replaces every "${key}" in the piece's strings by its value; a key without a value is
// an error, so a piece used without one of its parameters is caught at load.
void Substitute(Json& j, const Json& with, std::string& missing) {
    // With side = "Left", "${side}Wall" has open = 0 and close = 6, so the key is the 4 characters
    // from 2, and the result is "Left" + "Wall". Inserted text is not searched again. Only values
    // are visited, not object keys, and a value in `with` that is not a string counts as missing.
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        std::string out;
        size_t at = 0;
        for (size_t open; (open = s.find("${", at)) != std::string::npos;) {
            size_t close = s.find('}', open);
            // An unclosed "${" is plain text: the rest of the string is kept as it stands.
            if (close == std::string::npos) break;
            std::string key = s.substr(open + 2, close - open - 2);
            out += s.substr(at, open - at);
            if (with.contains(key) && with[key].is_string())
                out += with[key].get<std::string>();
            else if (missing.empty())
                missing = key;
            at = close + 1;
        }
        // `at` moves only past a closed placeholder, so 0 means there was none and the string is
        // left alone.
        if (at != 0) j = out + s.substr(at);
    } else if (j.is_array() || j.is_object()) {
        for (auto& v : j) Substitute(v, with, missing);
    }
}

// References inside a piece written "./Child/Path" are relative to where the piece is put.
void RebaseRefs(Json& j, const std::string& site) {
    // For a piece placed at "Level/Robot", "." becomes "Level/Robot" and "./Arm/Hand" becomes
    // "Level/Robot/Arm/Hand"; other paths are taken as full paths and kept. The search goes to any
    // depth, since a reference may sit inside a field's array or object.
    if (j.is_object()) {
        auto it = j.find("ref");
        if (it != j.end() && it->is_string()) {
            std::string r = it->get<std::string>();
            if (r == ".")
                *it = site;
            else if (r.rfind("./", 0) == 0)
                *it = site + "/" + r.substr(2);
        }
        for (auto& v : j) RebaseRefs(v, site);
    } else if (j.is_array()) {
        for (auto& v : j) RebaseRefs(v, site);
    }
}

} // namespace

SceneBuilder::SceneBuilder(World& world, std::string file) : world_(world), file_(std::move(file)) {}

// Throws on every call, and the checks in the builder rely on that to stop at the first fault. A
// part of the place is named only while its string is set, so whoever sets one must clear it when
// that step is done, or a later error would name the wrong component or field.
void SceneBuilder::Fail(const std::string& what) const {
    std::string msg = file_;
    if (!atObject_.empty()) msg += ": object \"" + atObject_ + "\"";
    if (!atComponent_.empty()) msg += ", component " + atComponent_;
    if (!atField_.empty()) msg += ", field " + atField_;
    throw SceneError(msg + ": " + what);
}

// The queued fields point into `scene`, so it must stay alive and unchanged until ApplyFields
// returns at the end.
void SceneBuilder::BuildScene(const Json& scene) {
    if (!scene.is_object()) Fail("a scene file holds one JSON object, got " + JsonKind(scene));
    std::string bad;
    CheckKeys(scene, {"objects", "templates", "physics_step", "comment"}, "the scene", bad);
    if (!bad.empty()) Fail(bad);
    if (scene.contains("physics_step")) {
        const Json& step = scene["physics_step"];
        if (!step.is_number() || step.get<double>() <= 0) Fail("physics_step must be a positive number");
        physicsStep_ = step.get<double>();
    }
    if (scene.contains("objects")) {
        if (!scene["objects"].is_array()) Fail("\"objects\" must be an array");
        for (const Json& o : scene["objects"]) BuildObject(o, nullptr, "", staged_);
    }
    if (scene.contains("templates")) {
        if (!scene["templates"].is_array()) Fail("\"templates\" must be an array");
        for (const Json& t : scene["templates"]) {
            // "templates" is only a path prefix here, not a parent object: the root has no parent,
            // but references reach it as "templates/Name".
            SceneObject& root = BuildObject(t, nullptr, "templates", stagedTemplates_);
            auto def = std::make_unique<SceneDefinition>();
            def->file = file_;
            // The entry is copied as written, with any "include" still unexpanded, so each later
            // copy expands its piece again.
            def->json = t;
            // Taken from the built object rather than from the entry, because an entry with
            // "include" may get its name from the piece.
            def->root = "templates/" + root.Name();
            def->assets = assets_;
            root.templateIndex_ = static_cast<int>(defs_.size());
            defs_.push_back(std::move(def));
        }
    }
    // Runs once after both lists, so objects can refer to templates and templates to objects.
    ApplyFields();
}

// The "(Clone)" name is given to the world object only; paths are still recorded under the
// template's own name. A reference to "templates/Bullet/Tip" inside the template therefore finds
// the copy's own Tip, not the template's. This needs a builder whose byPath_ is still empty, as
// earlier entries are not cleared, and a `def` that lives until ApplyFields is done.
SceneObject& SceneBuilder::BuildCopy(const SceneDefinition& def, SceneObject* parent) {
    copyMode_ = true;
    if (def.assets) assets_ = def.assets;
    std::string name = def.json.value("name", std::string("object")) + "(Clone)";
    SceneObject& root = BuildObject(def.json, parent, "templates", staged_, &name);
    ApplyFields();
    return root;
}

// Values that are left out keep what the new object already has. atField_ is cleared only on
// success, because on failure Fail still needs it for the message.
void SceneBuilder::ReadTransform(const Json& j, SceneObject& obj) {
    LoadContext& ctx = *this;
    try {
        if (j.contains("position")) {
            atField_ = "position";
            Vec3 p;
            FieldTraits<Vec3>::Read(j["position"], p, ctx);
            obj.localPos_ = p;
        }
        if (j.contains("rotation")) {
            atField_ = "rotation";
            const Json& r = j["rotation"];
            Vec3 e;
            // A single number is a turn about z, the usual case in 2D.
            if (r.is_number())
                e = {0, 0, ReadNumber(r, "the rotation")};
            else
                FieldTraits<Vec3>::Read(r, e, ctx);
            obj.localRot_ = Quat::Euler(e);
        }
        if (j.contains("scale")) {
            atField_ = "scale";
            const Json& s = j["scale"];
            if (s.is_number()) {
                float k = ReadNumber(s, "the scale");
                // A single number scales x and y alike and leaves z at 1, so 2 gives {2, 2, 1}; a
                // two-element array gets the same z below.
                obj.localScale_ = {k, k, 1};
            } else {
                Vec3 v;
                FieldTraits<Vec3>::Read(s, v, ctx);
                if (s.size() == 2) v.z = 1;
                obj.localScale_ = v;
            }
        }
        obj.TouchTransform(); // written in place above: world values worked out before are stale
    } catch (const FieldError& e) {
        Fail(e.what());
    }
    atField_.clear();
}

// Builds one entry and then its children, so a parent comes before its children in `into`.
// `rename` changes the name in the world but not the path, and is passed on through an include but
// not to the children.
SceneObject& SceneBuilder::BuildObject(const Json& j, SceneObject* parent, const std::string& parentPath,
                                       std::vector<SceneObject*>& into, const std::string* rename) {
    atComponent_.clear();
    atField_.clear();
    if (!j.is_object()) {
        atObject_ = parentPath;
        Fail("an object entry must be a JSON object, got " + JsonKind(j));
    }
    // An entry with "include" may omit the name; ExpandPiece makes sure that the merged piece has
    // one.
    if (!j.contains("include") &&
        (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())) {
        atObject_ = parentPath.empty() ? "?" : parentPath + "/?";
        Fail("every object needs a non-empty \"name\"");
    }
    if (j.contains("include")) {
        const Json& piece = ExpandPiece(j, parentPath);
        // The depth counts pieces open at the same time, not pieces in total: eight nested
        // includes pass and the ninth fails, while any number side by side is fine. Without it, a
        // piece that includes itself would recurse without end.
        if (++pieceDepth_ > 8) Fail("pieces include each other too deeply (a cycle?)");
        SceneObject& root = BuildObject(piece, parent, parentPath, into, rename);
        --pieceDepth_;
        return root;
    }
    std::string name = j["name"].get<std::string>();
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    atObject_ = path;
    // '/' separates the parts of a path, so a name holding one could be mistaken for a child of
    // another object.
    if (name.find('/') != std::string::npos) Fail("an object name may not contain '/'");
    std::string bad;
    CheckKeys(j, {"name", "tag", "active", "position", "rotation", "scale", "components", "children", "comment"},
              "an object", bad);
    if (!bad.empty()) Fail(bad);

    SceneObject& obj = world_.NewObject(rename ? *rename : name, parent, true);
    into.push_back(&obj);
    // The first object keeps the path, and the count remembers that there were more. Duplicate
    // paths are allowed until something refers to one, when LookUp refuses it as ambiguous.
    if (!byPath_.count(path)) byPath_[path] = &obj;
    ++pathCount_[path];

    if (j.contains("tag")) {
        if (!j["tag"].is_string()) Fail("\"tag\" must be a string");
        obj.tag_ = j["tag"].get<std::string>();
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) Fail("\"active\" must be a boolean");
        obj.activeSelf_ = j["active"].get<bool>();
    }
    ReadTransform(j, obj);

    if (j.contains("components")) {
        if (!j["components"].is_array()) Fail("\"components\" must be an array");
        for (const Json& cj : j["components"]) {
            // Keeps the place right for each component in turn; atComponent_ is set only once the
            // class is known.
            atObject_ = path;
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                Fail("every component entry needs a \"type\" naming its class");
            std::string type = cj["type"].get<std::string>();
            const ClassInfo* cls = world_.Registry().Find(type);
            if (!cls || !cls->inScenes) Fail("unknown component class \"" + type + "\"");
            atComponent_ = type;
            Component& comp = world_.Attach(obj, *cls);
            if (cj.contains("enabled")) {
                if (!cj["enabled"].is_boolean()) Fail("\"enabled\" must be a boolean");
                comp.SetEnabled(cj["enabled"].get<bool>());
            }
            // The fields wait until the whole tree exists. Only pointers are kept, so both the
            // component and its JSON must stay where they are until ApplyFields has run.
            pending_.push_back({path, &comp, &cj});
            atComponent_.clear();
        }
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) Fail("\"children\" must be an array");
        for (const Json& c : j["children"]) BuildObject(c, &obj, path, into);
    }
    // The children have moved atObject_ on to their own paths, so it is put back.
    atObject_ = path;
    return obj;
}

// Loads the piece and merges the site into it. The steps depend on their order: placeholders are
// filled before the site's keys are merged, so "${...}" written at the site is not replaced, and
// references are rebased last, once the final name is known and the site's extra components and
// children are in.
const Json& SceneBuilder::ExpandPiece(const Json& site, const std::string& parentPath) {
    atObject_ = parentPath.empty() ? "(piece)" : parentPath + "/(piece)";
    std::string bad;
    CheckKeys(site,
              {"include", "with", "name", "tag", "active", "position", "rotation", "scale", "components", "children",
               "comment"},
              "a piece entry", bad);
    if (!bad.empty()) Fail(bad);
    if (!site["include"].is_string()) Fail("\"include\" must name a piece file below scenes/");
    std::string rel = site["include"].get<std::string>();
    std::filesystem::path full;
    try {
        // Checked before "scenes/" is put in front: with the prefix on, an empty or an absolute
        // path would no longer look like one.
        if (std::string fault = AssetPathFault(rel); !fault.empty())
            throw FieldError("bad piece path " + QuotedPath(rel) + ": " + fault);
        full = CheckedAsset("scenes/" + rel, "piece");
    } catch (const FieldError& e) {
        Fail(e.what());
    }
    std::ifstream in(full);
    std::stringstream text;
    text << in.rdbuf();
    Json piece;
    try {
        piece = Json::parse(text.str());
    } catch (const Json::parse_error& e) {
        Fail("piece \"" + full.string() + "\" is not valid JSON: " + e.what());
    }
    if (!piece.is_object()) Fail("piece \"" + full.string() + "\" must hold one object entry");
    const Json with = site.value("with", Json::object());
    if (!with.is_object()) Fail("\"with\" must be an object of strings");
    std::string missing;
    Substitute(piece, with, missing);
    if (!missing.empty()) Fail("piece \"" + full.string() + "\" needs a value for ${" + missing + "} in \"with\"");
    // These keys replace the piece's values, while components and children from the site are added
    // after the piece's own. push_back on a key the piece lacks turns the null into an array.
    for (const char* key : {"name", "tag", "active", "position", "rotation", "scale"})
        if (site.contains(key)) piece[key] = site[key];
    for (const char* key : {"components", "children"})
        if (site.contains(key) && site[key].is_array())
            for (const auto& extra : site[key]) piece[key].push_back(extra);
    if (!piece.contains("name") || !piece["name"].is_string()) Fail("piece \"" + full.string() + "\" has no name");
    std::string name = piece["name"].get<std::string>();
    RebaseRefs(piece, parentPath.empty() ? name : parentPath + "/" + name);
    // The caller holds the returned reference, and pending_ holds pointers into the piece, while
    // nested pieces are still being added. expanded_ must therefore be a container whose elements
    // do not move on push_back.
    expanded_.push_back(std::move(piece));
    return expanded_.back();
}

// Needs every object of this build to exist already. Fields are set in the order in which the JSON
// object yields its keys, not in that of cls.fields, and those not mentioned are not touched.
void SceneBuilder::ApplyFields() {
    for (auto& p : pending_) {
        atObject_ = p.path;
        atComponent_ = p.comp->ClassName();
        atField_.clear();
        const ClassInfo& cls = p.comp->Class();
        for (auto& [key, value] : p.json->items()) {
            // "type" and "enabled" were already used by BuildObject, and "comment" is a note for
            // people.
            if (key == "type" || key == "enabled" || key == "comment") continue;
            const FieldInfo* f = cls.FindField(key);
            if (!f) {
                std::string known;
                for (auto& fi : cls.fields) known += (known.empty() ? "" : ", ") + fi.name;
                Fail("unknown field \"" + key + "\"" + (known.empty() ? " (it has none)" : " (fields: " + known + ")"));
            }
            atField_ = key;
            try {
                f->read(*p.comp, value, *this);
            } catch (const FieldError& e) {
                Fail(e.what());
            } catch (const std::exception& e) {
                // A reader of the game's own that fails in its own way still refuses the file
                // with its place named, instead of escaping the load with objects half-built.
                Fail(e.what());
            }
            atField_.clear();
        }
    }
    pending_.clear();
    atObject_.clear();
    atComponent_.clear();
}

// Objects of this build come first. Only a copy falls back to the world, since it may refer to
// objects made when the scene was loaded; while loading a scene, an unknown path gives null and
// the caller reports it.
SceneObject* SceneBuilder::LookUp(const std::string& path) const {
    auto it = byPath_.find(path);
    if (it != byPath_.end()) {
        if (pathCount_.at(path) > 1)
            throw FieldError("the reference \"" + path + "\" names more than one object; rename one of them");
        return it->second;
    }
    if (copyMode_) return world_.FindByPath(path);
    return nullptr;
}

// Null is a valid, empty reference, but a path that finds nothing is an error. The FieldError gets
// its file, object and field from ApplyFields.
ObjRef SceneBuilder::ResolveObject(const Json& ref) {
    if (ref.is_null()) return {};
    if (!ref.is_object() || !ref.contains("ref") || !ref["ref"].is_string())
        throw FieldError("expected a reference {\"ref\": \"Path/To/Object\"}, got " + JsonKind(ref));
    std::string path = ref["ref"].get<std::string>();
    SceneObject* o = LookUp(path);
    if (!o) throw FieldError("dangling reference: no object \"" + path + "\"");
    return o->Ref();
}

// With "component", the class name must match exactly, so the name of a base class does not find a
// derived one, and the first match decides even if `accepts` then refuses it. Without it, the
// first component that `accepts` takes is used.
Component* SceneBuilder::ResolveComponent(const Json& ref, const std::function<bool(const Component&)>& accepts,
                                          std::string_view typeName) {
    ObjRef obj = ResolveObject(ref);
    if (obj.Empty()) return nullptr;
    SceneObject& o = *obj.Get();
    std::string path = ref["ref"].get<std::string>();
    if (ref.contains("component")) {
        if (!ref["component"].is_string()) throw FieldError("\"component\" must name a class");
        std::string cls = ref["component"].get<std::string>();
        for (auto& c : o.Components())
            if (c->ClassName() == cls) {
                if (!accepts(*c)) throw FieldError("\"" + path + "\" " + cls + " is not a " + std::string(typeName));
                return c.get();
            }
        throw FieldError("dangling reference: \"" + path + "\" has no " + cls);
    }
    for (auto& c : o.Components())
        if (accepts(*c)) return c.get();
    throw FieldError("dangling reference: \"" + path + "\" has no " + std::string(typeName));
}

// Returns the reason a path is refused, or an empty string when it is accepted. It looks at the
// text only and does not touch the disk.
std::string AssetPathFault(std::string_view path) {
    if (path.empty()) return "the path is empty";
    // System calls take C strings that end at the first NUL, so the file opened would not be the
    // one named by the whole path.
    if (path.find('\0') != std::string_view::npos) return "the path holds a NUL character";
    if (path.find('\\') != std::string_view::npos) return "the path holds a backslash";
    if (path.front() == '/') return "the path is absolute";
    // Whole parts are compared: "a..b.png" passes, while "img/../x.png" is refused even though it
    // would end up inside the folder.
    for (const auto& part : std::filesystem::path(std::string(path)))
        if (part == "..") return "the path leaves the assets folder";
    return {};
}

std::string QuotedPath(std::string_view path) {
    std::string out = "\"";
    for (char ch : path) {
        // Where char is signed, bytes from 0x80 up would be negative and would pass for control
        // characters; as unsigned, UTF-8 text goes through unchanged. A newline, 0x0a, comes out
        // as \x0a.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7f) {
            constexpr const char* kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::filesystem::path CheckedAssetPath(const std::filesystem::path& assets, const std::string& path, const char* kind) {
    if (std::string fault = AssetPathFault(path); !fault.empty())
        throw FieldError(std::string("bad ") + kind + " path " + QuotedPath(path) + ": " + fault);
    // Joining an absolute path with "/" would drop `assets` altogether, so the check above has to
    // come first. Whether the file exists is not looked at here.
    return assets / path;
}

std::filesystem::path AssetFile(const std::filesystem::path& assets, const std::string& path, const char* kind) {
    auto full = CheckedAssetPath(assets, path, kind);
    std::error_code ec;
    // With the error_code form, a failure to query the file counts as missing instead of throwing
    // an exception of another type.
    if (!std::filesystem::is_regular_file(full, ec))
        throw FieldError(std::string("missing ") + kind + " file \"" + full.string() + "\"");
    return full;
}

std::filesystem::path SceneBuilder::CheckedAsset(const std::string& path, const char* kind) {
    return AssetFile(world_.AssetsDir(), path, kind);
}

// A picture that is not there draws nothing; the scene still loads.
Sprite SceneBuilder::ResolveSprite(const std::string& path) {
    if (assets_->sprites.contains(path)) return Sprite{path};
    auto full = CheckedAssetPath(world_.AssetsDir(), path, "sprite");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec))
        world_.Log().WarnOnce(full.string(),
                              file_ + ": missing sprite file \"" + full.string() + "\"; it is not drawn");
    // A missing file is remembered too, so the disk is asked once for each path. A refused path
    // has already thrown and is not stored.
    assets_->sprites.insert(path);
    return Sprite{path};
}

// A sound that is not there or cannot be read stays silent (a clip of no length); the
// scene still loads.
AudioClip SceneBuilder::ResolveClip(const std::string& path) {
    if (auto it = assets_->clipSeconds.find(path); it != assets_->clipSeconds.end()) return AudioClip{path, it->second};
    auto full = CheckedAssetPath(world_.AssetsDir(), path, "sound");
    double seconds = 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        world_.Log().WarnOnce(full.string(), file_ + ": missing sound file \"" + full.string() + "\"; it stays silent");
    } else {
        try {
            seconds = WavSeconds(full);
        } catch (const std::runtime_error& e) {
            world_.Log().WarnOnce(full.string(), file_ + ": " + e.what() + "; it stays silent");
        }
    }
    // A length of 0 is cached like any other, so a broken sound is not opened again for the next
    // component or copy that uses it.
    assets_->clipSeconds.emplace(path, seconds);
    return AudioClip{path, seconds};
}

std::shared_ptr<const ControllerAsset> SceneBuilder::ResolveController(const std::string& path) {
    if (auto it = assets_->controllers.find(path); it != assets_->controllers.end()) return it->second;
    auto asset = ReadControllerFile(world_.AssetsDir(), path, *this);
    // Stored only after the read has returned, so a read that throws leaves no entry. Everyone who
    // names the same path shares one asset.
    assets_->controllers[path] = asset;
    return asset;
}

namespace {
// A file's bytes read with plain reads: the first block at once (where a WAV's chunk
// headers are), anything past it where asked. Closes the file when it goes.
class HeadReader {
public:
    explicit HeadReader(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return;
        size_ = static_cast<uint64_t>(st.st_size);
        ok_ = true;
        // A failed first read still leaves the reader usable: held_ stays 0 and Read then goes to
        // the file each time.
        const ssize_t got = Pread(head_, sizeof head_, 0);
        held_ = got > 0 ? static_cast<uint64_t>(got) : 0;
    }
    ~HeadReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeadReader(const HeadReader&) = delete;
    HeadReader& operator=(const HeadReader&) = delete;

    bool Ok() const { return ok_; }
    uint64_t Size() const { return size_; }
    // Exactly `n` bytes at `offset`; false when the file ends first.
    bool Read(uint64_t offset, void* to, uint64_t n) {
        // The held block serves only a range that lies wholly inside it; one that crosses its end
        // is read from the file in full.
        if (offset + n <= held_) {
            std::memcpy(to, head_ + offset, n);
            return true;
        }
        auto* out = static_cast<char*>(to);
        while (n > 0) {
            const ssize_t got = Pread(out, n, offset);
            if (got <= 0) return false;
            out += got;
            n -= static_cast<uint64_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    }

private:
    ssize_t Pread(void* to, uint64_t n, uint64_t offset) {
        for (;;) {
            const ssize_t got = ::pread(fd_, to, n, static_cast<off_t>(offset));
            // A signal can interrupt the call before any byte is read, which is no fault of the
            // file, so it is tried again.
            if (got >= 0 || errno != EINTR) return got;
        }
    }

    int fd_;
    bool ok_ = false;
    uint64_t size_ = 0;
    uint64_t held_ = 0;
    char head_[4096];
};

// Puts the number together byte by byte, so neither the machine's byte order nor alignment
// matters: 44 AC 00 00 gives 0xAC44 = 44100. The casts come before the shifts because a promoted
// int could overflow at << 24.
uint32_t Le32(const unsigned char* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}
} // namespace

// Walks the chunks until "data" and divides its size by the byte rate from "fmt ": 352800 bytes at
// 176400 a second give 2.0 seconds. The samples themselves are not read.
double WavSeconds(const std::filesystem::path& file) {
    auto fail = [&](const char* why) { return std::runtime_error("sound file \"" + file.string() + "\": " + why); };
    HeadReader in(file);
    if (!in.Ok()) throw fail("cannot be read");
    unsigned char riff[12];
    if (!in.Read(0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        throw fail("not a WAV file");
    uint64_t at = 12;
    uint32_t byteRate = 0;
    // The limit on chunks keeps a file made of countless tiny ones from holding up the load.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char head[8];
        if (!in.Read(at, head, 8)) break;
        at += 8;
        const uint32_t size = Le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.Read(at, fmt, 16)) throw fail("broken format chunk");
            byteRate = Le32(fmt + 8);
        } else if (std::memcmp(head, "data", 4) == 0) {
            // Also catches a format chunk that states a rate of 0, which could not be divided by.
            if (byteRate == 0) throw fail("data before the format chunk");
            if (size > in.Size() - at) throw fail("cut short (the sound data runs past the end of the file)");
            return static_cast<double>(size) / byteRate;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6. The sum is made in 64
        // bits, so a size near 4 GiB cannot wrap round and send the walk backwards.
        at += uint64_t{size} + (size & 1);
    }
    throw fail("no sound data");
}

} // namespace engine
