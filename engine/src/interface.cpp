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
    NoteChange();
}

void InterfaceDispatcher::List() {
    items_.clear();
    nodes_.clear();
    marked_.clear();
    hitFlags_.clear();
    std::erase_if(roots_, [](const CompRef<InterfaceRoot>& r) { return !r.Get(); });
    std::vector<InterfaceRoot*>& live = liveRoots_;
    live.clear();
    for (auto& r : roots_)
        if (InterfaceRoot* root = r.Get(); root->ActiveAndEnabled()) live.push_back(root);
    // Serials are unique, so the order is total and a plain sort gives the one order there
    // is; the roots seldom change it, so mostly there is nothing to sort.
    auto drawnBefore = [](const InterfaceRoot* a, const InterfaceRoot* b) {
        if (a->SortingOrder() != b->SortingOrder()) return a->SortingOrder() < b->SortingOrder();
        return a->Object().Serial() < b->Object().Serial();
    };
    if (!std::is_sorted(live.begin(), live.end(), drawnBefore)) std::sort(live.begin(), live.end(), drawnBefore);
    listedAt_ = changes_;
    listedScreen_ = world_.ScreenSize();
    screen_ = Placement::Screen(listedScreen_);
    for (InterfaceRoot* root : live) {
        uint32_t node = AddNode(root->Object(), kNoParent, true, root->SortingOrder());
        Collect(root->Object(), kNoParent, root->SortingOrder()); // a root's children are placed on the screen
        if (node != kNoParent) nodes_[node].end = static_cast<uint32_t>(nodes_.size());
    }
}

void InterfaceDispatcher::Collect(SceneObject& obj, uint32_t placedIn, int sortingOrder) {
    for (SceneObject* child : obj.Children()) {
        if (!child->ActiveInHierarchy()) continue;
        if (child->Parts().root) continue; // laid out as a root of its own
        // Below an object without a rectangle is the screen.
        uint32_t node = AddNode(*child, placedIn, false, sortingOrder);
        Collect(*child, node, sortingOrder);
        if (node != kNoParent) nodes_[node].end = static_cast<uint32_t>(nodes_.size());
    }
}

uint32_t InterfaceDispatcher::AddNode(SceneObject& obj, uint32_t placedIn, bool root, int sortingOrder) {
    const SceneObject::InterfaceParts& parts = obj.Parts();
    // From now on a component added to it, or a move, is told.
    obj.interfaceListed_ = true;
    if (!parts.rect) return kNoParent;
    auto index = static_cast<uint32_t>(nodes_.size());
    Node& n = nodes_.emplace_back();
    n.object = &obj;
    n.rect = parts.rect;
    n.rect->node_ = index;
    n.parent = placedIn;
    n.root = root;
    items_.push_back({&obj, n.rect, {}, sortingOrder});
    // A live button takes hits whatever the flags say; images and texts go by their flags,
    // which game code may flip at any time. Being enabled or active is told as a change.
    using HitKind = SceneObject::InterfaceParts::HitKind;
    bool button = false;
    for (auto [c, kind] : parts.hitters) button = button || (kind == HitKind::Button && c->ActiveAndEnabled());
    if (!button)
        for (auto [c, kind] : parts.hitters) {
            const bool* flag = kind == HitKind::Image  ? &static_cast<const Image*>(c)->hit
                               : kind == HitKind::Text ? &static_cast<const Text*>(c)->hit
                                                       : nullptr;
            if (flag) hitFlags_.push_back({flag, *flag, index});
        }
    return index;
}

void InterfaceDispatcher::Mark(const UiRect* rect, bool written) {
    // Before a fresh listing nothing needs marking: it places every node.
    if (listedAt_ != changes_ || !rect || rect->node_ >= nodes_.size()) return;
    Node& n = nodes_[rect->node_];
    if (n.rect != rect) return; // listed before, not now
    if (written) n.keepsRect = false;
    if (n.marked) return;
    n.marked = true;
    marked_.push_back(rect->node_);
    due_ = true;
}

