#include "interface.hpp"

#include <algorithm>
#include <cmath>

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace engine {

namespace {

// Pixels the pointer must travel from the press before a drag begins, so a slightly
// unsteady tap still clicks.
constexpr float kDragThreshold = 10;
// Pixels within which a laid-out position counts as already right.
constexpr float kPlaceSlack = 1e-3f;

template <typename F>
void Guarded(World& world, Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        world.Log().Warn(c.ClassName() + " on \"" + c.Object().Path() + "\", " + what + ": " + e.what());
    }
}

} // namespace

const SceneObject::InterfaceParts& SceneObject::Parts() const {
    if (parts_.version == componentsVersion_) return parts_;
    parts_ = {};
    parts_.version = componentsVersion_;
    for (const auto& c : components_) {
        Component* p = c.get();
        if (!parts_.rect) parts_.rect = dynamic_cast<UiRect*>(p);
        if (!parts_.root) parts_.root = dynamic_cast<InterfaceRoot*>(p);
        using Kind = InterfaceParts::HitKind;
        if (dynamic_cast<Image*>(p))
            parts_.hitters.emplace_back(p, Kind::Image);
        else if (dynamic_cast<Text*>(p))
            parts_.hitters.emplace_back(p, Kind::Text);
        else if (dynamic_cast<Button*>(p))
            parts_.hitters.emplace_back(p, Kind::Button);
    }
    return parts_;
}

