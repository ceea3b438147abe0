#pragma once
// The user interface in screen space. Every interface object carries a UiRect and sits
// below an object with an InterfaceRoot. Screen coordinates are design pixels (the world's
// screen size, 1280x720 unless set), origin bottom left; the front end maps the window to
// them with letterboxing. Layout writes each interface object's world position as the
// screen position of its pivot, so code may read either; a position set from outside (game
// code, a tween) is taken over into anchoredPosition at the next layout.
//
// Pointer routing (in the pointer step of the frame): a press over an active interface
// element that takes pointer hits (an Image or a Text marked `hit`, a Button) goes to the
// interface and not to world colliders below it. The nearest object, from the hit element
// up its parents, with a PointerDownHandler or an EventTrigger gets the pointer down; the
// nearest with a PointerUpHandler or an EventTrigger gets the pointer up on release,
// wherever the pointer is then. Once the held pointer is 10 pixels from the press, the
// nearest ScrollView or EventTrigger gets BeginDrag, then Drag on every move and EndDrag on
// release; that drag cancels the click. A release over the pressed element's Button (or
// EventTrigger: PointerClick) clicks it. A press that reaches a world collider goes the
// same way from the collider's object, to EventTrigger entries and pointer handlers only.
//
// Drawing order (and so which element is on top for the pointer): roots by sortingOrder,
// then by creation; inside a root, hierarchy order, a parent before its children.
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

namespace engine {

class InterfaceRoot : public Component {
public:
    // Roots are drawn in this order, above the world. A new order is told to the interface.
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order);
    void OnCreate() override; // makes the root known to the world's interface
    static void Describe(ClassBuilder<InterfaceRoot>& c) { c.Field("sortingOrder", &InterfaceRoot::sortingOrder_); }

private:
    int sortingOrder_ = 0;
};

class UiRect : public Component {
public:
    // The fields are written through setters, which tell the interface when a value really
    // changes, so a layout visits only the rectangles that changed.
    Vec2 AnchorMin() const { return anchorMin_; } // fractions of the parent rectangle
    Vec2 AnchorMax() const { return anchorMax_; }
    Vec2 Pivot() const { return pivot_; }
    Vec2 AnchoredPosition() const { return anchoredPosition_; } // pixels from the anchors' reference point to the pivot
    Vec2 SizeDelta() const { return sizeDelta_; }               // pixels added to the anchors' span
    void SetAnchorMin(Vec2 v) { Write(anchorMin_, v); }
    void SetAnchorMax(Vec2 v) { Write(anchorMax_, v); }
    void SetAnchors(Vec2 min, Vec2 max) {
        Write(anchorMin_, min);
        Write(anchorMax_, max);
    }
    void SetPivot(Vec2 v) { Write(pivot_, v); }
    void SetAnchoredPosition(Vec2 v) { Write(anchoredPosition_, v); }
    void SetSizeDelta(Vec2 v) { Write(sizeDelta_, v); }

    struct Rect {
        Vec2 min, max;
        bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
        Vec2 Size() const { return max - min; }
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    // The rectangle in screen pixels, from the parent's rectangle (the screen when the parent
    // has an InterfaceRoot, has no UiRect, or there is no parent; an object with an
    // InterfaceRoot itself covers the screen). The local scales of this object and of its
    // interface parents scale it about their pivots, so this is where it is drawn and hit.
    // Rotation is not applied.
    Rect ScreenRect() const;
    void OnCreate() override;

