#pragma once
// Scene files: JSON under assets/scenes/. A file becomes staged objects (created but not
// yet part of the world) with their components and authored fields; only when all of it
// checks out are the objects committed, so a bad file loads nothing.
#include <deque>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/world.hpp"

namespace engine {

// What building one scene file found out about the files it names, shared with copies of its
// templates: a copy made in play then reads no controller file again and asks the file system
// nothing about a picture or sound the scene already named.
struct AssetCache {
    std::unordered_map<std::string, std::shared_ptr<const ControllerAsset>> controllers;
    std::unordered_set<std::string> sprites;             // paths already checked
    std::unordered_map<std::string, double> clipSeconds; // lengths read (0: missing or unreadable)
};

// A template kept as the file's text of it, so every copy is built like the original.
struct SceneDefinition {
    std::string file; // for messages
    Json json;        // the template's object entry
    std::string root; // "templates/NAME"
    std::shared_ptr<AssetCache> assets;
};

class SceneBuilder : public LoadContext {
public:
    SceneBuilder(World& world, std::string file);

    // Builds a whole scene file's objects and templates (staged). Throws SceneError.
    void BuildScene(const Json& scene);
    // Builds one copy of a template (staged), with references inside the template mapped
    // to the copy and the others resolved in the current scene.
    SceneObject& BuildCopy(const SceneDefinition& def, SceneObject* parent);

    std::vector<SceneObject*>& Staged() { return staged_; }
    std::vector<SceneObject*>& StagedTemplates() { return stagedTemplates_; }
    std::vector<std::unique_ptr<SceneDefinition>>& TemplateDefs() { return defs_; }
    std::optional<double> PhysicsStep() const { return physicsStep_; }

    // LoadContext
    ObjRef ResolveObject(const Json& ref) override;
    Component* ResolveComponent(const Json& ref, const std::function<bool(const Component&)>& accepts,
                                std::string_view typeName) override;
    Sprite ResolveSprite(const std::string& path) override;
    AudioClip ResolveClip(const std::string& path) override;
    std::shared_ptr<const ControllerAsset> ResolveController(const std::string& path) override;
    const ComponentRegistry& Registry() const override { return world_.Registry(); }

private:
    struct PendingFields {
        std::string path;
        Component* comp;
        const Json* json;
    };
    SceneObject& BuildObject(const Json& j, SceneObject* parent, const std::string& parentPath,
                             std::vector<SceneObject*>& into, const std::string* rename = nullptr);
    void ReadTransform(const Json& j, SceneObject& obj);
    // A piece entry {"include": "pieces/x.json", "with": {...}, overrides...} becomes the
    // piece file's object entry, parameters filled in and overrides applied.
    const Json& ExpandPiece(const Json& site, const std::string& parentPath);
    void ApplyFields();
    [[noreturn]] void Fail(const std::string& what) const;
    SceneObject* LookUp(const std::string& path) const;
    std::filesystem::path CheckedAsset(const std::string& path, const char* kind);

    World& world_;
    std::string file_;
    std::vector<SceneObject*> staged_;
    std::vector<SceneObject*> stagedTemplates_;
    std::vector<std::unique_ptr<SceneDefinition>> defs_;
    std::unordered_map<std::string, SceneObject*> byPath_;
    std::unordered_map<std::string, int> pathCount_;
    std::vector<PendingFields> pending_;
    std::deque<Json> expanded_; // pieces as expanded; pending fields point into them
    int pieceDepth_ = 0;
    bool copyMode_ = false;
    std::optional<double> physicsStep_;
    std::shared_ptr<AssetCache> assets_ = std::make_shared<AssetCache>();
    // Where in the file we are, for messages.
    std::string atObject_, atComponent_, atField_;
};

// The file below `assets` that `path` names; throws FieldError for a path that AssetPathFault
// refuses (`kind` names what the path is for).
std::filesystem::path CheckedAssetPath(const std::filesystem::path& assets, const std::string& path, const char* kind);
// The same, and the file must be there; throws FieldError.
std::filesystem::path AssetFile(const std::filesystem::path& assets, const std::string& path, const char* kind);

// Reads an uncompressed WAV file's length in seconds; throws std::runtime_error.
double WavSeconds(const std::filesystem::path& file);

} // namespace engine
