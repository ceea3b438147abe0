#pragma once
// References that game code keeps across frames. They hold a slot and a generation
// instead of a raw pointer, so a reference to a destroyed scene object reads as empty
// instead of dangling. Using `->` on an empty reference throws MissingObject, which the
// world catches around every handler and reports on the log.
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace engine {

class World;
class SceneObject;
class Component;

// The world's table of object slots. References read it directly, so resolving one is a
// bounds check and a compare, with no call into the world.
struct ObjectSlot {
    SceneObject* obj = nullptr;
    uint32_t gen = 1;
};
using ObjectSlots = std::vector<ObjectSlot>;

struct MissingObject : std::logic_error {
    using std::logic_error::logic_error;
};

class ObjRef {
public:
    ObjRef() = default;
    ObjRef(const ObjectSlots* slots, uint32_t slot, uint32_t generation)
        : slots_(slots), slot_(slot), gen_(generation) {}

    // The object, or null when the reference is empty or the object is gone.
    SceneObject* Get() const {
        if (!slots_ || slot_ >= slots_->size()) return nullptr;
        const ObjectSlot& s = (*slots_)[slot_];
        return s.gen == gen_ ? s.obj : nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }
    SceneObject* operator->() const { return Checked(); }
    SceneObject& operator*() const { return *Checked(); }
    friend bool operator==(const ObjRef& a, const ObjRef& b) {
        return a.slots_ == b.slots_ && a.slot_ == b.slot_ && a.gen_ == b.gen_;
    }
    bool Empty() const { return slots_ == nullptr; }

private:
    SceneObject* Checked() const {
        SceneObject* o = Get();
        if (!o) throw MissingObject("reference to a missing scene object");
        return o;
    }
    const ObjectSlots* slots_ = nullptr; // the world's
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

// A reference to a component; empty once its scene object is gone.
template <typename T>
class CompRef {
public:
    CompRef() = default;
    CompRef(ObjRef obj, T* ptr) : obj_(obj), ptr_(ptr) {}

    T* Get() const { return obj_.Get() ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    const ObjRef& Object() const { return obj_; }
    friend bool operator==(const CompRef& a, const CompRef& b) { return a.obj_ == b.obj_ && a.ptr_ == b.ptr_; }

private:
    T* Checked() const {
        T* p = Get();
        if (!p) throw MissingObject("reference to a missing component");
        return p;
    }
    ObjRef obj_;
    T* ptr_ = nullptr;
};

} // namespace engine
