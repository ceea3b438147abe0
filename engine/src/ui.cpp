/*
 * Places interface rectangles on the screen, passes pointer events to trigger entries and runs
 * scroll views. In a scroll view, BeginDrag notes where pointer and content stand, and Drag places
 * the content from those two points. OnFrame measures the speed while the drag lasts and lets the
 * content glide on after EndDrag. It also reports movement, so several drag events in one frame
 * lead to one notice.
 */
#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/world.hpp"
#include "interface.hpp"

namespace engine {

namespace {
constexpr float kClampSlack = 1e-3f; // pixels; smaller corrections are rounding
} // namespace

// ---------------------------------------------------------------- placement

Placement PlacementOf(const SceneObject& obj) {
    Placement screen = Placement::Screen(obj.GetWorld().ScreenSize());
    const SceneObject::InterfaceParts& parts = obj.Parts();
    // This ends the climb through the parents. A parent without a rectangle counts as the whole
    // screen, whatever lies above it.
    if (!parts.rect || parts.root) return screen;
    const SceneObject* parent = obj.Parent();
    return Place(*parts.rect, obj, parent ? PlacementOf(*parent) : screen);
}

// An object with an InterfaceRoot is placed on the whole screen, so this covers it too.
// Scroll views and the front end ask every frame: what the layout worked out is taken
// while it holds.
UiRect::Rect UiRect::ScreenRect() const {
    if (const Rect* laid = GetWorld().Interface().LaidOut(*this)) return *laid;
    return PlacementOf(Object()).ScreenRect();
}

// A rectangle that comes to life changes what the interface lays out.
void UiRect::OnCreate() { GetWorld().Interface().NoteChange(); }

// ---------------------------------------------------------------- roots and triggers

void InterfaceRoot::OnCreate() { GetWorld().Interface().AddRoot(*this); }

void InterfaceRoot::SetSortingOrder(int order) {
    if (order == sortingOrder_) return;
    sortingOrder_ = order;
    GetWorld().Interface().NoteChange(); // the roots are listed in a new order
}

void EventTrigger::Send(TriggerEvent type, BaseEventData& data) {
    // Entries added by a callback wait for the next event; the second test in the loop covers
    // entries that a callback removed.
    size_t n = triggers.size();
    for (size_t i = 0; i < n && i < triggers.size(); ++i) {
        if (triggers[i].eventID != type) continue;
        auto hook = triggers[i].callback; // a copy: a callback may add entries
        hook.Raise(data);
    }
}

// ---------------------------------------------------------------- scroll view

UiRect::Rect ScrollView::ViewRect() const {
    if (const UiRect* v = viewport.Get()) return v->ScreenRect();
    if (const auto* own = GetComponent<UiRect>()) return own->ScreenRect();
    return {{0, 0}, GetWorld().ScreenSize()};
}

Vec2 ScrollView::Clamped(const UiRect& c, Vec2 position) const {
    UiRect::Rect cr = c.ScreenRect();
    UiRect::Rect v = ViewRect();
    // The content's rectangle is known for its present position only, so the planned move is added
    // to it instead of laying it out again.
    Vec2 shift = position - c.AnchoredPosition();
    auto correction = [](float cmin, float cmax, float vmin, float vmax, float pivot) {
        float csize = cmax - cmin, vsize = vmax - vmin;
        // Content smaller than the view is placed by its pivot: 40 wide in a view of 0..100 with
        // pivot 0.5, its lower edge goes to 30.
        if (csize < vsize) return vmin + (vsize - csize) * pivot - cmin;
        // Larger content may not leave a gap at either edge: at 20..320 in a view of 0..100 it is
        // moved by -20.
        if (cmin > vmin) return vmin - cmin;
        if (cmax < vmax) return vmax - cmax;
        return 0.0f;
    };
    if (horizontal) position.x += correction(cr.min.x + shift.x, cr.max.x + shift.x, v.min.x, v.max.x, c.Pivot().x);
    if (vertical) position.y += correction(cr.min.y + shift.y, cr.max.y + shift.y, v.min.y, v.max.y, c.Pivot().y);
    return position;
}

Vec2 ScrollView::NormalizedPosition() const {
    const UiRect* c = content.Get();
    if (!c) return {0, 0};
    UiRect::Rect cr = c->ScreenRect();
    UiRect::Rect v = ViewRect();
    auto axis = [](float cmin, float cmax, float vmin, float vmax) {
        float range = (cmax - cmin) - (vmax - vmin);
        // With next to nothing to scroll, the division below would blow up, so the answer is one
        // end or the other.
        if (range <= kClampSlack) return vmin > cmin ? 1.0f : 0.0f;
        // The result is 0 when the lower edges meet and 1 when the upper ones do. Content at
        // -50..250 in a view of 0..100 gives 50 / 200 = 0.25.
        return (vmin - cmin) / range;
    };
    return {axis(cr.min.x, cr.max.x, v.min.x, v.max.x), axis(cr.min.y, cr.max.y, v.min.y, v.max.y)};
}

void ScrollView::BeginDrag(const PointerEventData& data) {
    const UiRect* c = content.Get();
    if (!c) return;
    dragging_ = true;
    velocity = {0, 0};
    dragPointer_ = data.position;
    dragContent_ = c->AnchoredPosition();
}

void ScrollView::Drag(const PointerEventData& data) {
    UiRect* c = content.Get();
    if (!dragging_ || !c) return;
    // Measured from the start of the drag, not from the last event. A pointer that went 50 past a
    // clamped end has to come back 50 before the content follows.
    Vec2 off = data.position - dragPointer_;
    Vec2 pos = dragContent_;
    if (horizontal) pos.x += off.x;
    if (vertical) pos.y += off.y;
    c->SetAnchoredPosition(clamp ? Clamped(*c, pos) : pos);
}

void ScrollView::EndDrag(const PointerEventData&) { dragging_ = false; }

// The end of the drag may not arrive while disabled, and a flag left set would keep OnFrame from
// gliding and clamping.
void ScrollView::OnDisabled() { dragging_ = false; }

void ScrollView::OnFirstFrame() {
    // Without this the first OnFrame could report the starting position as a change.
    if (const UiRect* c = content.Get()) lastContent_ = prevContent_ = c->AnchoredPosition();
}

void ScrollView::OnFrame() {
    if (!horizontal) velocity.x = 0;
    if (!vertical) velocity.y = 0;
    UiRect* c = content.Get();
    if (!c) return;
    // Unscaled time keeps scrolling alive when the time scale is 0, and the cap keeps one long
    // frame from throwing the content far.
    float dt = static_cast<float>(std::min(GetWorld().Time().unscaledDelta, Clock::kMaxFrame));
    Vec2 pos = c->AnchoredPosition();
    if (!dragging_) {
        if (!inertia) {
            velocity = {0, 0};
        } else if (dt > 0 && (velocity.x != 0 || velocity.y != 0)) {
            // A rate outside 0..1 (or not a number) would speed up or break the fling.
            float rate = std::isfinite(decelerationRate) ? std::clamp(decelerationRate, 0.0f, 1.0f) : 0.0f;
            // The rate is the share of speed left after one second, whatever the frame rate: 0.25
            // over half a second keeps 0.5.
            float keep = std::pow(rate, dt);
            auto slow = [keep](float& v) {
                v *= keep;
                if (std::fabs(v) < 1) v = 0;
            };
            slow(velocity.x);
            slow(velocity.y);
            pos = pos + velocity * dt;
        }
        if (clamp) {
            Vec2 k = Clamped(*c, pos);
            // A real correction means the content ran into an edge, so the glide ends on that axis
            // while the other goes on.
            if (std::fabs(k.x - pos.x) > kClampSlack) velocity.x = 0;
            if (std::fabs(k.y - pos.y) > kClampSlack) velocity.y = 0;
            pos = k;
        }
        c->SetAnchoredPosition(pos);
    } else if (dt > 0) {
        // While dragged, the velocity follows the content's own movement, smoothed.
        Vec2 moved = (pos - prevContent_) * (1 / dt);
        // A frame of 0.02 s takes over a fifth of the new speed; from 0.1 s on, the new speed
        // replaces the old one.
        velocity = velocity + (moved - velocity) * std::min(1.0f, 10 * dt);
    }
    prevContent_ = pos;
    // The position was read from the content itself, so moves made by other code are reported as
    // well.
    if (pos != lastContent_) {
        lastContent_ = pos;
        onValueChanged.Raise(NormalizedPosition());
        // The loop walks a copy, so a call may change the list.
        auto calls = onValueChangedCalls;
        for (auto& call : calls) call.Run();
    }
}

// ---------------------------------------------------------------- registration

void RegisterInterfaceComponents(ComponentRegistry& r) {
    r.Enum<TriggerEvent>(
        {{"PointerDown", 0}, {"PointerUp", 1}, {"PointerClick", 2}, {"BeginDrag", 3}, {"Drag", 4}, {"EndDrag", 5}});
    r.Add<InterfaceRoot>("InterfaceRoot");
    r.Add<UiRect>("UiRect");
    r.Add<ScrollView>("ScrollView");
    r.Add<EventTrigger>("EventTrigger");
}

} // namespace engine