namespace {

bool TakesHits(const SceneObject::InterfaceParts& parts) {
    using Kind = SceneObject::InterfaceParts::HitKind;
    for (auto [c, kind] : parts.hitters) {
        if (!c->ActiveAndEnabled()) continue;
        // The kinds were found when the parts were listed; only the flags are read here.
        switch (kind) {
            case Kind::Image:
                if (static_cast<const Image*>(c)->hit) return true;
                break;
            case Kind::Text:
                if (static_cast<const Text*>(c)->hit) return true;
                break;
            case Kind::Button: return true;
        }
    }
    return false;
}

template <typename T>
T* Live(const SceneObject& o) {
    for (const auto& c : o.Components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->ActiveAndEnabled()) return t;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- layout

void InterfaceDispatcher::AddRoot(InterfaceRoot& root) {
    auto ref = root.RefAs<InterfaceRoot>();
    if (std::find(roots_.begin(), roots_.end(), ref) == roots_.end()) roots_.push_back(ref);
}

void InterfaceDispatcher::Layout() {
    items_.clear();
    hits_.clear();
    std::erase_if(roots_, [](const CompRef<InterfaceRoot>& r) { return !r.Get(); });
    std::vector<InterfaceRoot*>& live = liveRoots_;
    live.clear();
    for (auto& r : roots_)
        if (InterfaceRoot* root = r.Get(); root->ActiveAndEnabled()) live.push_back(root);
    // Serials are unique, so the order is total and a plain sort gives the one order there
    // is; the roots seldom change it, so mostly there is nothing to sort.
    auto drawnBefore = [](const InterfaceRoot* a, const InterfaceRoot* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->Object().Serial() < b->Object().Serial();
    };
    if (!std::is_sorted(live.begin(), live.end(), drawnBefore)) std::sort(live.begin(), live.end(), drawnBefore);
    Placement screen = Placement::Screen(world_.ScreenSize());
    for (InterfaceRoot* root : live) {
        SceneObject& o = root->Object();
        const SceneObject::InterfaceParts& parts = o.Parts();
        if (UiRect* rect = parts.rect) {
            // The root covers the screen whatever its anchors say.
            Vec2 at = PivotPoint(*rect, screen);
            Vec3 cur = o.Position();
            if (std::fabs(cur.x - at.x) > kPlaceSlack || std::fabs(cur.y - at.y) > kPlaceSlack)
                o.SetPosition({at.x, at.y, cur.z});
            rect->laidLocal_ = o.LocalPosition();
            rect->laidOut_ = true;
            items_.push_back({&o, rect, screen.rect, root->sortingOrder});
            if (TakesHits(parts)) hits_.push_back(items_.size() - 1);
        }
        Walk(o, screen, root->sortingOrder);
    }
}

void InterfaceDispatcher::Walk(SceneObject& obj, const Placement& parent, int sortingOrder) {
    Placement screen = Placement::Screen(world_.ScreenSize());
    for (SceneObject* child : obj.Children()) {
        if (!child->ActiveInHierarchy()) continue;
        const SceneObject::InterfaceParts& parts = child->Parts();
        if (parts.root) continue;  // laid out as a root of its own
        Placement placed = screen; // below an object without a rectangle: the screen
        if (UiRect* rect = parts.rect) {
            placed = Place(*rect, *child, parent);
            // A position set from outside since the last layout moves the anchored position.
            if (rect->laidOut_ && child->LocalPosition() != rect->laidLocal_) {
                Vec3 at = child->Position();
                Vec2 want = placed.ToScreen(PivotPoint(*rect, placed));
                auto back = [](float d, float s) { return s != 0 ? d / s : 0.0f; };
                rect->anchoredPosition.x += back(at.x - want.x, parent.scale.x);
                rect->anchoredPosition.y += back(at.y - want.y, parent.scale.y);
                placed = Place(*rect, *child, parent);
            }
            Put(*child, *rect, placed, sortingOrder);
        }
        Walk(*child, placed, sortingOrder);
    }
}

void InterfaceDispatcher::Put(SceneObject& obj, UiRect& rect, const Placement& placed, int sortingOrder) {
    Vec2 at = placed.ToScreen(PivotPoint(rect, placed));
    Vec3 cur = obj.Position();
    if (std::fabs(cur.x - at.x) > kPlaceSlack || std::fabs(cur.y - at.y) > kPlaceSlack)
        obj.SetPosition({at.x, at.y, cur.z});
    rect.laidLocal_ = obj.LocalPosition();
    rect.laidOut_ = true;
    items_.push_back({&obj, &rect, placed.ScreenRect(), sortingOrder});
    if (TakesHits(obj.Parts())) hits_.push_back(items_.size() - 1);
}

SceneObject* InterfaceDispatcher::ElementAt(Vec2 screen) {
    Layout();
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
        if (items_[*it].screen.Contains(screen)) return items_[*it].object;
    return nullptr;
}

// ---------------------------------------------------------------- pointer routing

SceneObject* InterfaceDispatcher::Nearest(SceneObject* from, Kind kind, bool onInterface) const {
    for (SceneObject* o = from; o; o = o->Parent()) {
        if (!o->ActiveInHierarchy()) continue;
        for (const auto& c : o->Components()) {
            if (!c->ActiveAndEnabled()) continue;
            Component* p = c.get();
            bool trigger = dynamic_cast<EventTrigger*>(p) != nullptr;
            switch (kind) {
                case Kind::Down:
                    if (trigger || dynamic_cast<PointerDownHandler*>(p)) return o;
                    break;
                case Kind::Up:
                    if (trigger || dynamic_cast<PointerUpHandler*>(p)) return o;
                    break;
                case Kind::BeginDrag:
                case Kind::Drag:
                case Kind::EndDrag:
                    if (trigger || (onInterface && dynamic_cast<ScrollView*>(p))) return o;
                    break;
                case Kind::Click:
                    if (trigger || (onInterface && dynamic_cast<Button*>(p))) return o;
                    break;
            }
        }
    }
    return nullptr;
}

PointerEventData InterfaceDispatcher::Data(Vec2 screen) const {
    PointerEventData d;
    d.position = screen;
    d.delta = screen - press_.lastAt;
    d.pressPosition = press_.pressAt;
    d.pressed = press_.element;
    return d;
}

void InterfaceDispatcher::Deliver(const ObjRef& target, Kind kind, PointerEventData& data) {
    SceneObject* o = target.Get();
    if (!o) return;
    // By index: a handler may add components.
    for (size_t i = 0; i < o->Components().size(); ++i) {
        Component& c = *o->Components()[i];
        if (!c.ActiveAndEnabled()) continue;
        auto* trigger = dynamic_cast<EventTrigger*>(&c);
        switch (kind) {
            case Kind::Down:
                if (auto* h = dynamic_cast<PointerDownHandler*>(&c))
                    Guarded(world_, c, "pointer down", [&] { h->OnPointerDown(data); });
                if (trigger)
                    Guarded(world_, c, "pointer down", [&] { trigger->Send(TriggerEvent::PointerDown, data); });
                break;
            case Kind::Up:
                if (auto* h = dynamic_cast<PointerUpHandler*>(&c))
                    Guarded(world_, c, "pointer up", [&] { h->OnPointerUp(data); });
                if (trigger) Guarded(world_, c, "pointer up", [&] { trigger->Send(TriggerEvent::PointerUp, data); });
                break;
            case Kind::BeginDrag:
                if (auto* s = dynamic_cast<ScrollView*>(&c))
                    Guarded(world_, c, "begin drag", [&] { s->BeginDrag(data); });
                if (trigger) Guarded(world_, c, "begin drag", [&] { trigger->Send(TriggerEvent::BeginDrag, data); });
                break;
            case Kind::Drag:
                if (auto* s = dynamic_cast<ScrollView*>(&c)) Guarded(world_, c, "drag", [&] { s->Drag(data); });
                if (trigger) Guarded(world_, c, "drag", [&] { trigger->Send(TriggerEvent::Drag, data); });
                break;
            case Kind::EndDrag:
                if (auto* s = dynamic_cast<ScrollView*>(&c)) Guarded(world_, c, "end drag", [&] { s->EndDrag(data); });
                if (trigger) Guarded(world_, c, "end drag", [&] { trigger->Send(TriggerEvent::EndDrag, data); });
                break;
            case Kind::Click:
                if (auto* b = dynamic_cast<Button*>(&c)) Guarded(world_, c, "click", [&] { b->Click(); });
                if (trigger) Guarded(world_, c, "click", [&] { trigger->Send(TriggerEvent::PointerClick, data); });
                break;
        }
    }
}

void InterfaceDispatcher::SetLook(bool pressed) {
    if (Button* b = press_.button.Get()) b->pressedLook_ = pressed;
}

void InterfaceDispatcher::Begin(SceneObject& element, Vec2 screen, bool onInterface) {
    press_ = {};
    press_.active = true;
    press_.onInterface = onInterface;
    press_.element = element.Ref();
    press_.pressAt = press_.lastAt = screen;
    auto ref = [](SceneObject* o) { return o ? o->Ref() : ObjRef{}; };
    press_.down = ref(Nearest(&element, Kind::Down, onInterface));
    press_.up = ref(Nearest(&element, Kind::Up, onInterface));
    press_.drag = ref(Nearest(&element, Kind::Drag, onInterface));
    SceneObject* click = Nearest(&element, Kind::Click, onInterface);
    press_.click = ref(click);
    if (click && onInterface)
        if (Button* b = Live<Button>(*click)) press_.button = b->RefAs<Button>();
    SetLook(true);
    PointerEventData data = Data(screen);
    Deliver(press_.down, Kind::Down, data);
}

bool InterfaceDispatcher::Press(Vec2 screen) {
    SceneObject* hit = ElementAt(screen);
    if (!hit) return false;
    Begin(*hit, screen, true);
    return true;
}

void InterfaceDispatcher::PressWorld(SceneObject& obj, Vec2 screen) { Begin(obj, screen, false); }

SceneObject* InterfaceDispatcher::ClickTargetAt(Vec2 screen) {
    SceneObject* under = nullptr;
    if (press_.onInterface) {
        under = ElementAt(screen);
    } else if (Camera* cam = world_.MainCamera()) {
        Vec3 p = cam->ScreenToWorld({screen.x, screen.y, 0});
        if (Collider* c = world_.Physics().PickPoint({p.x, p.y})) under = &c->Object();
    }
    return under ? Nearest(under, Kind::Click, press_.onInterface) : nullptr;
}

void InterfaceDispatcher::Move(Vec2 screen) {
    if (!press_.active || screen == press_.lastAt) return;
    PointerEventData data = Data(screen);
    press_.lastAt = screen;
    if (!press_.dragging && press_.drag.Get() && (screen - press_.pressAt).Length() >= kDragThreshold) {
        // A drag takes the pointer over: the press no longer clicks.
        press_.dragging = true;
        press_.clickable = false;
        Deliver(press_.drag, Kind::BeginDrag, data);
    }
    if (press_.dragging) Deliver(press_.drag, Kind::Drag, data);
    if (press_.button.Get())
        SetLook(press_.clickable && press_.click.Get() && ClickTargetAt(screen) == press_.click.Get());
}

void InterfaceDispatcher::Release(Vec2 screen) {
    if (!press_.active) return;
    bool over = press_.clickable && press_.click.Get() && ClickTargetAt(screen) == press_.click.Get();
    SetLook(false);
    PressState ended = press_;
    PointerEventData data = Data(screen);
    press_ = {};
    Deliver(ended.up, Kind::Up, data);
    if (over) Deliver(ended.click, Kind::Click, data);
    if (ended.dragging) Deliver(ended.drag, Kind::EndDrag, data);
}

void InterfaceDispatcher::Cancel() {
    if (!press_.active) return;
    SetLook(false);
    PressState ended = press_;
    PointerEventData data = Data(press_.lastAt);
    press_ = {};
    Deliver(ended.up, Kind::Up, data);
    if (ended.dragging) Deliver(ended.drag, Kind::EndDrag, data);
}

} // namespace engine
