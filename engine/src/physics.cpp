#include "engine/physics.hpp"

#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/builtin.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

// ---------------------------------------------------------------- components

void Collider::OnEnabled() { GetWorld().Physics().AddCollider(*this); }
void Collider::OnDisabled() { GetWorld().Physics().RemoveCollider(*this); }
void Collider::Refresh() {
    if (ActiveAndEnabled()) GetWorld().Physics().RefreshCollider(*this);
}
void Collider::MarkChanged() { GetWorld().Physics().MarkColliderChanged(*this); }

void RigidBody::OnEnabled() { GetWorld().Physics().AddBody(*this); }
void RigidBody::OnDisabled() { GetWorld().Physics().RemoveBody(*this); }
Vec2 RigidBody::Velocity() const {
    return ActiveAndEnabled() ? GetWorld().Physics().Velocity(*this) : pendingVelocity_;
}
void RigidBody::SetVelocity(Vec2 v) {
    pendingVelocity_ = v;
    if (ActiveAndEnabled()) GetWorld().Physics().SetVelocity(*this, v);
}
void RigidBody::SetBodyType(BodyType type) {
    if (type == bodyType) return;
    bodyType = type;
    if (ActiveAndEnabled()) {
        GetWorld().Physics().RemoveBody(*this);
        GetWorld().Physics().AddBody(*this);
    }
}

// ---------------------------------------------------------------- the world

namespace {

b2BodyType ToBox2D(BodyType t) {
    switch (t) {
        case BodyType::Dynamic: return b2_dynamicBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
    }
    return b2_staticBody;
}

float ZAngle(const SceneObject& o) {
    Quat q = o.Rotation();
    // The turn about z of the rotation's projection onto the plane.
    Vec3 x = q.Rotate({1, 0, 0});
    return std::atan2(x.y, x.x);
}

struct Pose {
    float x = 0, y = 0, angle = 0;
    float z = 0; // the object's depth, kept so a write-back need not read the position
    bool Near(const Pose& o) const {
        return std::fabs(x - o.x) < 1e-6f && std::fabs(y - o.y) < 1e-6f && std::fabs(angle - o.angle) < 1e-6f;
    }
};

Pose PoseOf(const SceneObject& o) {
    Vec3 p = o.Position();
    return {p.x, p.y, ZAngle(o), p.z};
}

// The part of an object's world transform that shapes outlines in its body's space: where
// its three axes point (scale, mirroring, skew and turns out of the plane), seen from a
// frame that follows its position and its turn about z. Moving or turning the body in the
// plane leaves it as it is.
struct BodyFrame {
    float v[6] = {};
    float reach = 0; // how far from the origin it was worked out; rounding grows with it
    bool Near(const BodyFrame& o) const {
        // The axes come from differences of world points, so they carry rounding in
        // proportion to the distance from the origin; smaller differences are noise.
        float slack = 1e-6f + 4e-7f * std::max(reach, o.reach);
        for (int i = 0; i < 6; ++i)
            if (std::fabs(v[i] - o.v[i]) > slack) return false;
        return true;
    }
};

BodyFrame FrameOf(const SceneObject& o) {
    Vec3 origin = o.Position();
    float angle = ZAngle(o);
    float cs = std::cos(-angle), sn = std::sin(-angle);
    BodyFrame f;
    f.reach = std::fabs(origin.x) + std::fabs(origin.y) + std::fabs(origin.z);
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        Vec3 w = o.TransformPoint(axes[i]);
        float dx = w.x - origin.x, dy = w.y - origin.y;
        f.v[2 * i] = cs * dx - sn * dy;
        f.v[2 * i + 1] = sn * dx + cs * dy;
    }
    return f;
}

// Bit for bit: a field written with the same value is no change, and neither is one holding
// the same NaN as before.
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The fields of a collider that give its fixtures, as they were when it was last shaped.
struct ShapeFields {
    Vec2 offset{};
    Vec2 size{};
    float radius = 0;
    bool trigger = false;
    std::vector<Vec2> points;
};

ShapeFields FieldsOf(const Collider& c) {
    ShapeFields f;
    f.offset = c.Offset();
    f.trigger = c.IsTrigger();
    if (auto* b = dynamic_cast<const BoxCollider*>(&c))
        f.size = b->Size();
    else if (auto* ci = dynamic_cast<const CircleCollider*>(&c))
        f.radius = ci->Radius();
    else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c))
        f.size = cap->Size();
    else if (auto* pc = dynamic_cast<const PolygonCollider*>(&c))
        f.points = pc->Points();
    return f;
}

enum class ShapeKind { Box, Circle, Capsule, Polygon, Other };

ShapeKind KindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
    if (dynamic_cast<const CircleCollider*>(&c)) return ShapeKind::Circle;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
    if (dynamic_cast<const PolygonCollider*>(&c)) return ShapeKind::Polygon;
    return ShapeKind::Other;
}

bool SamePoints(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec2)) == 0);
}

// Whether the collider's fields still are `f`; the kind was found once, so no casts here.
bool SameFields(const Collider& c, ShapeKind kind, const ShapeFields& f) {
    if (!SameBits(c.Offset(), f.offset) || c.IsTrigger() != f.trigger) return false;
    switch (kind) {
        case ShapeKind::Box: return SameBits(static_cast<const BoxCollider&>(c).Size(), f.size);
        case ShapeKind::Circle: return SameBits(static_cast<const CircleCollider&>(c).Radius(), f.radius);
        case ShapeKind::Capsule: return SameBits(static_cast<const CapsuleCollider&>(c).Size(), f.size);
        case ShapeKind::Polygon: return SamePoints(static_cast<const PolygonCollider&>(c).Points(), f.points);
        case ShapeKind::Other: return true;
    }
    return true;
}

} // namespace

