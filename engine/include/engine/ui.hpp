#pragma once
// The user interface in screen space. Every interface object carries a UiRect and sits
// below an object with an InterfaceRoot. Screen coordinates are design pixels (the world's
// screen size, 1280x720 unless set), origin bottom left; the front end maps the window to
// them with letterboxing. Layout writes each interface object's world position as the
// screen position of its pivot, so code may read either.
//
// Pointer routing (in the pointer step of the frame): a press over an interface element
// that takes pointer hits (an Image, a Text marked `hit`, a Button) goes to the interface
// and not to world colliders below it. Pointer down/up handlers and event-trigger entries
// on the hit element or its nearest parent that has them are called; a move while held
// sends drag events to what took the press (an interface element, a scroll view, or a
// world object with an EventTrigger whose collider was pressed); a release over the
// pressed button clicks it.
#include <vector>

#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

namespace engine {

class InterfaceRoot : public Component {
public:
    int sortingOrder = 0; // roots drawn in this order, above the world
    static void Describe(ClassBuilder<InterfaceRoot>& c) { c.Field("sortingOrder", &InterfaceRoot::sortingOrder); }
};

class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f}; // fractions of the parent rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0}; // pixels from the anchors' reference point to the pivot
    Vec2 sizeDelta{100, 100};    // pixels added to the anchors' span

    struct Rect {
        Vec2 min, max;
        bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
        Vec2 Size() const { return max - min; }
    };
    // The rectangle in screen pixels, from the parent's rectangle (the screen for a root).
    Rect ScreenRect() const;

    static void Describe(ClassBuilder<UiRect>& c) {
        c.Field("anchorMin", &UiRect::anchorMin)
            .Field("anchorMax", &UiRect::anchorMax)
            .Field("pivot", &UiRect::pivot)
            .Field("anchoredPosition", &UiRect::anchoredPosition)
            .Field("sizeDelta", &UiRect::sizeDelta);
    }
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
    void Send(TriggerEvent type, BaseEventData& data);
    static void Describe(ClassBuilder<EventTrigger>&) {}
};

// A horizontal (or vertical) scroll view: dragging moves `content`; on release it goes on
// with its velocity, slowing by `decelerationRate` per second (inertia), kept within
// `viewport` when `clamp` is set. `onValueChanged` is raised with the normalised position
// whenever the content moves.
class ScrollView : public Component {
public:
    CompRef<UiRect> content;
    CompRef<UiRect> viewport; // empty: this object's own rectangle
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    bool clamp = true;
    float decelerationRate = 0.135f;
    Vec2 velocity{0, 0}; // pixels per second
    EventHook<Vec2> onValueChanged;

    Vec2 NormalizedPosition() const;
    // Called by the interface while the pointer drags this view.
    void BeginDrag(const PointerEventData& data);
    void Drag(const PointerEventData& data);
    void EndDrag(const PointerEventData& data);
    void OnFrame() override;

    static void Describe(ClassBuilder<ScrollView>& c) {
        c.Field("content", &ScrollView::content)
            .Field("viewport", &ScrollView::viewport)
            .Field("horizontal", &ScrollView::horizontal)
            .Field("vertical", &ScrollView::vertical)
            .Field("inertia", &ScrollView::inertia)
            .Field("clamp", &ScrollView::clamp)
            .Field("decelerationRate", &ScrollView::decelerationRate);
    }

private:
    bool dragging_ = false;
    Vec2 lastContent_{};
};

} // namespace engine
