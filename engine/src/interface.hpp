#pragma once
// The world's interface: lays out interface objects below their roots, finds the element
// under the pointer and routes pointer presses, drags and releases to interface handlers
// (and drag events to world objects with an EventTrigger whose collider was pressed).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace engine {

class World;

// Where an interface object's rectangle lies: `rect` in layout pixels (anchors applied, no
// scales) and the mapping of layout pixels to the screen, screen = offset + scale * p, which
// carries the local scales of the object and its interface parents.
struct Placement {
    UiRect::Rect rect;
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};

    Vec2 ToScreen(Vec2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
    UiRect::Rect ScreenRect() const {
        Vec2 a = ToScreen(rect.min), b = ToScreen(rect.max);
        // A negative scale mirrors the rectangle; it still covers the same pixels.
        if (scale.x < 0) std::swap(a.x, b.x);
        if (scale.y < 0) std::swap(a.y, b.y);
        return {a, b};
    }
    static Placement Screen(Vec2 screenSize) { return {{{0, 0}, screenSize}, {0, 0}, {1, 1}}; }
    friend bool operator==(const Placement&, const Placement&) = default;
    // Bit for bit: what is placed in two placements with the same bits is placed the same.
    bool SameBits(const Placement& other) const { return std::memcmp(this, &other, sizeof(Placement)) == 0; }
};
static_assert(sizeof(Placement) == 8 * sizeof(float) && std::is_trivially_copyable_v<Placement>);

// Component by component.
inline Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

// The pivot of `rect` in layout pixels.
inline Vec2 PivotPoint(const UiRect& rect, const Placement& placed) {
    return placed.rect.min + Mul(placed.rect.Size(), rect.Pivot());
}

// The rectangle of `r` in layout pixels inside its parent's rectangle, and where its
// pivot lies (before any scale).
inline UiRect::Rect PlaceRect(const UiRect& r, const UiRect::Rect& parent, Vec2& pivotAt) {
    const Vec2 size = parent.Size();
    const Vec2 pivot = r.Pivot();
    const Vec2 amin = parent.min + Mul(size, r.AnchorMin());
    const Vec2 amax = parent.min + Mul(size, r.AnchorMax());
    const Vec2 span = amax - amin;
    const Vec2 own = span + r.SizeDelta();
    pivotAt = amin + Mul(span, pivot) + r.AnchoredPosition();
    return {pivotAt - Mul(own, pivot), pivotAt + Mul(own, Vec2{1 - pivot.x, 1 - pivot.y})};
}

// The placement of a rectangle `rect` with its pivot at `pivotAt`, scaled by the object's
// local scale `ls` about the pivot, inside its parent's placement:
// screen = parent(pivot + s * (p - pivot)).
inline Placement ScaleAbout(const UiRect::Rect& rect, Vec2 pivotAt, Vec3 ls, const Placement& parent) {
    const Vec2 s{ls.x, ls.y};
    Placement out;
    out.rect = rect;
    out.scale = Mul(parent.scale, s);
    out.offset = parent.offset + Mul(Mul(parent.scale, pivotAt), Vec2{1 - s.x, 1 - s.y});
    return out;
}

// The placement of `rect` (on `obj`) inside its parent's placement. Inline: the layout
// places a moving rectangle every frame.
inline Placement Place(const UiRect& r, const SceneObject& obj, const Placement& parent, Vec2& pivotAt) {
    const UiRect::Rect rect = PlaceRect(r, parent.rect, pivotAt);
    return ScaleAbout(rect, pivotAt, obj.LocalScale(), parent);
}
inline Placement Place(const UiRect& r, const SceneObject& obj, const Placement& parent) {
    Vec2 pivotAt;
    return Place(r, obj, parent, pivotAt);
}
// The placement of an object, worked out up its parents.
Placement PlacementOf(const SceneObject& obj);

class InterfaceDispatcher {
public:
    explicit InterfaceDispatcher(World& world) : world_(world) {}