struct PhysicsWorld::Impl : b2ContactListener {
    struct BodyRec {
        ObjRef owner;
        // The owner itself. A body lives only while its owner does: the owner's rigid body
        // or a collider on the owner (a static body) keeps it, and each leaves the physics
        // world before its object goes, taking the body's colliders elsewhere.
        SceneObject* key = nullptr;
        b2Body* body = nullptr;
        CompRef<RigidBody> rb;
        int fixtures = 0;
        Pose synced;
        uint64_t version = 0;
        BodyFrame frame;           // the owner's frame its colliders were last shaped in
        uint64_t frameVersion = 0; // the owner's transform version `frame` is known for
        uint64_t frameGen = 0;     // grows whenever `frame` changes
        uint64_t seen = 0;         // an owner's transform version both `version` and `frameVersion` were at
        bool asleep = false;       // as the last write-back found it
    };
    struct ColliderRec {
        CompRef<Collider> collider;
        BodyRec* body = nullptr;
        // Whether the collider sits on its body's own object: then its outline never moves
        // against the body.
        bool onOwner = false;
        Collider* raw = nullptr; // there while the record is: a collider leaves before it goes
        std::vector<b2Fixture*> fixtures;
        std::vector<b2Vec2> builtShape; // body-space outline it was built with
        // What the outline was last worked out from: when none of it changed, the outline
        // in the body's space is the same and the step need not work it out again.
        ShapeKind kind = ShapeKind::Other;
        ShapeFields fields;
        uint64_t objectVersion = 0; // the collider's object's transform version
        uint64_t ownerVersion = 0;  // the body owner's transform version
        uint64_t frameGen = 0;      // the body's frame generation
        uint64_t seq = 0;           // grows with each record made: colliderList's order
    };
    // A fixture contact beginning or ending; a is the side whose object was created first.
    struct Recorded {
        bool begin;
        bool trigger;
        bool inStep; // false: a collider was removed or reshaped between steps
        CompRef<Collider> a, b;
    };
    // Two colliders in contact. A collider of several parts (a capsule, a split polygon)
    // touches through several fixture contacts but makes one pair.
    struct Pair {
        CompRef<Collider> a, b;
        bool trigger;
        int touching = 0;     // fixture contacts between the two
        bool changed = false; // started or stopped touching in the contacts being handed out
    };

    World& world;
    b2World b2{b2Vec2(0.0f, -9.81f)};
    std::unordered_map<const SceneObject*, std::unique_ptr<BodyRec>> bodies;
    std::unordered_map<const Collider*, std::unique_ptr<ColliderRec>> colliders;
    // The same records in the order they were made, walked by every step.
    std::vector<BodyRec*> bodyList;
    std::vector<ColliderRec*> colliderList;
    // The bodies that are not static, in bodyList's order: the only ones a step can move.
    // Listed again after a body came, went or changed its type.
    std::vector<BodyRec*> movingList;
    bool movingKnown = false;
    // The colliders below their body's object, whose outline moves when their object moves
    // against the body: a step after which something moved looks at these. Listed again
    // after a collider came or went.
    std::vector<ColliderRec*> childColliders;
    bool childrenListed = false;
    // Colliders whose setters changed a field since the last look (each once, see
    // Collider::marked_); a collider that leaves the physics world leaves this list too.
    std::vector<Collider*> markedColliders;
    std::vector<ColliderRec*> changedColliders; // found by a step's check, reshaped in order
    uint64_t colliderSeq = 0;
    // Grows whenever a body's frame changes: then every collider is looked at in full.
    uint64_t frameChanges = 0, frameChangesSeen = 0;
    std::vector<Recorded> recorded;
    std::vector<Pair> pairs;
    bool stepping = false;
    // Grows with every transform change of a body's owner or a collider's object (each counts
    // into it) and with every body made: while it stands still, no body needs syncing in and
    // no collider has moved against its body.
    uint64_t moves = 0, movesSeen = 0;
    // Box2D wakes a sleeping body only from a body that is awake or from a change made to
    // its world; every such change the engine makes raises `stirred`. While it is down and
    // the last write-back found every moving body asleep, they still all are after a step.
    bool stirred = true;
    bool allAsleep = false;

    // Bodies at rest fall asleep and cost the step nothing. Box2D wakes a body when
    // something it simulates touches it, but not when the game moves, reshapes or takes
    // away a body beside it: Disturb (before such a change) and Disturbed (after it) wake
    // the bodies it touched and the ones it now overlaps.
    explicit Impl(World& w) : world(w) { b2.SetContactListener(this); }

    ~Impl() override { b2.SetContactListener(nullptr); }

    static ColliderRec* RecOf(b2Fixture* f) { return reinterpret_cast<ColliderRec*>(f->GetUserData().pointer); }