void InterfaceDispatcher::NoteMove(const SceneObject& obj) {
    // Components added since the listing were told, so the parts found then still hold.
    if (listedAt_ == changes_) Mark(obj.parts_.rect, false);
}

void SceneObject::NoteInterfaceMove() { world_->Interface().NoteMove(*this); }

void UiRect::Changed() {
    if (node_ != UINT32_MAX) GetWorld().Interface().NoteRect(*this);
}

void InterfaceDispatcher::LayAll() {
    ++pass_;
    for (uint32_t i = 0; i < nodes_.size(); ++i) PlaceInFull(i, ParentPlacement(nodes_[i]));
    for (Node& n : nodes_) n.hits = TakesHits(n.object->Parts());
    for (HitFlag& f : hitFlags_) f.seen = *f.flag;
    ListHits();
    // What the writes above marked was placed after them, but for a root of its own that hangs
    // below a moved object and was placed before it.
    std::erase_if(marked_, [&](uint32_t i) { return !nodes_[i].marked; });
}

// Rescale for a leaf: the same sums, written straight into its placement, with no compare
// (nothing is placed in it, so no pass needs to know whether it moved).
inline void InterfaceDispatcher::RescaleLeaf(Node& n, UiRect::Rect& screen) {
    n.placed = ScaleAbout(n.placed.rect, n.pivotAt, n.object->localScale_, ParentPlacement(n));
    PutAt(*n.object, *n.rect, n.placed.ToScreen(n.pivotPoint));
    n.marked = false; // after the write, which marks it
    screen = n.placed.ScreenRect();
}

inline bool InterfaceDispatcher::Rescale(uint32_t i, const Placement& parent) {
    Node& n = nodes_[i];
    // The same sums as in full, from the rectangle and pivot kept from then.
    const Placement placed = ScaleAbout(n.placed.rect, n.pivotAt, n.object->localScale_, parent);
    PutAt(*n.object, *n.rect, placed.ToScreen(n.pivotPoint));
    n.marked = false; // after the write, which marks it
    items_[i].screen = placed.ScreenRect();
    if (placed.SameBits(n.placed)) return false;
    n.placed = placed;
    n.movedInPass = pass_;
    return true;
}

inline bool InterfaceDispatcher::PlaceNode(uint32_t i) {
    const Node& n = nodes_[i];
    const Placement& parent = ParentPlacement(n);
    // Its fields, its parent's rectangle and its own position are as they were when it was
    // last placed in full: only its scale (or a turn, which the layout leaves alone) can have
    // changed.
    if (n.keepsRect && n.object->localPos_ == n.rect->laidLocal_ &&
        (n.parent == kNoParent || nodes_[n.parent].rectMovedInPass != pass_))
        return Rescale(i, parent);
    return PlaceInFull(i, parent);
}

inline void InterfaceDispatcher::PlaceFrom(uint32_t i) {
    if (!nodes_[i].marked) return; // placed already, below another one this round
    if (PlaceNode(i) && nodes_[i].end > i + 1) PlaceBelow(i);
}

void InterfaceDispatcher::PlaceBelow(uint32_t i) {
    for (uint32_t j = i + 1, end = nodes_[i].end; j < end; ++j) {
        const Node& c = nodes_[j];
        if (c.marked || (c.parent != kNoParent && nodes_[c.parent].movedInPass == pass_)) PlaceNode(j);
    }
}

void InterfaceDispatcher::LayoutChanged() {
    if (marked_.size() == 1 && ListUnchanged()) {
        const uint32_t i = marked_.front();
        Node& n = nodes_[i];
        // PlaceNode's test for a rescale, but for the parent's rectangle: nothing else is
        // placed in this pass. With nothing placed in a leaf, no pass needs to know it moved.
        if (n.marked && n.keepsRect && n.end == i + 1 && n.object->localPos_ == n.rect->laidLocal_) {
            marked_.clear();
            ++pass_;
            RescaleLeaf(n, items_[i].screen);
            // Its write can move roots of their own below it; placing moves objects, which
            // marks them, but never changes the listing.
            if (!marked_.empty()) LayMarked(1);
            due_ = !marked_.empty();
            return;
        }
    }
    LayoutRest();
}

