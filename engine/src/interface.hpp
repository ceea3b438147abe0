#pragma once
// The world's interface: lays out interface objects below their roots, finds the element
// under the pointer and routes pointer presses, drags and releases to interface handlers
// (and drag events to world objects with an EventTrigger whose collider was pressed).
#include <vector>

#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/ui.hpp"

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

    // Writes every interface object's world position (its pivot on the screen) and lists
    // the objects in drawing order.
    void Layout();
    const std::vector<InterfaceItem>& Items() const { return items_; }
    // The topmost element that takes pointer hits at a screen point (lays out first).
    SceneObject* ElementAt(Vec2 screen);

    // The pointer step, in this order within a frame.
    bool Press(Vec2 screen);                        // true when an interface element took the press
    void PressWorld(SceneObject& obj, Vec2 screen); // a collider's object took it
    void Move(Vec2 screen);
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

    void Walk(SceneObject& obj, const Placement& parent, int sortingOrder);
    void Put(SceneObject& obj, UiRect& rect, const Placement& placed, int sortingOrder);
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
    std::vector<size_t> hits_; // items that take pointer hits, in drawing order
    PressState press_;
};

} // namespace engine