    // Before the game moves, reshapes or strips a body: wakes it and the bodies touching it,
    // which may lose their support or their contact.
    void Disturb(b2Body* body) {
        stirred = true;
        if (body->GetType() != b2_staticBody) body->SetAwake(true);
        for (b2ContactEdge* e = body->GetContactList(); e; e = e->next)
            if (e->other->GetType() != b2_staticBody) e->other->SetAwake(true);
    }
    // After such a change: a moving body is kept awake, and it finds what it now overlaps
    // by itself; a static one cannot be awake, so the bodies it now overlaps are woken.
    void Disturbed(b2Body* body) {
        stirred = true;
        if (body->GetType() != b2_staticBody) {
            body->SetAwake(true);
            return;
        }
        struct Waker : b2QueryCallback {
            const b2Body* self = nullptr;
            bool ReportFixture(b2Fixture* f) override {
                b2Body* other = f->GetBody();
                if (other != self && other->GetType() != b2_staticBody) other->SetAwake(true);
                return true;
            }
        } waker;
        waker.self = body;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) b2.QueryAABB(&waker, f->GetAABB(i));
    }
    void WakeAll() {
        stirred = true;
        for (b2Body* b = b2.GetBodyList(); b; b = b->GetNext())
            if (b->GetType() != b2_staticBody) b->SetAwake(true);
    }

    void Record(b2Contact* contact, bool begin) {
        ColliderRec* a = RecOf(contact->GetFixtureA());
        ColliderRec* b = RecOf(contact->GetFixtureB());
        if (!a || !b || a == b) return;
        bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        Collider* ca = a->collider.Get();
        Collider* cb = b->collider.Get();
        if (ca && cb && cb->Object().Serial() < ca->Object().Serial()) std::swap(a, b);
        recorded.push_back({begin, trigger, stepping, a->collider, b->collider});
    }
    void BeginContact(b2Contact* c) override { Record(c, true); }
    void EndContact(b2Contact* c) override { Record(c, false); }

    // The object whose body a collider joins: the nearest one up the hierarchy with a
    // live rigid body, else the collider's own object (a static body). Live rather than
    // active: a body whose disabled step has run (as when its object is destroyed) takes
    // no colliders back.
    SceneObject& BodyOwner(SceneObject& o) {
        for (SceneObject* p = &o; p; p = p->Parent())
            if (auto* rb = p->GetComponent<RigidBody>(); rb && rb->Live()) return *p;
        return o;
    }

    BodyRec& EnsureBody(SceneObject& owner) {
        auto it = bodies.find(&owner);
        if (it != bodies.end()) return *it->second;
        auto rec = std::make_unique<BodyRec>();
        rec->owner = owner.Ref();
        b2BodyDef def;
        RigidBody* rb = owner.GetComponent<RigidBody>();
        if (rb && !rb->Live()) rb = nullptr;
        def.type = rb ? ToBox2D(rb->bodyType) : b2_staticBody;
        Pose p = PoseOf(owner);
        def.position.Set(p.x, p.y);
        def.angle = p.angle;
        if (rb) {
            def.gravityScale = rb->gravityScale;
            def.fixedRotation = rb->fixedRotation;
            def.linearDamping = rb->linearDamping;
            def.linearVelocity.Set(rb->pendingVelocity_.x, rb->pendingVelocity_.y);
            def.bullet = true; // dragged objects move fast; keep them from passing through
            rec->rb = rb->RefAs<RigidBody>();
        }
        rec->body = b2.CreateBody(&def);
        stirred = true;
        rec->key = &owner;
        owner.moveCounter_ = &moves;
        ++moves; // the new record is looked at by the next sync
        rec->synced = p;
        rec->version = owner.TransformVersion();
        rec->frame = FrameOf(owner);
        rec->frameVersion = rec->version;
        BodyRec& ref = *rec;
        bodyList.push_back(&ref);
        movingKnown = false;
        bodies.emplace(&owner, std::move(rec));
        return ref;
    }

    void DropBodyIfEmpty(BodyRec& rec) {
        if (rec.fixtures > 0 || rec.rb.Get()) return;
        std::erase(bodyList, &rec);
        movingKnown = false;
        stirred = true; // ending its contacts may wake the bodies it touched
        b2.DestroyBody(rec.body);
        bodies.erase(rec.key);
    }

    // The collider's outline in its body's space: polygons as vertex lists, circles as
    // centre plus a radius marker.
    std::vector<std::vector<b2Vec2>> Outline(const Collider& c, const BodyRec& body, std::vector<float>& radii) {
        const SceneObject& o = c.Object();
        const SceneObject& owner = *body.owner.Get();
        Vec3 bodyPos = owner.Position();
        float bodyAngle = ZAngle(owner);
        float cs = std::cos(-bodyAngle), sn = std::sin(-bodyAngle);
        auto toBody = [&](Vec2 local) {
            Vec3 w = o.TransformPoint({local.x + c.Offset().x, local.y + c.Offset().y, 0});
            float dx = w.x - bodyPos.x, dy = w.y - bodyPos.y;
            return b2Vec2(cs * dx - sn * dy, sn * dx + cs * dy);
        };
        Vec3 s = o.LossyScale();
        float scale = std::max(std::fabs(s.x), std::fabs(s.y));
        std::vector<std::vector<b2Vec2>> out;
        auto circle = [&](Vec2 centre, float r) {
            out.push_back({toBody(centre)});
            radii.push_back(r * scale);
        };
        auto poly = [&](const std::vector<Vec2>& pts) {
            std::vector<b2Vec2> v;
            for (auto p : pts) v.push_back(toBody(p));
            out.push_back(std::move(v));
            radii.push_back(0);
        };
        if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
            float hx = b->Size().x / 2, hy = b->Size().y / 2;
            poly({{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}});
        } else if (auto* ci = dynamic_cast<const CircleCollider*>(&c)) {
            circle({0, 0}, ci->Radius());
        } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
            float w = cap->Size().x, h = cap->Size().y;
            if (h >= w) {
                float r = w / 2, half = std::max(0.0f, h / 2 - r);
                poly({{-r, -half}, {r, -half}, {r, half}, {-r, half}});
                circle({0, half}, r);
                circle({0, -half}, r);
            } else {
                float r = h / 2, half = std::max(0.0f, w / 2 - r);
                poly({{-half, -r}, {half, -r}, {half, r}, {-half, r}});
                circle({half, 0}, r);
                circle({-half, 0}, r);
            }
        } else if (auto* pc = dynamic_cast<const PolygonCollider*>(&c)) {
            const auto& pts = pc->Points();
            if (pts.size() >= 3 && pts.size() <= static_cast<size_t>(b2_maxPolygonVertices)) {
                poly(pts);
            } else {
                for (size_t i = 1; i + 1 < pts.size(); ++i) poly({pts[0], pts[i], pts[i + 1]});
            }
        }
        return out;
    }

    static bool UsableShape(const std::vector<b2Vec2>& v, float radius) {
        if (v.size() == 1) return radius > b2_linearSlop * 0.5f;
        if (v.size() < 3) return false;
        float area = 0;
        for (size_t i = 0; i < v.size(); ++i) area += b2Cross(v[i], v[(i + 1) % v.size()]);
        return std::fabs(area) > 4 * b2_linearSlop * b2_linearSlop;
    }

    static std::vector<b2Vec2> Flat(const std::vector<std::vector<b2Vec2>>& parts, const std::vector<float>& radii) {
        std::vector<b2Vec2> flat;
        for (size_t i = 0; i < parts.size(); ++i) {
            flat.insert(flat.end(), parts[i].begin(), parts[i].end());
            flat.push_back(b2Vec2(radii[i], 0));
        }
        return flat;
    }

    // Notes what the collider's outline was just worked out from.
    void NoteShapeInputs(ColliderRec& rec, const Collider& c) {
        rec.kind = KindOf(c);
        rec.fields = FieldsOf(c);
        rec.objectVersion = c.Object().TransformVersion();
        const SceneObject* owner = rec.body->owner.Get();
        rec.ownerVersion = owner ? owner->TransformVersion() : 0;
        rec.frameGen = rec.body->frameGen;
    }

    // The body's frame, brought up to date with its owner's transform.
    void RefreshFrame(BodyRec& body) {
        if (const SceneObject* owner = body.owner.Get()) RefreshFrame(body, *owner);
    }
    [[gnu::noinline]] void RefreshFrame(BodyRec& body, const SceneObject& owner) {
        if (owner.TransformVersion() == body.frameVersion) return;
        BodyFrame now = FrameOf(owner);
        if (!now.Near(body.frame)) {
            body.frame = now;
            ++body.frameGen;
            ++frameChanges;
        }
        body.frameVersion = owner.TransformVersion();
    }

    // Whether the collider's outline in its body's space may have changed since it was
    // last worked out: its fields, its body's frame, or a transform between its object
    // and the body's owner. A change of the owner's transform reaches the object too
    // (versions grow down the hierarchy), so equal growth on both means only the owner
    // moved, which a body-space outline does not see.
    static bool ShapeMayHaveChanged(const ColliderRec& rec, const Collider& c, const SceneObject* owner) {
        if (!owner) return true;
        if (rec.frameGen != rec.body->frameGen) return true;
        uint64_t objectGrowth = c.Object().TransformVersion() - rec.objectVersion;
        uint64_t ownerGrowth = owner->TransformVersion() - rec.ownerVersion;
        if (objectGrowth != ownerGrowth) return true;
        return !SameFields(c, rec.kind, rec.fields);
    }

    void BuildFixtures(ColliderRec& rec) {
        Collider& c = *rec.collider.Get();
        NoteShapeInputs(rec, c);
        std::vector<float> radii;
        auto parts = Outline(c, *rec.body, radii);
        rec.builtShape = Flat(parts, radii);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!UsableShape(parts[i], radii[i])) continue;
            b2FixtureDef fd;
            fd.isSensor = c.IsTrigger();
            fd.density = 1;
            fd.friction = 0.4f;
            fd.userData.pointer = reinterpret_cast<uintptr_t>(&rec);
            b2CircleShape circle;
            b2PolygonShape polygon;
            if (parts[i].size() == 1) {
                circle.m_p = parts[i][0];
                circle.m_radius = radii[i];
                fd.shape = &circle;
            } else {
                polygon.Set(parts[i].data(), static_cast<int32>(parts[i].size()));
                fd.shape = &polygon;
            }
            rec.fixtures.push_back(rec.body->body->CreateFixture(&fd));
            ++rec.body->fixtures;
        }
        if (!rec.fixtures.empty()) Disturbed(rec.body->body);
    }

    void ClearFixtures(ColliderRec& rec) {
        if (!rec.fixtures.empty()) Disturb(rec.body->body);
        for (b2Fixture* f : rec.fixtures) {
            rec.body->body->DestroyFixture(f); // reports the end of its contacts
            --rec.body->fixtures;
        }
        rec.fixtures.clear();
    }

    // Reshapes fixtures in place when the outline changed (a pulsing or moved child),
    // so touching contacts are kept rather than ended and begun again.
    void Reshape(ColliderRec& rec, Collider& c) {
        const SceneObject* owner = rec.body->owner.Get();
        if (!ShapeMayHaveChanged(rec, c, owner)) {
            rec.objectVersion = c.Object().TransformVersion();
            rec.ownerVersion = owner->TransformVersion();
            return;
        }
        if (c.IsTrigger() != rec.fields.trigger) {
            // A solid turned trigger or back: its contacts end and begin again as the new kind.
            ClearFixtures(rec);
            BuildFixtures(rec);
            return;
        }
        NoteShapeInputs(rec, c);
        std::vector<float> radii;
        auto parts = Outline(c, *rec.body, radii);
        auto flat = Flat(parts, radii);
        if (flat.size() == rec.builtShape.size()) {
            bool same = true;
            for (size_t i = 0; i < flat.size() && same; ++i)
                same = b2DistanceSquared(flat[i], rec.builtShape[i]) < 1e-10f;
            if (same) return;
        }
        bool inPlace = rec.fixtures.size() == parts.size();
        for (size_t i = 0; inPlace && i < parts.size(); ++i) {
            if (!UsableShape(parts[i], radii[i]))
                inPlace = false;
            else if ((parts[i].size() == 1) != (rec.fixtures[i]->GetType() == b2Shape::e_circle))
                inPlace = false;
        }
        if (!inPlace) {
            ClearFixtures(rec);
            BuildFixtures(rec);
            return;
        }
        Disturb(rec.body->body);
        for (size_t i = 0; i < parts.size(); ++i) {
            b2Shape* shape = rec.fixtures[i]->GetShape();
            if (parts[i].size() == 1) {
                auto* circle = static_cast<b2CircleShape*>(shape);
                circle->m_p = parts[i][0];
                circle->m_radius = radii[i];
            } else {
                static_cast<b2PolygonShape*>(shape)->Set(parts[i].data(), static_cast<int32>(parts[i].size()));
            }
        }
        rec.builtShape = std::move(flat);
        rec.body->body->ResetMassData();
        // Re-synchronises the fixtures' bounds in the broad phase.
        rec.body->body->SetTransform(rec.body->body->GetPosition(), rec.body->body->GetAngle());
        Disturbed(rec.body->body);
    }

    void Add(Collider& c) {
        if (colliders.count(&c)) return;
        auto rec = std::make_unique<ColliderRec>();
        rec->collider = c.RefAs<Collider>();
        rec->body = &EnsureBody(BodyOwner(c.Object()));
        rec->onOwner = rec->body->key == &c.Object();
        rec->raw = &c;
        rec->seq = ++colliderSeq;
        childrenListed = false;
        c.listed_ = true;
        c.marked_ = false; // shaped from its fields just below
        c.Object().moveCounter_ = &moves;
        SyncBody(*rec->body);
        RefreshFrame(*rec->body);
        BuildFixtures(*rec);
        colliderList.push_back(rec.get());
        colliders.emplace(&c, std::move(rec));
    }

    void Remove(const Collider& c) {
        auto it = colliders.find(&c);
        if (it == colliders.end()) return;
        staysKnown = false;
        ColliderRec& rec = *it->second;
        BodyRec* body = rec.body;
        rec.raw->listed_ = false;
        if (rec.raw->marked_) {
            rec.raw->marked_ = false;
            std::erase(markedColliders, rec.raw);
        }
        ClearFixtures(rec);
        std::erase(colliderList, &rec);
        childrenListed = false;
        colliders.erase(it);
        DropBodyIfEmpty(*body);
    }

    // Re-homes the colliders at and below `owner` after its rigid body came or went, and
    // those of `leaving`, the body it went from (which include any moved out from under it).
    void Rehome(SceneObject& owner, const BodyRec* leaving = nullptr) {
        std::vector<Collider*> moved;
        for (ColliderRec* rec : colliderList) {
            Collider* c = rec->collider.Get();
            if (!c) continue;
            if (rec->body == leaving) {
                moved.push_back(c);
                continue;
            }
            for (SceneObject* p = &c->Object(); p; p = p->Parent())
                if (p == &owner) {
                    moved.push_back(c);
                    break;
                }
        }
        for (auto* c : moved) Remove(*c);
        for (auto* c : moved) Add(*c);
    }

    void SyncBody(BodyRec& rec) {
        if (SceneObject* o = rec.owner.Get()) SyncBody(rec, *o);
    }
    [[gnu::noinline]] void SyncBody(BodyRec& rec, const SceneObject& owner) {
        const SceneObject* o = &owner;
        if (o->TransformVersion() == rec.version) return;
        Pose p = PoseOf(*o);
        if (!p.Near(rec.synced)) {
            Disturb(rec.body);
            rec.body->SetTransform(b2Vec2(p.x, p.y), p.angle);
            Disturbed(rec.body);
            rec.synced = p;
        }
        rec.synced.z = p.z;
        rec.version = o->TransformVersion();
    }

    // Every body's owner and every collider is there (see BodyRec::key). The bodies are
    // looked at only when an owner moved; then most have not, which costs a compare each.
    // A collider is looked at only when a setter marked it, when something moved (one below
    // its body's object may have moved against the body) or when a body's frame changed.
    // Each step runs this, so the rare parts are out of line and the rest is kept inline.
    [[gnu::always_inline]] inline void SyncIn() {
        const bool moved = moves != movesSeen;
        if (moved) SyncBodies();
        if (frameChanges != frameChangesSeen) {
            ReshapeAll();
            return;
        }
        if (moved || !markedColliders.empty()) ReshapeChanged(moved);
    }

    [[gnu::noinline]] void SyncBodies() {
        movesSeen = moves;
        for (BodyRec* rec : bodyList) {
            const SceneObject& owner = *rec->key;
            const uint64_t version = owner.TransformVersion();
            if (version == rec->seen) continue;
            if (version != rec->version) SyncBody(*rec, owner);
            if (version != rec->frameVersion) RefreshFrame(*rec, owner);
            rec->seen = version;
        }
    }

    void ClearMarks() {
        for (Collider* c : markedColliders) c->marked_ = false;
        markedColliders.clear();
    }

    // A body's frame changed: its colliders' outlines may have.
    [[gnu::noinline]] void ReshapeAll() {
        frameChangesSeen = frameChanges;
        for (ColliderRec* rec : colliderList)
            if (MayHaveChanged(*rec)) Reshape(*rec, *rec->raw);
        ClearMarks();
    }

    // The marked colliders and, after a move, those below their body's object that moved
    // against it, reshaped in the order the colliders were made, as a walk of colliderList
    // would.
    [[gnu::noinline]] void ReshapeChanged(bool moved) {
        changedColliders.clear();
        for (Collider* c : markedColliders) changedColliders.push_back(colliders.at(c).get());
        if (moved) {
            if (!childrenListed) ListChildColliders();
            for (ColliderRec* rec : childColliders)
                if (!rec->raw->marked_ && MayHaveChanged(*rec)) changedColliders.push_back(rec);
        }
        ClearMarks();
        if (changedColliders.empty()) return;
        std::sort(changedColliders.begin(), changedColliders.end(),
                  [](const ColliderRec* a, const ColliderRec* b) { return a->seq < b->seq; });
        for (ColliderRec* rec : changedColliders) Reshape(*rec, *rec->raw);
    }

    [[gnu::noinline]] void ListChildColliders() {
        childColliders.clear();
        for (ColliderRec* rec : colliderList)
            if (!rec->onOwner) childColliders.push_back(rec);
        childrenListed = true;
    }

    // Whether the collider must be reshaped: a setter marked it, or its body's frame changed,
    // or it moved against its body. Most did none of these: the versions seen are noted.
    static bool MayHaveChanged(ColliderRec& rec) {
        const Collider& c = *rec.raw;
        const BodyRec& body = *rec.body;
        if (c.marked_ || rec.frameGen != body.frameGen) return true;
        if (rec.onOwner) return false;
        uint64_t objectVersion = c.Object().TransformVersion();
        uint64_t ownerVersion = body.key->TransformVersion();
        if (objectVersion != rec.objectVersion || ownerVersion != rec.ownerVersion) {
            if (objectVersion - rec.objectVersion != ownerVersion - rec.ownerVersion) return true;
            rec.objectVersion = objectVersion;
            rec.ownerVersion = ownerVersion;
        }
        return false;
    }

    // Whether turning the object in the plane turns its axes rigidly with it, so its body
    // frame stays as it is: neither it nor anything above it is tilted out of the plane, and
    // everything above it scales x and y alike.
    static bool TurnsRigidly(const SceneObject& o) {
        Quat q = o.LocalRotation();
        if (q.x != 0 || q.y != 0) return false;
        for (const SceneObject* p = o.Parent(); p; p = p->Parent()) {
            Quat r = p->LocalRotation();
            Vec3 s = p->LocalScale();
            if (r.x != 0 || r.y != 0 || s.x != s.y) return false;
        }
        return true;
    }

    // Writes back the bodies that moved: awake ones, and those that fell asleep in the
    // step (after their last move). A body asleep now that was asleep after the last step
    // has not moved: woken, it cannot fall asleep again within one step. Not needed while
    // Resting: every body slept after the last step and nothing stirred since.
    bool Resting() const { return movingKnown && allAsleep && !stirred; }
    [[gnu::noinline]] void WriteBack() {
        if (!movingKnown) ListMoving();
        stirred = false;
        bool anyAwake = false;
        for (BodyRec* rec : movingList) {
            b2Body* body = rec->body;
            const bool asleep = !body->IsAwake();
            anyAwake |= !asleep;
            if (asleep && rec->asleep) continue;
            rec->asleep = asleep;
            b2Vec2 p = body->GetPosition();
            Pose now{p.x, p.y, body->GetAngle(), rec->synced.z};
            if (now.Near(rec->synced)) continue;
            SceneObject* o = rec->key;
            // Moving the body in the plane leaves its frame as it is, and so does a turn of an
            // object that turns rigidly; other turns are left to the next sync to check, as
            // an object tilted out of the plane may see one.
            bool turned = std::fabs(now.angle - rec->synced.angle) > 1e-6f;
            bool rigid = turned && TurnsRigidly(*o);
            bool frameKnown = (!turned || rigid) && rec->frameVersion == o->TransformVersion();
            // Every change of the object's transform since the last sync was synced in just
            // before the step, depth included.
            o->SetPosition({p.x, p.y, now.z});
            if (rigid) {
                // Its world rotation is a turn about z alone, whose Euler angles are (0, 0, z).
                o->SetEulerAngles({0, 0, now.angle * kRadToDeg});
            } else if (turned) {
                Vec3 e = o->EulerAngles();
                o->SetEulerAngles({e.x, e.y, now.angle * kRadToDeg});
            }
            rec->synced = now;
            if (frameKnown) rec->frameVersion = o->TransformVersion();
            rec->version = o->TransformVersion();
        }
        allAsleep = !anyAwake;
    }

    // A static body never moves in a step, so the write-back passes it by. A body newly
    // listed is looked at once, asleep or not: it may have been static at the last step.
    void ListMoving() {
        movingList.clear();
        for (BodyRec* rec : bodyList)
            if (rec->body->GetType() != b2_staticBody) {
                rec->asleep = false;
                movingList.push_back(rec);
            }
        movingKnown = true;
    }

    Pair* FindPair(const Recorded& r) {
        for (auto& p : pairs)
            if (p.a == r.a && p.b == r.b) return &p;
        return nullptr;
    }

    // The components of the collider's object that its contact events go to, found again
    // only when the object gained components since.
    static void FindHandlers(Collider& c) {
        const auto& all = c.Object().Components();
        if (c.handlersAt_ == all.size()) return;
        c.handlersAt_ = all.size();
        c.contactHandlers_.clear();
        c.stayHandlers_.clear();
        for (const auto& k : all) {
            if (k->Class().hasContacts) c.contactHandlers_.push_back(k.get());
            if (k->Class().hasTriggerStay) c.stayHandlers_.push_back(k.get());
        }
    }

    // Puts one event for each component of `self`'s object whose class handles the kind.
    static void Put(std::vector<ContactEvent>& out, ContactKind kind, Collider& self, const CompRef<Collider>& selfRef,
                    Collider& other, const CompRef<Collider>& otherRef) {
        FindHandlers(self);
        for (Component* to : kind == ContactKind::TriggerStay ? self.stayHandlers_ : self.contactHandlers_)
            out.push_back({kind, to, &self, &other, selfRef.Object(), otherRef.Object()});
    }

    // Hands one side of a contact to its object's components; counts it once. A contact
    // one of whose sides is gone is counted and told to no one.
    void Tell(std::vector<ContactEvent>& out, ContactKind kind, const CompRef<Collider>& self,
              const CompRef<Collider>& other) {
        ++told;
        Collider* c = self.Get();
        Collider* o = other.Get();
        if (c && o) Put(out, kind, *c, self, *o, other);
    }

    // Counts one record into its pair; tells an enter when the pair starts touching and an
    // exit when it stops, each to both sides.
    void Count(const Recorded& r, std::vector<ContactEvent>& enters, std::vector<ContactEvent>& collisions,
               std::vector<ContactEvent>& exits) {
        Pair* p = FindPair(r);
        if (r.begin) {
            if (!p) {
                pairs.push_back({r.a, r.b, r.trigger});
                p = &pairs.back();
            }
            if (p->touching == 0) p->trigger = r.trigger; // a pair that touches again may be of the other kind now
            if (p->touching++ > 0) return;
            p->changed = true;
            auto kind = p->trigger ? ContactKind::TriggerEnter : ContactKind::CollisionEnter;
            auto& list = p->trigger ? enters : collisions;
            Tell(list, kind, r.a, r.b);
            Tell(list, kind, r.b, r.a);
        } else {
            if (!p || p->touching == 0) return;
            if (--p->touching > 0) return;
            p->changed = true;
            if (p->trigger) {
                Tell(exits, ContactKind::TriggerExit, r.a, r.b);
                Tell(exits, ContactKind::TriggerExit, r.b, r.a);
            }
        }
    }

    // The lists Contacts fills, kept from step to step so a step allocates nothing.
    std::vector<ContactEvent> earlyEvents, enterEvents, collisionEvents, exitEvents;
    size_t told = 0; // contact events of the step, each side counted once

    // The stays of a step in which nothing began or ended, kept for the next such step: they
    // are the same while no contact begins or ends, no collider goes and no side's object
    // gains a component. Until one of those happens every pair's colliders are there, so
    // their objects can be looked at without a reference check.
    std::vector<ContactEvent> stayEvents;
    std::vector<const Collider*> staySides; // both sides of every trigger pair
    size_t stayCount = 0;
    bool staysKnown = false;

    // The stays of a touching trigger pair, to both sides; false when a side is gone.
    bool Stays(const Pair& p, std::vector<ContactEvent>& out) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (!a || !b) return false;
        told += 2;
        Put(out, ContactKind::TriggerStay, *a, p.a, *b, p.b);
        Put(out, ContactKind::TriggerStay, *b, p.b, *a, p.a);
        return true;
    }

    uint64_t staysObjectsVersion = 0; // the world's objects version the sides were last looked at in

    // Whether the stays last lent out are the stays of the step just run, seen without a
    // look at their sides; StaysStillKnown looks when this cannot tell.
    bool StaysSurelyKnown() const {
        return recorded.empty() && staysKnown && world.ObjectsVersion() == staysObjectsVersion;
    }

    bool StaysStillKnown() {
        if (!staysKnown) return false;
        // No object gained a component while the world's objects version stands still.
        if (world.ObjectsVersion() == staysObjectsVersion) return true;
        for (const Collider* c : staySides)
            if (c->handlersAt_ != c->Object().Components().size()) return false;
        staysObjectsVersion = world.ObjectsVersion();
        return true;
    }

    // The stays of the last step in which nothing began or ended are kept in `stayEvents`
    // and lent out as they are; only a step that may lend them writes that list, so a list
    // being told is never changed under its reader.
    [[gnu::noinline]] PhysicsWorld::StepContacts Contacts(std::vector<ContactEvent>& out, bool lend) {
        if (recorded.empty()) {
            // Nothing began or ended: every pair still touches and its triggers stay.
            if (StaysStillKnown()) {
                if (lend) return {&stayEvents, stayCount};
                out = stayEvents;
                return {&out, stayCount};
            }
            out.clear();
            told = 0;
            staySides.clear();
            // A collider that goes ends its contacts first, so a gone side is a safeguard.
            bool gone = false;
            for (const Pair& p : pairs) {
                if (!p.trigger) continue;
                if (!Stays(p, out)) {
                    gone = true;
                    continue;
                }
                staySides.push_back(p.a.Get());
                staySides.push_back(p.b.Get());
            }
            if (gone) std::erase_if(pairs, [](const Pair& p) { return !p.a.Get() || !p.b.Get(); });
            if (!lend) {
                staysKnown = false; // the kept list may be being told: left as it is
                return {&out, told};
            }
            stayEvents.swap(out);
            stayCount = told;
            staysKnown = true;
            staysObjectsVersion = world.ObjectsVersion();
            return {&stayEvents, told};
        }
        staysKnown = false;
        out.clear();
        told = 0;
        // Contacts ended between steps (a collider disabled, an object deactivated) are told
        // first, so a collider re-enabled while overlapping sees its exit before its enter.
        for (auto* l : {&earlyEvents, &enterEvents, &collisionEvents, &exitEvents}) l->clear();
        for (auto& p : pairs) p.changed = false;
        for (auto& r : recorded)
            Count(r, enterEvents, collisionEvents, (r.inStep || r.begin) ? exitEvents : earlyEvents);
        recorded.clear();
        out.insert(out.end(), earlyEvents.begin(), earlyEvents.end());
        out.insert(out.end(), enterEvents.begin(), enterEvents.end());
        for (const Pair& p : pairs)
            if (p.trigger && p.touching > 0 && !p.changed) Stays(p, out);
        std::erase_if(pairs, [](const Pair& p) { return p.touching == 0 || !p.a.Get() || !p.b.Get(); });
        out.insert(out.end(), collisionEvents.begin(), collisionEvents.end());
        out.insert(out.end(), exitEvents.begin(), exitEvents.end());
        return {&out, told};
    }

    // The contacts that ended because a collider's object is being destroyed: their exits
    // go out now, while both sides still exist, instead of at a step that would find one
    // side gone.
    std::vector<ContactEvent> ExitsOfDestroyed() {
        staysKnown = false;
        std::vector<ContactEvent> none, exits;
        auto dying = [](const CompRef<Collider>& c) { return c.Get() && c.Get()->Object().MarkedForDestruction(); };
        std::erase_if(recorded, [&](const Recorded& r) {
            if (r.begin || !(dying(r.a) || dying(r.b))) return false;
            Count(r, none, none, exits);
            return true;
        });
        std::erase_if(pairs, [](const Pair& p) { return p.touching == 0; });
        return exits;
    }

    bool Better(const Collider& a, const Collider& b) const {
        // Nearer the camera, then drawn on top, then created later.
        float za = a.Object().Position().z, zb = b.Object().Position().z;
        if (std::fabs(za - zb) > 1e-6f) return za < zb;
        auto order = [](const Collider& c) {
            auto* s = c.Object().GetComponent<SpriteRenderer>();
            return s ? std::pair<int, int>{s->sortingLayer, s->sortingOrder}
                     : std::pair<int, int>{INT32_MIN, INT32_MIN};
        };
        auto oa = order(a), ob = order(b);
        if (oa != ob) return oa > ob;
        return a.Object().Serial() > b.Object().Serial();
    }
};

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::AddCollider(Collider& c) { impl_->Add(c); }
void PhysicsWorld::RemoveCollider(Collider& c) { impl_->Remove(c); }
void PhysicsWorld::RefreshCollider(Collider& c) {
    impl_->Remove(c);
    impl_->Add(c);
}
void PhysicsWorld::MarkColliderChanged(Collider& c) {
    if (!c.listed_ || c.marked_) return;
    c.marked_ = true;
    impl_->markedColliders.push_back(&c);
}

