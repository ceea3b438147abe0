#pragma once
// 2D physics: colliders and rigid bodies as components, a world stepped at a fixed rate,
// buffered contact events, and the point pick. Contacts are recorded during the step and
// handed to the game after it, so handlers never change the physics world mid-step.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

class b2World;

namespace engine {

class World;
class PhysicsWorld;

// A collider's fields are written through setters: one that changes a value tells the
// physics world, so a step looks only at colliders that changed instead of comparing every
// collider's fields. Scene files and template copies write the fields before the collider
// joins the physics world, which shapes it from them then.
class Collider : public Component {
public:
    bool IsTrigger() const { return isTrigger_; }
    Vec2 Offset() const { return offset_; } // in the object's own space
    void SetTrigger(bool trigger) {
        if (trigger == isTrigger_) return;
        isTrigger_ = trigger;
        ShapeChanged();
    }
    void SetOffset(Vec2 offset) { Write(offset_, offset); }

    void OnEnabled() override;
    void OnDisabled() override;
    // Tells the physics world that the shape's numbers changed.
    void Refresh();

    static void Describe(ClassBuilder<Collider>& c) {
        c.Field("isTrigger", &Collider::isTrigger_).Field("offset", &Collider::offset_);
    }

protected:
    // Bit for bit: the same value written again is no change, and neither is a NaN written
    // over the same NaN.
    template <typename T>
    void Write(T& field, const T& value) {
        if (SameBits(field, value)) return;
        field = value;
        ShapeChanged();
    }
    static bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
    static bool SameBits(Vec2 a, Vec2 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y); }
    static bool SameBits(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](Vec2 x, Vec2 y) { return SameBits(x, y); });
    }
    // Marks the collider for the next step's look, once, while it is in the physics world.
    void ShapeChanged() {
        if (listed_ && !marked_) MarkChanged();
    }

private:
    friend class PhysicsWorld;
    void MarkChanged();

    bool isTrigger_ = false;
    Vec2 offset_{};
    bool listed_ = false; // in the physics world
    bool marked_ = false; // on its list of colliders to look at
    // The components of this collider's object that its contact events go to, found when
    // the object had `handlersAt_` components (an object only ever gains them): those with
    // an enter, exit or collision handler, and those with a trigger stay handler.
    size_t handlersAt_ = 0;
    std::vector<Component*> contactHandlers_;
    std::vector<Component*> stayHandlers_;
};

class BoxCollider : public Collider {
public:
    Vec2 Size() const { return size_; }
    void SetSize(Vec2 size) { Write(size_, size); }
    static void Describe(ClassBuilder<BoxCollider>& c) { c.Base<Collider>().Field("size", &BoxCollider::size_); }

private:
    Vec2 size_{1, 1};
};

class CircleCollider : public Collider {
public:
    float Radius() const { return radius_; }
    void SetRadius(float radius) { Write(radius_, radius); }
    static void Describe(ClassBuilder<CircleCollider>& c) {
        c.Base<Collider>().Field("radius", &CircleCollider::radius_);
    }

private:
    float radius_ = 0.5f;
};

// A convex outline (a concave one is split into a fan of triangles from its first point).
class PolygonCollider : public Collider {
public:
    const std::vector<Vec2>& Points() const { return points_; }
    void SetPoints(std::vector<Vec2> points) {
        if (SameBits(points, points_)) return;
        points_ = std::move(points);
        ShapeChanged();
    }
    static void Describe(ClassBuilder<PolygonCollider>& c) {
        c.Base<Collider>().Field("points", &PolygonCollider::points_);
    }

private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// A rectangle with rounded ends along its longer side.
class CapsuleCollider : public Collider {
public:
    Vec2 Size() const { return size_; }
    void SetSize(Vec2 size) { Write(size_, size); }
    static void Describe(ClassBuilder<CapsuleCollider>& c) {
        c.Base<Collider>().Field("size", &CapsuleCollider::size_);
    }

private:
    Vec2 size_{0.5f, 1.0f};
};

enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };

class RigidBody : public Component {
public:
    BodyType bodyType = BodyType::Dynamic;
    float gravityScale = 1;
    bool fixedRotation = false;
    float linearDamping = 0;

    Vec2 Velocity() const;
    void SetVelocity(Vec2 v);
    void SetBodyType(BodyType type);

    void OnEnabled() override;
    void OnDisabled() override;

    static void Describe(ClassBuilder<RigidBody>& c) {
        c.Field("bodyType", &RigidBody::bodyType)
            .Field("gravityScale", &RigidBody::gravityScale)
            .Field("fixedRotation", &RigidBody::fixedRotation)
            .Field("linearDamping", &RigidBody::linearDamping)
            .Field("velocity", &RigidBody::pendingVelocity_);
    }

private:
    friend class PhysicsWorld;
    Vec2 pendingVelocity_{};
};

enum class ContactKind { TriggerEnter, TriggerStay, CollisionEnter, TriggerExit };

// One contact event for one component: `to` is a component of `self`'s object whose
// class handles events of this kind. Both sides are there when the event is made; the
// references tell whether they still are (a component lives as long as its object).
struct ContactEvent {
    ContactKind kind;
    Component* to;
    Collider* self; // the side that is told
    Collider* other;
    ObjRef selfObject, otherObject;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void RefreshCollider(Collider& c);
    // Notes that a field of a collider in the physics world changed, for the next step.
    void MarkColliderChanged(Collider& c);
    void AddBody(RigidBody& b);
    void RemoveBody(RigidBody& b);
    Vec2 Velocity(const RigidBody& b) const;
    void SetVelocity(RigidBody& b, Vec2 v);
    void SetGravity(Vec2 g);

    // The contacts of one step: `events` in the order the game sees them, one for each
    // component that handles it, and `told`, the number of contact events of the step, each
    // side of a contact counted once, whether or not a component of that side handles it.
    struct StepContacts {
        const std::vector<ContactEvent>* events;
        size_t told;
    };
    // One fixed step: moved objects are synced in, the world steps, moved bodies are
    // written back, and the contacts of the step are put in `room` (emptied first). With
    // `lend`, a step in which no contact began or ended hands out the physics world's own
    // list of stays instead of a copy in `room`; that list stays as it is until the next
    // step with `lend` (a step run while the list is being told must pass false).
    StepContacts Step(double seconds, std::vector<ContactEvent>& room, bool lend);
    // The exits of contacts that ended because an object is being destroyed, to be told at
    // once while both sides still exist (the world calls it as it destroys objects).
    std::vector<ContactEvent> TakeExitsOfDestroyed();

    // The collider under a world point nearest the camera (smallest depth; then the
    // higher sprite sorting order; then the object created last), or null.
    Collider* PickPoint(Vec2 point);
    // As PickPoint, or else the first collider along the ray. A zero direction or a
    // non-positive distance picks at the point only.
    Collider* Pick(Vec2 origin, Vec2 direction, float maxDistance = std::numeric_limits<float>::infinity());

    size_t BodyCount() const;
    size_t ColliderCount() const;
    // Engine internals, for tools and benchmarks that look at the bodies as built: the
    // Box2D world behind this one, with objects moved since the last step synced in. Its
    // fixtures' user data is private to the engine.
    const b2World& Box2DWorld();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