    void AddRoot(InterfaceRoot& root);
    // Told by scene objects and components of every change that can alter which objects
    // the layout visits or in what order: objects made or freed, re-parented, activated or
    // deactivated, components enabled or disabled or added to a listed object, a root's
    // sorting order. The next layout then lists the interface afresh.
    void NoteChange() {
        ++changes_;
        due_ = true;
    }
    // Told by the world when the screen size is set.
    void NoteScreen() { due_ = true; }
    // Told by a rectangle whose fields changed and by a listed object whose transform changed:
    // the next layout places it again.
    void NoteRect(const UiRect& rect) { Mark(&rect, true); }
    void NoteMove(const SceneObject& obj);

    // Writes every interface object's world position (its pivot on the screen) and lists
    // the objects in drawing order. Only what changed since the last layout is redone: an
    // object whose rectangle fields, transform and parent's placement are as they were
    // keeps its placement, one whose fields, position and parent's rectangle are (a pulsing
    // button) is only rescaled, and an unchanged interface keeps its lists and costs a few
    // compares: one flag, raised by every change told above.
    void Layout() {
        if (due_) LayoutChanged();
    }
    const std::vector<InterfaceItem>& Items() const { return items_; }
    // Where the last layout put `rect` on the screen, while nothing has changed since (no
    // layout is due): the same as working it out up its parents. Null when it is not listed
    // now or something changed.
    const UiRect::Rect* LaidOut(const UiRect& rect) const {
        if (due_ || rect.node_ >= nodes_.size() || nodes_[rect.node_].rect != &rect) return nullptr;
        return &items_[rect.node_].screen;
    }
    // The topmost element that takes pointer hits at a screen point (lays out first).
    SceneObject* ElementAt(Vec2 screen);

    // The pointer step, in this order within a frame.
    bool Press(Vec2 screen);                        // true when an interface element took the press
    void PressWorld(SceneObject& obj, Vec2 screen); // a collider's object took it
    // A held pointer has something to tell only while a press follows it and it is not where
    // it was last told; otherwise the pointer step can be left out for it.
    bool MovesHeld(Vec2 screen) const { return press_.active && screen != press_.lastAt; }
    void Move(Vec2 screen) {
        if (MovesHeld(screen)) MoveTo(screen);
    }
    void Release(Vec2 screen);
    // Ends a press whose release never came: pointer up and end of drag, no click.
    void Cancel();
    bool Following() const { return press_.active; }

private:
    enum class Kind { Down, Up, BeginDrag, Drag, EndDrag, Click };
    struct PressState {
        bool active = false;
        bool onInterface = false;
        ObjRef element;               // what the pointer hit
        ObjRef down, up, drag, click; // the nearest objects with handlers for each
        CompRef<Button> button;
        Vec2 pressAt{}, lastAt{};
        bool dragging = false;
        bool clickable = true;
    };

    static constexpr uint32_t kNoParent = UINT32_MAX;
    // Pixels within which a laid-out position counts as already right.
    static constexpr float kPlaceSlack = 1e-3f;
    // One object with a rectangle that the layout visits, in drawing order (a parent before
    // its children, as items_), with what its last placement was worked out from.
    struct Node {
        SceneObject* object = nullptr;
        UiRect* rect = nullptr;
        uint32_t parent = kNoParent; // the node it is placed in; none: on the screen
        uint32_t end = 0;            // one past the last node below it in the hierarchy
        bool root = false;
        bool hits = false;
        bool marked = false; // its rectangle or transform changed since it was placed
        // Not a root, placed in full since it was listed, and its rectangle's fields unwritten
        // since: `pivotAt`, `pivotPoint` and `placed.rect` hold while its parent's rectangle
        // and its own position stay.
        bool keepsRect = false;
        Placement placed;             // what its children are placed in
        Vec2 pivotAt{}, pivotPoint{}; // its pivot before scaling, and in `placed.rect`
        uint64_t movedInPass = 0;     // the pass that changed `placed`
        uint64_t rectMovedInPass = 0; // the pass that changed `placed.rect`
    };
    // The hit flag of an image or text on a node that takes hits by its flags alone (it has
    // no live button), as last seen.
    struct HitFlag {
        const bool* flag;
        bool seen;
        uint32_t node;
    };