void PhysicsWorld::AddBody(RigidBody& b) {
    SceneObject& owner = b.Object();
    auto it = impl_->bodies.find(&owner);
    if (it != impl_->bodies.end() && it->second->rb.Get() == &b) return;
    impl_->Rehome(owner);
    impl_->EnsureBody(owner); // a body without colliders still moves by its velocity
    auto& rec = *impl_->bodies[&owner];
    rec.rb = b.RefAs<RigidBody>();
    impl_->Disturb(rec.body);
    rec.body->SetType(ToBox2D(b.bodyType));
    impl_->movingKnown = false;
    rec.body->SetGravityScale(b.gravityScale);
    rec.body->SetFixedRotation(b.fixedRotation);
    rec.body->SetLinearDamping(b.linearDamping);
    rec.body->SetBullet(true);
    rec.body->SetLinearVelocity(b2Vec2(b.pendingVelocity_.x, b.pendingVelocity_.y));
    impl_->Disturbed(rec.body);
}

void PhysicsWorld::RemoveBody(RigidBody& b) {
    SceneObject& owner = b.Object();
    auto it = impl_->bodies.find(&owner);
    if (it == impl_->bodies.end()) return;
    b2Vec2 v = it->second->body->GetLinearVelocity();
    b.pendingVelocity_ = {v.x, v.y};
    it->second->rb = {};
    impl_->Disturb(it->second->body);
    it->second->body->SetType(b2_staticBody);
    impl_->movingKnown = false;
    impl_->Rehome(owner, it->second.get());
    auto again = impl_->bodies.find(&owner);
    if (again != impl_->bodies.end()) impl_->DropBodyIfEmpty(*again->second);
}