    static void Describe(ClassBuilder<UiRect>& c) {
        c.Field("anchorMin", &UiRect::anchorMin_)
            .Field("anchorMax", &UiRect::anchorMax_)
            .Field("pivot", &UiRect::pivot_)
            .Field("anchoredPosition", &UiRect::anchoredPosition_)
            .Field("sizeDelta", &UiRect::sizeDelta_);
    }

private:
    friend class InterfaceDispatcher;
    // Bit for bit, so a value that reads the same bits (even one that is not a number) is
    // no change and anything else is one.
    void Write(Vec2& field, Vec2 v) {
        static_assert(sizeof(Vec2) == sizeof(uint64_t));
        if (std::bit_cast<uint64_t>(field) == std::bit_cast<uint64_t>(v)) return;
        field = v;
        Changed();
    }
    void Changed(); // tells the interface this rectangle is to be placed again

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{0, 0};
    Vec2 sizeDelta_{100, 100};
    // What the layout last wrote, so a position set from outside (a tween, game code) is
    // taken over into anchoredPosition instead of being overwritten.
    Vec3 laidLocal_{};
    bool laidOut_ = false;
    uint32_t node_ = UINT32_MAX; // its place in the interface's last listing
};

// One interface object as the last layout found it, in drawing order. The pointers hold
// until objects are next created or destroyed (the next frame).
struct InterfaceItem {
    SceneObject* object = nullptr;
    UiRect* rect = nullptr;
    UiRect::Rect screen;  // as UiRect::ScreenRect
    int sortingOrder = 0; // of its InterfaceRoot
};

// What interface handlers are told.
struct BaseEventData {
    virtual ~BaseEventData() = default;
};
struct PointerEventData : BaseEventData {
    Vec2 position;      // screen pixels now
    Vec2 delta;         // since the last event
    Vec2 pressPosition; // where the press began
    ObjRef pressed;     // the object that took the press
};

// Mix-ins for components that want the pointer going down or up on their element.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};

enum class TriggerEvent { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

class EventTrigger : public Component {
public:
    struct Entry {
        TriggerEvent eventID = TriggerEvent::Drag;
        EventHook<BaseEventData&> callback;
    };
    std::vector<Entry> triggers;
    // Raises every entry of this type, in list order. Entries added meanwhile wait for
    // the next event.
    void Send(TriggerEvent type, BaseEventData& data);
    static void Describe(ClassBuilder<EventTrigger>&) {}
};

// A horizontal (or vertical) scroll view: dragging moves `content`; on release it goes on
// with its velocity, slowing by `decelerationRate` per second (inertia), kept within
// `viewport` when `clamp` is set. `onValueChanged` is raised with the normalised position
// whenever the content moves (once a frame, in the per-frame step, whoever moved it), then
// the authored calls in `onValueChangedCalls` run. Times are unscaled, so a paused game
// still scrolls.
//
// Clamping: content wider than the viewport cannot leave a gap at either edge; narrower
// content stays where its pivot puts it. Hitting an edge stops the velocity on that axis.
// Normalised position: 0 with the content's left (bottom) edge at the viewport's, 1 with
// its right (top) edge at the viewport's.
class ScrollView : public Component {
public:
    CompRef<UiRect> content;
    CompRef<UiRect> viewport; // empty: this object's own rectangle
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    bool clamp = true;
    float decelerationRate = 0.135f;
    Vec2 velocity{0, 0}; // pixels per second; game code may read and set it
    EventHook<Vec2> onValueChanged;
    std::vector<BoundCall> onValueChangedCalls; // authored as "onValueChanged"

    Vec2 NormalizedPosition() const;
    bool Dragging() const { return dragging_; }
    // Called by the interface while the pointer drags this view.
    void BeginDrag(const PointerEventData& data);
    void Drag(const PointerEventData& data);
    void EndDrag(const PointerEventData& data);
    void OnDisabled() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    static void Describe(ClassBuilder<ScrollView>& c) {
        c.Field("content", &ScrollView::content)
            .Field("viewport", &ScrollView::viewport)
            .Field("horizontal", &ScrollView::horizontal)
            .Field("vertical", &ScrollView::vertical)
            .Field("inertia", &ScrollView::inertia)
            .Field("clamp", &ScrollView::clamp)
            .Field("decelerationRate", &ScrollView::decelerationRate)
            .Field("onValueChanged", &ScrollView::onValueChangedCalls);
    }

private:
    UiRect::Rect ViewRect() const;
    // `position` for the content's anchoredPosition, moved back inside the viewport.
    Vec2 Clamped(const UiRect& c, Vec2 position) const;

    bool dragging_ = false;
    Vec2 lastContent_{}; // content position at the last value-changed check
    Vec2 prevContent_{}; // content position at the last frame, for the drag velocity
    Vec2 dragPointer_{}; // pointer where the drag began
    Vec2 dragContent_{}; // content position where the drag began
};

// Registers InterfaceRoot, UiRect, ScrollView and EventTrigger (RegisterEngineComponents
// calls it).
void RegisterInterfaceComponents(ComponentRegistry& registry);

} // namespace engine
