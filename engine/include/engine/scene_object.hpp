#pragma once
// A scene object: name, tag, active flag, transform, parent and ordered children, and
// the components it owns. Created and destroyed only through the world.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"

namespace engine {

class World;
class UiRect;
class InterfaceRoot;
struct Placement;

class alignas(64) SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    World& GetWorld() const { return *world_; }
    ObjRef Ref() const;
    // Creation order across the run: larger means created later.
    uint64_t Serial() const { return serial_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    // "Parent/Child" from the scene root.
    std::string Path() const;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool IsTemplate() const { return template_; }
    bool MarkedForDestruction() const { return doomed_; }

    SceneObject* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    // The child at `index`; throws MissingObject when there is none.
    SceneObject& Child(size_t index) const;
    const std::vector<SceneObject*>& Children() const { return children_; }
    // Re-parents; with keepWorld the world position, rotation and scale stay as they are.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    SceneObject* FindChild(std::string_view name) const;

    // Transform. Local values are relative to the parent; world values to the scene.
    Vec3 LocalPosition() const { return localPos_; }
    void SetLocalPosition(Vec3 p) {
        localPos_ = p;
        TouchTransform();
    }
    Quat LocalRotation() const { return localRot_; }
    void SetLocalRotation(Quat q) {
        localRot_ = q;
        TouchTransform();
    }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        TouchKeepingPosition();
    }
    Vec3 Position() const;
    void SetPosition(Vec3 p);
    Quat Rotation() const;
    void SetRotation(Quat q);
    Vec3 EulerAngles() const { return Rotation().ToEuler(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
    Vec3 LocalEulerAngles() const { return localRot_.ToEuler(); }
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }
    // Turns about the object's own axes (the turn is composed in its own space).
    void RotateOwn(Vec3 deg) { SetLocalRotation(localRot_ * Quat::Euler(deg)); }
    // World scale ignoring skew: the product of the local scales up the hierarchy.
    Vec3 LossyScale() const;
    // Maps a point from this object's space to the world.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    // Grows whenever the transform of this object changes (physics sync uses it).
    uint64_t TransformVersion() const { return transformVersion_; }

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <typename T>
    T* GetComponentInChildren() const;
    template <typename T>
    T* AddComponent();
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Engine internals: the interface's own components on this object, found once per
    // change of its list of components, so laying the interface out needs no look-ups.
    struct InterfaceParts {
        uint64_t version = 0; // componentsVersion_ they were found at
        UiRect* rect = nullptr;
        InterfaceRoot* root = nullptr;
        // The images, texts and buttons, which may take presses, each with its kind.
        enum class HitKind { Image, Text, Button };
        std::vector<std::pair<Component*, HitKind>> hitters;
    };

private:
    friend class World;
    friend class SceneBuilder;
    friend class InterfaceDispatcher;
    friend class PhysicsWorld;
    friend Placement PlacementOf(const SceneObject& obj);
    SceneObject(World* world, uint32_t slot, uint32_t generation, uint64_t serial);
    const InterfaceParts& Parts() const;
    // Marks the transform of this object and of everything below it changed.
    void TouchTransform() {
        ++transformVersion_;
        if (moveCounter_) ++*moveCounter_;
        if (interfaceListed_) NoteInterfaceMove();
        if (!children_.empty()) TouchChildren();
    }
    // The same after a change of this object's own scale, which does not move its world
    // position: a cached position stays as fresh as it was, so a layout that reads the
    // position of an object being scaled need not work it out again.
    void TouchKeepingPosition() {
        const bool fresh = worldPos_.version == transformVersion_;
        TouchTransform();
        if (fresh) worldPos_.version = transformVersion_;
    }
    // Tells the interface that this object, which its layout visits, moved.
    void NoteInterfaceMove();
    void TouchChildren();
    void RefreshActive(bool parentActive);

    // What moving an object reads and writes comes first, on one cache line (the class is
    // aligned to one): per-frame handlers move many objects, each in a heap block of its own.
    Vec3 localPos_{};
    bool interfaceListed_ = false; // visited by an interface layout since it was made
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // set once the world adds the object
    bool doomed_ = false;
    uint64_t transformVersion_ = 1;
    // Counts the transform changes of the objects the physics step watches (those that own
    // a body), so a step in which none of them moved need not look at each; it lives as long
    // as the world, which holds both.
    uint64_t* moveCounter_ = nullptr;
    std::vector<SceneObject*> children_;
    SceneObject* parent_ = nullptr;
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    World* world_;
    uint32_t slot_;
    uint32_t gen_;
    uint64_t serial_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool template_ = false;
    bool persistent_ = false;
    bool staged_ = false; // built by the loader, not yet part of the world
    int templateIndex_ = -1;
    std::vector<std::unique_ptr<Component>> components_;
    uint64_t componentsVersion_ = 1; // grows with every component attached
    mutable InterfaceParts parts_;
    // World values as last worked out, each with the transform version it holds for: a
    // change here or above grows the version, so a stale value is never answered.
    template <typename T>
    struct Cached {
        uint64_t version = 0;
        T value{};
    };
    mutable Cached<Vec3> worldPos_;
    mutable Cached<Quat> worldRot_;
    mutable Cached<Vec3> worldScale_;
};

template <typename T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

template <typename T>
T* SceneObject::GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto* c : children_)
        if (auto* t = c->GetComponentInChildren<T>()) return t;
    return nullptr;
}

} // namespace engine