Vec2 PhysicsWorld::Velocity(const RigidBody& b) const {
    auto it = impl_->bodies.find(&b.Object());
    if (it == impl_->bodies.end()) return b.pendingVelocity_;
    b2Vec2 v = it->second->body->GetLinearVelocity();
    return {v.x, v.y};
}

void PhysicsWorld::SetVelocity(RigidBody& b, Vec2 v) {
    auto it = impl_->bodies.find(&b.Object());
    if (it == impl_->bodies.end()) return;
    impl_->stirred = true;
    it->second->body->SetLinearVelocity(b2Vec2(v.x, v.y));
    it->second->body->SetAwake(true);
}

void PhysicsWorld::SetGravity(Vec2 g) {
    impl_->b2.SetGravity(b2Vec2(g.x, g.y));
    impl_->WakeAll(); // resting bodies feel the new pull
}

PhysicsWorld::StepContacts PhysicsWorld::Step(double seconds, std::vector<ContactEvent>& room, bool lend) {
    Impl& w = *impl_;
    w.SyncIn();
    // A world without bodies has nothing to move or touch: Box2D's step would only set up
    // and tear down its solver (about half a microsecond).
    if (w.b2.GetBodyCount() == 0) return w.Contacts(room, lend);
    w.stepping = true;
    w.b2.Step(static_cast<float>(seconds), 8, 3);
    w.stepping = false;
    // When every body slept after the last step and nothing stirred since, none can have
    // woken, so there is nothing to write back.
    if (!w.Resting()) w.WriteBack();
    if (lend && w.StaysSurelyKnown()) return {&w.stayEvents, w.stayCount};
    return w.Contacts(room, lend);
}

