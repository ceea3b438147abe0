#pragma once
// The component base: behaviour attached to a scene object. The world calls the
// handlers below in the order of one frame (see ARCHITECTURE.md).
#include <string>
#include <string_view>

#include "engine/handles.hpp"
#include "engine/routine.hpp"

namespace engine {

class SceneObject;
class World;
class Collider;
struct ClassInfo;

// What a collision handler is told about the contact.
struct Collision {
    Collider* other = nullptr; // the other side's collider
    Collider* own = nullptr;   // this side's collider
};

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    SceneObject& Object() const { return *object_; }
    World& GetWorld() const { return *world_; }
    // The class as registered (its name is the one scene files and reports use).
    const ClassInfo& Class() const { return *class_; }
    const std::string& ClassName() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool ActiveAndEnabled() const;
    // Its enabled step has run and its disabled step has not run since. While an object is
    // destroyed it is still active, but its components stop being live one by one.
    bool Live() const { return live_; }

    template <typename T>
    T* GetComponent() const;
    CompRef<Component> Ref();
    template <typename T>
    CompRef<T> RefAs() {
        return CompRef<T>(ObjectRef(), static_cast<T*>(this));
    }

    // Timed routines: the first step runs inside this call.
    void StartRoutine(Routine routine);
    void StopAllRoutines();
    // Delayed calls of a method registered under `method` for this class.
    void CallLater(std::string_view method, double delaySeconds);
    void CallRepeating(std::string_view method, double delaySeconds, double intervalSeconds);
    void CancelCalls(std::string_view method = {});

    // Handlers; the defaults do nothing.
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnPointerPress() {}
    virtual void OnPointerRelease() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*contact*/) {}
    virtual void OnDestroyed() {}

private:
    friend class World;
    friend class SceneObject;
    ObjRef ObjectRef() const;

    SceneObject* object_ = nullptr;
    World* world_ = nullptr; // its object's world
    const ClassInfo* class_ = nullptr;
    bool enabled_ = true;
    bool created_ = false; // creation step has run
    bool started_ = false; // before-first-frame step has run
    bool live_ = false;    // enabled step has run and no disabled step since
    bool runs_ = false;    // live and started: its per-frame and per-step handlers run
};

} // namespace engine
