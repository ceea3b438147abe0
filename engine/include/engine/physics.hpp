#pragma once
// 2D physics: colliders and rigid bodies as components, a world stepped at a fixed rate,
// buffered contact events, and the point pick. Contacts are recorded during the step and
// handed to the game after it, so handlers never change the physics world mid-step.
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

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec2 offset{}; // in the object's own space

    void OnEnabled() override;
    void OnDisabled() override;
    // Tells the physics world that the shape's numbers changed.
    void Refresh();

    static void Describe(ClassBuilder<Collider>& c) {
        c.Field("isTrigger", &Collider::isTrigger).Field("offset", &Collider::offset);
    }

private:
    friend class PhysicsWorld;
    // The components of this collider's object that its contact events go to, found when
    // the object had `handlersAt_` components (an object only ever gains them): those with
    // an enter, exit or collision handler, and those with a trigger stay handler.
    size_t handlersAt_ = 0;
    std::vector<Component*> contactHandlers_;
    std::vector<Component*> stayHandlers_;
};

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};
    static void Describe(ClassBuilder<BoxCollider>& c) { c.Base<Collider>().Field("size", &BoxCollider::size); }
};

class CircleCollider : public Collider {
public:
    float radius = 0.5f;
    static void Describe(ClassBuilder<CircleCollider>& c) {
        c.Base<Collider>().Field("radius", &CircleCollider::radius);
    }
};

// A convex outline (a concave one is split into a fan of triangles from its first point).
class PolygonCollider : public Collider {
public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    static void Describe(ClassBuilder<PolygonCollider>& c) {
        c.Base<Collider>().Field("points", &PolygonCollider::points);
    }
};

// A rectangle with rounded ends along its longer side.
class CapsuleCollider : public Collider {
public:
    Vec2 size{0.5f, 1.0f};
    static void Describe(ClassBuilder<CapsuleCollider>& c) { c.Base<Collider>().Field("size", &CapsuleCollider::size); }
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
