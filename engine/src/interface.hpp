#pragma once
// The world's interface: lays out interface objects below their roots, finds the element
// under the pointer and routes pointer presses, drags and releases to interface handlers
// (and drag events to world objects with an EventTrigger whose collider was pressed).
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/handles.hpp"
#include "engine/math.hpp"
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
    UiRect::Rect ScreenRect() const;
    static Placement Screen(Vec2 screenSize) { return {{{0, 0}, screenSize}, {0, 0}, {1, 1}}; }
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The pivot of `rect` in layout pixels.
Vec2 PivotPoint(const UiRect& rect, const Placement& placed);
// The placement of `rect` (on `obj`) inside its parent's placement.
Placement Place(const UiRect& rect, const SceneObject& obj, const Placement& parent);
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
    void NoteRect(const UiRect& rect) { Mark(&rect); }
    void NoteMove(const SceneObject& obj);

    // Writes every interface object's world position (its pivot on the screen) and lists
    // the objects in drawing order. Only what changed since the last layout is redone: an
    // object whose rectangle fields, transform and parent's placement are as they were
    // keeps its placement, and an unchanged interface keeps its lists and costs a few
    // compares: one flag, raised by every change told above.
    void Layout() {
        if (due_) LayoutChanged();
    }
    const std::vector<InterfaceItem>& Items() const { return items_; }
    // The topmost element that takes pointer hits at a screen point (lays out first).
    SceneObject* ElementAt(Vec2 screen);

    // The pointer step, in this order within a frame.
    bool Press(Vec2 screen);                        // true when an interface element took the press
    void PressWorld(SceneObject& obj, Vec2 screen); // a collider's object took it
    // A held pointer that stays where it was has nothing to tell.
    void Move(Vec2 screen) {
        if (press_.active && screen != press_.lastAt) MoveTo(screen);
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
    // One object with a rectangle that the layout visits, in drawing order (a parent before
    // its children, as items_), with what its last placement was worked out from.
    struct Node {
        SceneObject* object = nullptr;
        UiRect* rect = nullptr;
        uint32_t parent = kNoParent; // the node it is placed in; none: on the screen
        uint32_t end = 0;            // one past the last node below it in the hierarchy
        bool root = false;
        bool hits = false;
        bool marked = false;      // its rectangle or transform changed since it was placed
        Placement placed;         // what its children are placed in
        uint64_t movedInPass = 0; // the pass that changed `placed`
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
    void LayoutChanged();
    void List();
    // Lists the objects below `obj`, whose children are placed in node `placedIn`.
    void Collect(SceneObject& obj, uint32_t placedIn, int sortingOrder);
    // Lists one object; returns its node, or kNoParent when it has no rectangle.
    uint32_t AddNode(SceneObject& obj, uint32_t placedIn, bool root, int sortingOrder);
    // Places every listed node.
    void LayAll();
    // Places the marked nodes again, and below each one whose placement changed the nodes
    // placed in it.
    void LayMarked();
    // Places one node in its parent's placement; true when the placement changed.
    bool PlaceNode(Node& node, const Placement& parent);
    // Marks the node of `rect` to be placed again, if it is listed now.
    void Mark(const UiRect* rect);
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