std::vector<ContactEvent> PhysicsWorld::TakeExitsOfDestroyed() { return impl_->ExitsOfDestroyed(); }

namespace {
struct PointQuery : b2QueryCallback {
    b2Vec2 point;
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* f) override {
        if (f->TestPoint(point)) fixtures.push_back(f);
        return true;
    }
};
struct RayQuery : b2RayCastCallback {
    b2Fixture* best = nullptr;
    float bestFraction = 2;
    float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fraction) override {
        if (fraction < bestFraction) {
            bestFraction = fraction;
            best = f;
        }
        return fraction;
    }
};
} // namespace

Collider* PhysicsWorld::PickPoint(Vec2 point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
    impl_->SyncIn();
    PointQuery q;
    q.point.Set(point.x, point.y);
    b2AABB box;
    box.lowerBound.Set(point.x - 0.001f, point.y - 0.001f);
    box.upperBound.Set(point.x + 0.001f, point.y + 0.001f);
    impl_->b2.QueryAABB(&q, box);
    Collider* best = nullptr;
    for (b2Fixture* f : q.fixtures) {
        Collider* c = Impl::RecOf(f)->collider.Get();
        if (!c) continue;
        if (!best || impl_->Better(*c, *best)) best = c;
    }
    return best;
}

Collider* PhysicsWorld::Pick(Vec2 origin, Vec2 direction, float maxDistance) {
    if (Collider* c = PickPoint(origin)) return c;
    float len = direction.Length();
    // Also keeps NaN and infinite numbers away from the ray cast, which cannot take them.
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return nullptr;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return nullptr;
    float dist = std::isfinite(maxDistance) ? maxDistance : 1e4f;
    b2Vec2 a(origin.x, origin.y);
    b2Vec2 b(origin.x + direction.x / len * dist, origin.y + direction.y / len * dist);
    RayQuery q;
    impl_->b2.RayCast(&q, a, b);
    return q.best ? Impl::RecOf(q.best)->collider.Get() : nullptr;
}

size_t PhysicsWorld::BodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::ColliderCount() const { return impl_->colliders.size(); }
const b2World& PhysicsWorld::Box2DWorld() {
    impl_->SyncIn();
    return impl_->b2;
}

} // namespace engine