void InterfaceDispatcher::LayoutRest() {
    if (!ListUnchanged()) {
        List();
        LayAll();
    }
    if (!marked_.empty()) {
        ++pass_;
        if (marked_.size() == 1) {
            // Mostly one object moved: its round needs no sorting and no second list.
            const uint32_t only = marked_.front();
            marked_.clear();
            PlaceFrom(only);
            if (!marked_.empty()) LayMarked(1);
        } else {
            LayMarked(0);
        }
    }
    due_ = !ListUnchanged() || !marked_.empty();
}

void InterfaceDispatcher::LayMarked(int round) {
    // The layout's own writes mark the nodes below the written ones, which come later in
    // the drawing order, and so are placed later in the same round; a root of its own
    // below a written object may come earlier, and is placed in the next round. Marks only
    // go down the hierarchy, so the rounds end; the cap is a guard.
    for (; round < 64 && !marked_.empty(); ++round) {
        marking_.swap(marked_);
        marked_.clear();
        if (marking_.size() > 1) std::sort(marking_.begin(), marking_.end());
        for (uint32_t i : marking_) PlaceFrom(i);
        marking_.clear();
    }
}

bool InterfaceDispatcher::PlaceInFull(uint32_t i, const Placement& parent) {
    Node& n = nodes_[i];
    SceneObject& o = *n.object;
    UiRect& rect = *n.rect;
    Placement placed = parent; // a root covers the screen whatever its anchors say
    Vec2 at;
    if (n.root) {
        at = PivotPoint(rect, parent);
    } else {
        placed = Place(rect, o, parent, n.pivotAt);
        // A position set from outside since the last layout moves the anchored position.
        if (rect.laidOut_ && o.localPos_ != rect.laidLocal_) {
            Vec3 now = o.Position();
            Vec2 want = placed.ToScreen(PivotPoint(rect, placed));
            auto back = [](float d, float s) { return s != 0 ? d / s : 0.0f; };
            rect.anchoredPosition_.x += back(now.x - want.x, parent.scale.x);
            rect.anchoredPosition_.y += back(now.y - want.y, parent.scale.y);
            placed = Place(rect, o, parent, n.pivotAt);
        }
        n.pivotPoint = PivotPoint(rect, placed);
        n.keepsRect = true;
        at = placed.ToScreen(n.pivotPoint);
    }
    PutAt(o, rect, at);
    rect.laidOut_ = true;
    n.marked = false; // after the write above, which marks it
    items_[i].screen = n.root ? parent.rect : placed.ScreenRect();
    if (placed.SameBits(n.placed)) return false;
    if (std::memcmp(&placed.rect, &n.placed.rect, sizeof(placed.rect)) != 0) n.rectMovedInPass = pass_;
    n.placed = placed;
    n.movedInPass = pass_;
    return true;
}

void InterfaceDispatcher::RefreshHits() {
    bool changed = false;
    for (HitFlag& f : hitFlags_) {
        if (*f.flag == f.seen) continue;
        f.seen = *f.flag;
        Node& n = nodes_[f.node];
        bool hits = TakesHits(n.object->Parts());
        changed = changed || hits != n.hits;
        n.hits = hits;
    }
    if (changed) ListHits();
}

void InterfaceDispatcher::ListHits() {
    hits_.clear();
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].hits) hits_.push_back(i);
}

SceneObject* InterfaceDispatcher::ElementAt(Vec2 screen) {
    Layout();
    RefreshHits();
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

void InterfaceDispatcher::MoveTo(Vec2 screen) {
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