    void MoveTo(Vec2 screen);
    bool SameScreen() const;
    bool ListUnchanged() const { return listedAt_ == changes_ && SameScreen(); }
    // A layout with something to do: one marked leaf whose rectangle holds (a pulsing button)
    // is rescaled on its own, anything else goes through LayoutRest.
    void LayoutChanged();
    [[gnu::noinline]] void LayoutRest();
    void List();
    // Lists the objects below `obj`, whose children are placed in node `placedIn`.
    void Collect(SceneObject& obj, uint32_t placedIn, int sortingOrder);
    // Lists one object; returns its node, or kNoParent when it has no rectangle.
    uint32_t AddNode(SceneObject& obj, uint32_t placedIn, bool root, int sortingOrder);
    // Places every listed node.
    void LayAll();
    // Places the marked nodes again, and below each one whose placement changed the nodes
    // placed in it, in rounds from `round` on.
    void LayMarked(int round);
    // Places marked node i again and, if its placement changed, what is placed in it.
    void PlaceFrom(uint32_t i);
    // Places again the nodes below node i that are marked or placed in one that changed.
    void PlaceBelow(uint32_t i);
    // Places node i in its parent's placement; true when the placement changed.
    bool PlaceNode(uint32_t i);
    bool PlaceInFull(uint32_t i, const Placement& parent);
    // The same for a node whose rectangle in layout pixels is as it was (only its scale can
    // have changed): the rectangle and pivot kept from its last full placement are used.
    bool Rescale(uint32_t i, const Placement& parent);
    // The same for node `n` with nothing placed in it, which keeps its new placement and
    // writes its screen rectangle to `screen`.
    void RescaleLeaf(Node& n, UiRect::Rect& screen);
    // Writes a node's pivot `at` as its object's world position, unless it is there already;
    // what the layout wrote is remembered, so a later move from outside is seen.
    static void PutAt(SceneObject& o, UiRect& rect, Vec2 at) {
        // The world position, read from the object's cache while it holds (scaling keeps it
        // fresh).
        const Vec3* cur = !o.parent_                                   ? &o.localPos_
                          : o.worldPos_.version == o.transformVersion_ ? &o.worldPos_.value
                                                                       : nullptr;
        Vec3 worked;
        if (!cur) {
            worked = o.Position();
            cur = &worked;
        }
        if (std::fabs(cur->x - at.x) > kPlaceSlack || std::fabs(cur->y - at.y) > kPlaceSlack)
            o.SetPosition({at.x, at.y, cur->z});
        rect.laidLocal_ = o.localPos_;
    }
    const Placement& ParentPlacement(const Node& n) const {
        return n.parent == kNoParent ? screen_ : nodes_[n.parent].placed;
    }
    // Marks the node of `rect` to be placed again, if it is listed now; `written`: for a
    // change of its fields.
    void Mark(const UiRect* rect, bool written);
    // Brings the hit list up to date with the hit flags, which game code may flip at any time.
    void RefreshHits();
    void ListHits();
    void Begin(SceneObject& element, Vec2 screen, bool onInterface);
    SceneObject* Nearest(SceneObject* from, Kind kind, bool onInterface) const;
    SceneObject* ClickTargetAt(Vec2 screen);
    void Deliver(const ObjRef& target, Kind kind, PointerEventData& data);
    PointerEventData Data(Vec2 screen) const;
    void SetLook(bool pressed);

    World& world_;
    std::vector<CompRef<InterfaceRoot>> roots_;
    std::vector<InterfaceRoot*> liveRoots_; // kept between layouts so a layout allocates nothing
    std::vector<InterfaceItem> items_;
    std::vector<size_t> hits_;               // items that take pointer hits, in drawing order
    std::vector<Node> nodes_;                // one for each entry of items_
    std::vector<uint32_t> marked_, marking_; // nodes to place again, and the ones being placed
    std::vector<HitFlag> hitFlags_;
    uint64_t changes_ = 1;
    uint64_t listedAt_ = 0; // changes_ when the nodes were listed
    Vec2 listedScreen_{};
    Placement screen_ = Placement::Screen({0, 0}); // of listedScreen_: what roots are placed in
    uint64_t pass_ = 0;
    // Something may need laying out: a change, a mark or a screen size since the last layout.
    bool due_ = true;
    PressState press_;
};

// Bit for bit: the same bits are the same screen.
inline bool InterfaceDispatcher::SameScreen() const {
    return std::bit_cast<uint64_t>(world_.ScreenSize()) == std::bit_cast<uint64_t>(listedScreen_);
}

} // namespace engine
