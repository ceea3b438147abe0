/*
 * Keeps a tree of objects whose local position, rotation and scale combine with their parents'
 * into world values, and forwards component calls to the world. World values are worked out on
 * reading and kept with the transform version they were computed for, so a changed version makes
 * the next read compute them again. Setters that take world values convert them through the parent
 * and store local ones. Activity has two flags, the object's own and the effective one, which also
 * needs an active parent.
 */
#include "engine/scene_object.hpp"

#include <algorithm>

#include "engine/world.hpp"
#include "interface.hpp"

namespace engine {

// The interface is told of every change to which objects exist, where they hang and
// whether they are active, so its layout knows when to list the objects afresh. Changes
// that run handlers are told before (a handler may lay out) and after (they are complete).
SceneObject::SceneObject(World* world, uint32_t slot, uint32_t generation, uint64_t serial)
    : world_(world), slot_(slot), gen_(generation), serial_(serial) {
    world_->Interface().NoteChange();
}

SceneObject::~SceneObject() { world_->Interface().NoteChange(); }

ObjRef SceneObject::Ref() const { return ObjRef(&world_->slots_, slot_, gen_); }

std::string SceneObject::Path() const {
    if (!parent_) return name_;
    return parent_->Path() + "/" + name_;
}

// A negative index converted to size_t becomes huge, so it throws MissingObject too.
SceneObject& SceneObject::Child(size_t index) const {
    if (index >= children_.size()) throw MissingObject("\"" + Path() + "\" has no child " + std::to_string(index));
    return *children_[index];
}

// Looks at direct children only; when names repeat, the earliest in child order wins.
SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (auto* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

void SceneObject::SetTag(std::string tag) {
    tag_ = std::move(tag);
    ++world_->lookupVersion_;
}

// The own flag is stored before the world is told, so code run from there already reads the new
// value.
void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    world_->Interface().NoteChange();
    world_->OnActiveChanged(*this, active);
    world_->Interface().NoteChange();
}

void SceneObject::RefreshActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    ++world_->lookupVersion_;
}

// World values are read before the link changes, because afterwards they would be computed through
// the new parent. Passing the object itself or one of its descendants leaves everything as it was.
void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    for (auto* p = parent; p; p = p->parent_)
        if (p == this) return; // would make a cycle
    Vec3 pos = Position();
    Quat rot = Rotation();
    Vec3 scale = LossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    world_->Interface().NoteChange();
    if (keepWorld) {
        SetPosition(pos);
        SetRotation(rot);
        Vec3 ps = parent_ ? parent_->LossyScale() : Vec3{1, 1, 1};
        // A world scale of 6 under a parent scale of 2 becomes local 3; under a parent scale of 0
        // no local value could give 6, so 6 itself is stored.
        auto div = [](float a, float b) { return b == 0 ? a : a / b; };
        SetLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
    }
    // Needed even without keepWorld: the local values stay the same, but world values cached under
    // the old parent no longer hold.
    TouchTransform();
    bool parentActive = !parent_ || parent_->activeInHierarchy_;
    // The world hears of a change only if the effective state differs, so moving between two
    // active parents switches nothing off or on.
    if (parentActive && activeSelf_) {
        if (!activeInHierarchy_) world_->OnActiveChanged(*this, true);
    } else if (activeInHierarchy_) {
        world_->OnActiveChanged(*this, false);
    }
    world_->Interface().NoteChange();
}

void SceneObject::TouchChildren() {
    for (auto* c : children_) c->TouchTransform();
}

Vec3 SceneObject::Position() const {
    if (!parent_) return localPos_;
    if (worldPos_.version != transformVersion_) worldPos_ = {transformVersion_, parent_->TransformPoint(localPos_)};
    return worldPos_.value;
}

void SceneObject::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quat SceneObject::Rotation() const {
    if (!parent_) return localRot_;
    if (worldRot_.version != transformVersion_) worldRot_ = {transformVersion_, parent_->Rotation() * localRot_};
    return worldRot_.value;
}

void SceneObject::SetRotation(Quat q) { SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * q : q); }

// Multiplies scales axis by axis and ignores rotations between the levels, so under a rotated,
// unevenly scaled parent it is an approximation.
Vec3 SceneObject::LossyScale() const {
    if (!parent_) return localScale_;
    if (worldScale_.version != transformVersion_)
        worldScale_ = {transformVersion_, Scaled(parent_->LossyScale(), localScale_)};
    return worldScale_.value;
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
    Vec3 p = localPos_ + localRot_.Rotate(Scaled(localScale_, local));
    return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse: ancestors first, then offset, rotation and scale. Unrotated,
// with offset 10 and scale 2, local 3 maps to 16 and back as (16 - 10) / 2. An axis with zero
// scale yields 0 instead of a division by zero.
Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 q = localRot_.Inverse().Rotate(p - localPos_);
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {div(q.x, localScale_.x), div(q.y, localScale_.y), div(q.z, localScale_.z)};
}

// ---- Component ----

const std::string& Component::ClassName() const { return class_->name; }
ObjRef Component::ObjectRef() const { return object_->Ref(); }
CompRef<Component> Component::Ref() { return CompRef<Component>(ObjectRef(), this); }
bool Component::ActiveAndEnabled() const { return enabled_ && object_->ActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    object_->GetWorld().Interface().NoteChange(); // what takes pointer hits may change
    object_->GetWorld().ComponentEnabledChanged(*this);
}

void Component::StartRoutine(Routine routine) { GetWorld().StartRoutine(*this, std::move(routine)); }
void Component::StopAllRoutines() { GetWorld().CancelTasks(*this, World::TaskKind::Routine); }
void Component::CallLater(std::string_view method, double delaySeconds) {
    // The interval of -1 stands for no repeat; CallRepeating passes a real interval through the
    // same call.
    GetWorld().ScheduleCall(*this, method, delaySeconds, -1);
}
void Component::CallRepeating(std::string_view method, double delaySeconds, double intervalSeconds) {
    GetWorld().ScheduleCall(*this, method, delaySeconds, intervalSeconds);
}
void Component::CancelCalls(std::string_view method) { GetWorld().CancelTasks(*this, World::TaskKind::Call, method); }

} // namespace engine
