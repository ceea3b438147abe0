// The user interface: layout of rectangles, which element takes the pointer, pointer
// handlers, button clicks, scroll views, event-trigger drags and colour markup.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/text_markup.hpp"
#include "engine/ui.hpp"
#include "test_support.hpp"

using namespace engine;
using testing_support::kFrame;

namespace {

// Writes "<label>:down" and "<label>:up" for the interface's pointer handlers.
struct PointerProbe : Component, PointerDownHandler, PointerUpHandler {
    // Tells one probe's entries from another's in a shared trace;
    // PressWithoutReleaseIsEndedBeforeTheNextPress keeps the default and so expects "p:down" and
    // "p:up".
    std::string label = "p";
    // May stay null, in which case the probe still records lastPress but writes nothing.
    std::vector<std::string>* trace = nullptr;
    bool failOnDown = false;
    void OnPointerDown(const PointerEventData& d) override {
        if (trace) trace->push_back(label + ":down");
        lastPress = d.pressPosition;
        // Thrown last, after the trace entry and lastPress are written, so a test can still see
        // that the failing handler was reached.
        if (failOnDown) throw std::runtime_error("down failed");
    }
    void OnPointerUp(const PointerEventData&) override {
        if (trace) trace->push_back(label + ":up");
    }
    Vec2 lastPress{};
};

// Writes "<label>:press" and "<label>:release" for presses on its collider.
struct Tappable : Component {
    std::string label = "t";
    std::vector<std::string>* trace = nullptr;
    // Unlike PointerProbe there is no null check, so a test must set trace before the first press
    // can reach this object.
    void OnPointerPress() override { trace->push_back(label + ":press"); }
    void OnPointerRelease() override { trace->push_back(label + ":release"); }
};

// Target for calls bound by method name. Describe gives the class description the names "Count"
// and "Changed", which FindMethod looks up in the tests and which the scene file uses in its
// "call" entry.
struct ClickCounter : Component {
    int clicks = 0;
    int changes = 0;
    void Count() { ++clicks; }
    void Changed() { ++changes; }
    static void Describe(ClassBuilder<ClickCounter>& c) {
        c.Method("Count", &ClickCounter::Count).Method("Changed", &ClickCounter::Changed);
    }
};

// Built by the lambda on the first call and then shared by every test in the program. The engine's
// own components are registered next to the test ones, and the names given here are the ones a
// scene file must use as "type", such as "Test::ClickCounter".
ComponentRegistry& UiRegistry() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Tappable>("Test::Tappable");
        reg.Add<PointerProbe>("Test::PointerProbe");
        reg.Add<ClickCounter>("Test::ClickCounter");
        return reg;
    }();
    return r;
}

// The defaults describe a 100 x 100 square held by its middle at the middle of its parent.
// Directly under a root on the 1280 x 720 screen that is x 590 to 690 and y 310 to 410, which many
// pointer positions below rely on.
struct RectFields {
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, pos{0, 0}, size{100, 100};
};

// Fixture with a world, one interface root and helpers that play the pointer frame by frame. The
// order of the members matters: root is initialised by MakeRoot, which uses world, so world has to
// be declared first.
struct Ui : ::testing::Test {
    World world{UiRegistry(), WorldConfig{}}; // a 1280 x 720 screen
    SceneObject& root = MakeRoot("Interface", 0);
    std::vector<std::string> trace;

    // The root gets an InterfaceRoot but no UiRect. It therefore covers the screen for its
    // children without having an entry of its own in the drawing list.
    SceneObject& MakeRoot(const std::string& name, int order) {
        SceneObject& o = world.CreateObject(name);
        o.AddComponent<InterfaceRoot>()->SetSortingOrder(order);
        return o;
    }
    // A null parent means the fixture's root, so a test names a parent only for nested rectangles
    // or for another root. Nothing here runs a frame; tests that read positions or ScreenRect call
    // world.Frame first.
    UiRect& Rect(const std::string& name, SceneObject* parent, RectFields s = {}) {
        SceneObject& o = world.CreateObject(name, parent ? parent : &root);
        auto* r = o.AddComponent<UiRect>();
        r->SetAnchorMin(s.anchorMin);
        r->SetAnchorMax(s.anchorMax);
        r->SetPivot(s.pivot);
        r->SetAnchoredPosition(s.pos);
        r->SetSizeDelta(s.size);
        return *r;
    }
    // Makes a button whose onClick calls Count on a ClickCounter placed on the same object. The
    // counter is handed back through the last parameter, so the pointer passed in is overwritten.
    Button& MakeButton(const std::string& name, SceneObject* parent, RectFields s, ClickCounter*& counter) {
        SceneObject& o = Rect(name, parent, s).Object();
        o.AddComponent<Image>();
        auto* b = o.AddComponent<Button>();
        counter = o.AddComponent<ClickCounter>();
        BoundCall call;
        call.target = counter->Ref();
        // The method is found by name in the registry's description of the class, so this works
        // only while UiRegistry registers ClickCounter and Describe lists "Count".
        call.method = UiRegistry().Of<ClickCounter>().FindMethod("Count");
        b->onClick.push_back(call);
        return *b;
    }
    // The orthographic size is half the visible height: 5 gives 10 units over 720 pixels, hence 72
    // pixels a unit. With the camera at x 0 and y 0, the world origin appears at pixel (640, 360).
    void MakeCamera() {
        SceneObject& cam = world.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.SetPosition({0, 0, -10});
        cam.AddComponent<Camera>()->orthographicSize = 5; // 72 pixels per unit
    }
    // Hands over one pointer state and runs exactly one frame, so each Press, MoveTo or Release in
    // a test is one frame of its own. The state stays in the world afterwards, which a bare
    // world.Frame call makes use of.
    void Pointer(Vec2 at, bool pressed, bool held, bool released) {
        InputState in;
        in.pointer = at;
        in.pressed = pressed;
        in.held = held;
        in.released = released;
        world.SetInput(in);
        world.Frame(kFrame);
    }
    // A press is told as pressed and held together, a move as held alone, and a release as
    // released with held already false.
    void Press(Vec2 at) { Pointer(at, true, true, false); }
    void MoveTo(Vec2 at) { Pointer(at, false, true, false); }
    void Release(Vec2 at) { Pointer(at, false, false, true); }
    // Runs frames with no button down and the pointer at the bottom left corner, away from the
    // elements these tests use.
    void Idle(int frames) {
        for (int i = 0; i < frames; ++i) Pointer({0, 0}, false, false, false);
    }
};

// Compares with a tolerance of a thousandth of a pixel, since the corners come out of float
// arithmetic on anchors, pivots and scales.
void ExpectRect(const UiRect::Rect& r, Vec2 min, Vec2 max) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3);
    EXPECT_NEAR(r.min.y, min.y, 1e-3);
    EXPECT_NEAR(r.max.x, max.x, 1e-3);
    EXPECT_NEAR(r.max.y, max.y, 1e-3);
}

// ---------------------------------------------------------------- layout

TEST_F(Ui, AnchorsAndPivotsPlaceRectanglesAndPositions) {
    // Each edge is the parent's edge at the anchor, moved by the anchored position, with sizeDelta
    // added to the span between the anchors. In "margins" the anchors span 1280 x 720, so (-20,
    // -40) leaves 1260 x 680; the centred pivot shares the loss evenly, giving 10 pixels at left
    // and right and 20 at top and bottom.
    struct Case {
        const char* name;
        int parent; // index of an earlier case, -1 for the root
        RectFields fields;
        float scale;
        Vec2 min, max, position;
    };
    // clang-format off
    const Case cases[] = {
        // name, parent, {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}, scale;
        // then the expected screen rectangle (min, max) and world position
        {"stretch",           -1, {{0, 0},       {1, 1},       {.5f, .5f},   {0, 0},      {0, 0}},     1,
                                  {0, 0},       {1280, 720},  {640, 360}},
        {"margins",           -1, {{0, 0},       {1, 1},       {.5f, .5f},   {0, 0},      {-20, -40}}, 1,
                                  {10, 20},     {1270, 700},  {640, 360}},
        {"bottom left",       -1, {{0, 0},       {0, 0},       {0, 0},       {10, 20},    {100, 50}},  1,
                                  {10, 20},     {110, 70},    {10, 20}},
        {"top right",         -1, {{1, 1},       {1, 1},       {1, 1},       {-10, -10},  {100, 50}},  1,
                                  {1170, 660},  {1270, 710},  {1270, 710}},
        {"centre, lower",     -1, {{.5f, .5f},   {.5f, .5f},   {.5f, .5f},   {0, -100},   {200, 80}},  1,
                                  {540, 220},   {740, 300},   {640, 260}},
        {"top bar",           -1, {{0, 1},       {1, 1},       {.5f, 1},     {0, 0},      {0, 100}},   1,
                                  {0, 620},     {1280, 720},  {640, 720}},
        {"panel",             -1, {{0, 0},       {0, 0},       {0, 0},       {100, 100},  {400, 200}}, 1,
                                  {100, 100},   {500, 300},   {100, 100}},
        {"panel/inset",        6, {{0, 0},       {1, 1},       {.5f, .5f},   {0, 0},      {-20, -20}}, 1,
                                  {110, 110},   {490, 290},   {300, 200}},
        {"panel/inset/half",   7, {{0, 0},       {.5f, 1},     {0, 0},       {0, 0},      {0, 0}},     1,
                                  {110, 110},   {300, 290},   {110, 110}},
        {"panel/corner",       6, {{1, 1},       {1, 1},       {1, 1},       {0, 0},      {50, 50}},   1,
                                  {450, 250},   {500, 300},   {500, 300}},
        {"scaled",            -1, {{.5f, .5f},   {.5f, .5f},   {.5f, .5f},   {0, 0},      {100, 100}}, 2,
                                  {540, 260},   {740, 460},   {640, 360}},
        {"scaled/corner",     10, {{1, 1},       {1, 1},       {0, 0},       {0, 0},      {10, 10}},   1,
                                  {740, 460},   {760, 480},   {740, 460}},
    };
    // clang-format on
    std::vector<UiRect*> made;
    for (const Case& c : cases) {
        // A parent index must point to an earlier row, because made is filled in the order of the
        // table. Inserting a row above "panel" or "scaled" means renumbering the rows that refer
        // to them.
        SceneObject* parent = c.parent < 0 ? &root : &made[static_cast<size_t>(c.parent)]->Object();
        UiRect& r = Rect(c.name, parent, c.fields);
        // Scale works about the pivot: the 100 x 100 "scaled" box grows from its centre to 540 to
        // 740 across. A child inherits it, so the 10 pixel "scaled/corner" covers 20 pixels on
        // screen although its own scale is 1.
        r.Object().SetLocalScale({c.scale, c.scale, 1});
        made.push_back(&r);
    }
    world.Frame(kFrame);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ExpectRect(made[i]->ScreenRect(), cases[i].min, cases[i].max);
        // An object's position is where its pivot lies, not its corner: "top right" has its pivot
        // at (1, 1), so its position equals the rectangle's max, (1270, 710).
        Vec3 p = made[i]->Object().Position();
        EXPECT_NEAR(p.x, cases[i].position.x, 1e-3);
        EXPECT_NEAR(p.y, cases[i].position.y, 1e-3);
    }
    // The drawing list holds the same rectangles in hierarchy order (the cases are listed so).
    const auto& items = world.InterfaceItems();
    // Has to stop the test on a mismatch, since the loop below indexes made and cases by the
    // item's number.
    ASSERT_EQ(items.size(), made.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].rect, made[i]);
        ExpectRect(items[i].screen, cases[i].min, cases[i].max);
    }
}

// Layout works in both directions: a changed anchored position moves the object, and an object
// moved by hand gets a new anchored position instead of being put back.
TEST_F(Ui, LayoutFollowsAnchoredPositionAndTakesOverPositionsSetFromOutside) {
    UiRect& panel = Rect("Panel", nullptr, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200}});
    UiRect& label = Rect("Label", &panel.Object(), {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 20}});
    world.Frame(kFrame);
    EXPECT_EQ(label.Object().Position(), (Vec3{110, 110, 0}));

    // Only the parent is changed. The label keeps its own offset of 10, so it must come out at 300
    // + 10 = 310 across.
    panel.SetAnchoredPosition({300, 100});
    world.Frame(kFrame);
    EXPECT_EQ(label.Object().Position(), (Vec3{310, 110, 0}));

    // Game code (or a tween) moving the object moves its anchored position with it.
    label.Object().SetPosition({400, 150, 0});
    // The panel's bottom left corner is at (300, 100), so a label at (400, 150) has the anchored
    // position (100, 50).
    world.Frame(kFrame);
    EXPECT_EQ(label.AnchoredPosition(), (Vec2{100, 50}));
    EXPECT_EQ(label.Object().Position(), (Vec3{400, 150, 0}));
    ExpectRect(label.ScreenRect(), {400, 150}, {450, 170});
}

TEST_F(Ui, ComponentsAddedAfterALayoutTakePartInTheNext) {
    // An object under an interface root without a UiRect is an ordinary one; the layout gives it
    // no entry in the drawing list.
    SceneObject& plain = world.CreateObject("Plain", &root);
    plain.SetPosition({5, 5, 0});
    world.Frame(kFrame);
    EXPECT_EQ(world.InterfaceItems().size(), 0u); // no rectangle: not laid out
    EXPECT_EQ(world.InterfaceElementAt({640, 360}), nullptr);

    // The position (5, 5) was set before there was a rectangle, so it isn't taken over as an
    // anchored position: the first layout puts the object at the centre of the screen.
    plain.AddComponent<UiRect>()->SetSizeDelta({200, 200});
    world.Frame(kFrame);
    EXPECT_EQ(plain.Position(), (Vec3{640, 360, 0}));
    EXPECT_EQ(world.InterfaceElementAt({640, 360}), nullptr); // laid out, but takes no hits

    // No frame runs between adding the image and asking, so the hit query must notice new
    // components by itself.
    plain.AddComponent<Image>();
    EXPECT_EQ(world.InterfaceElementAt({640, 360}), &plain);

    // Made a root of its own, it is laid out as one: it covers the screen.
    plain.AddComponent<InterfaceRoot>();
    world.Frame(kFrame);
    ExpectRect(world.InterfaceItems().front().screen, {0, 0}, {1280, 720});
}

TEST_F(Ui, RootsAreLaidOutInSortingOrderAsItChanges) {
    SceneObject& back = MakeRoot("Back", 1);
    SceneObject& front = MakeRoot("Front", 2);
    // The two roots get rectangles so that they appear in the drawing list. The fixture's own root
    // has none, which is why its name is missing from the expected orders.
    for (SceneObject* r : {&back, &front}) r->AddComponent<UiRect>();
    auto order = [&] {
        std::vector<std::string> names;
        for (const auto& item : world.InterfaceItems()) names.push_back(item.object->Name());
        return names;
    };
    world.Frame(kFrame);
    EXPECT_EQ(order(), (std::vector<std::string>{"Back", "Front"}));
    // Back goes from 1 to 3 and so passes Front at 2. The drawing list is read after the next
    // frame, which must sort the roots again.
    back.GetComponent<InterfaceRoot>()->SetSortingOrder(3);
    world.Frame(kFrame);
    EXPECT_EQ(order(), (std::vector<std::string>{"Front", "Back"}));
    front.GetComponent<InterfaceRoot>()->SetSortingOrder(3); // a tie: the older root first
    world.Frame(kFrame);
    EXPECT_EQ(order(), (std::vector<std::string>{"Back", "Front"}));
}

// ---------------------------------------------------------------- what takes the pointer

TEST_F(Ui, OnlyHitTakingElementsCatchThePointer) {
    struct Case {
        const char* name;
        int kind; // 0 image, 1 text, 2 button
        bool hit;
        bool enabled;
        bool takes;
    };
    const Case cases[] = {
        {"image", 0, true, true, true},
        {"decorative image", 0, false, true, false},
        {"disabled image", 0, true, false, false},
        {"text", 1, false, true, false},
        {"text marked hit", 1, true, true, true},
        {"button", 2, true, true, true},
        {"disabled button", 2, true, false, false},
    };
    // Boxes are 100 wide and start 150 apart, so they never overlap and each query can meet just
    // one of them. The last one starts at 60 + 6 * 150 = 960 and ends at 1060, still on the
    // screen.
    float x = 60;
    for (const Case& c : cases) {
        SceneObject& o = Rect(c.name, nullptr, {{0, 0}, {0, 0}, {0, 0}, {x, 10}, {100, 100}}).Object();
        Component* comp = nullptr;
        if (c.kind == 0) {
            auto* image = o.AddComponent<Image>();
            image->hit = c.hit;
            comp = image;
        } else if (c.kind == 1) {
            auto* text = o.AddComponent<Text>();
            text->hit = c.hit;
            comp = text;
        } else {
            // The button stands without an image here, so it has to take the pointer by itself.
            // The hit column isn't applied to buttons.
            comp = o.AddComponent<Button>();
        }
        comp->SetEnabled(c.enabled);
        SCOPED_TRACE(c.name);
        // Asks at the middle of the box. An element that takes no hits must give null, not the
        // root behind it.
        EXPECT_EQ(world.InterfaceElementAt({x + 50, 60}), c.takes ? &o : nullptr);
        x += 150;
    }
}

TEST_F(Ui, TopmostElementIsTheLastDrawn) {
    SceneObject& front = MakeRoot("Front", 5); // created after Interface but drawn above it
    // Covers the screen, so the point (100, 100), outside the small centred squares, can meet
    // nothing but this one.
    RectFields whole{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    SceneObject& under = Rect("Under", nullptr, whole).Object();
    under.AddComponent<Image>();
    SceneObject& over = Rect("Over", nullptr, {}).Object(); // a later sibling
    over.AddComponent<Image>();
    EXPECT_EQ(world.InterfaceElementAt({640, 360}), &over);
    EXPECT_EQ(world.InterfaceElementAt({100, 100}), &under);

    SceneObject& popup = Rect("Popup", &front, {}).Object();
    popup.AddComponent<Image>();
    // The fixture's root has order 0, so -1 puts Front beneath it and 1 above it. The order is
    // changed without a frame in between, and each query must already follow it.
    front.GetComponent<InterfaceRoot>()->SetSortingOrder(-1); // now below the other root
    EXPECT_EQ(world.InterfaceElementAt({640, 360}), &over);
    front.GetComponent<InterfaceRoot>()->SetSortingOrder(1);
    EXPECT_EQ(world.InterfaceElementAt({640, 360}), &popup);
    // An inactive object no longer takes the pointer, and the hit falls through to the next
    // element below, even one that belongs to another root.
    popup.SetActive(false);
    EXPECT_EQ(world.InterfaceElementAt({640, 360}), &over);
}

TEST_F(Ui, ButtonKeepsPressesFromWorldCollidersBelowIt) {
    MakeCamera();
    SceneObject& box = world.CreateObject("Box");
    // The box covers 568 to 712 across and the button 590 to 690, so x = 640 lies on both and x =
    // 700 on the box alone.
    box.AddComponent<BoxCollider>()->SetSize({2, 2}); // 144 pixels across the screen centre
    auto* rec = box.AddComponent<Tappable>();
    rec->label = "box";
    rec->trace = &trace;
    ClickCounter* counter = nullptr;
    MakeButton("Ok", nullptr, {}, counter); // 100 x 100 pixels at the centre

    Press({640, 360});
    Release({640, 360});
    // Neither the press nor the release may reach the collider: a release without its press would
    // show up here as well.
    EXPECT_EQ(trace, std::vector<std::string>{});
    EXPECT_EQ(counter->clicks, 1);

    Press({700, 360}); // beside the button, still on the box
    Release({700, 360});
    EXPECT_EQ(trace, (std::vector<std::string>{"box:press", "box:release"}));
    EXPECT_EQ(counter->clicks, 1);
}

// ---------------------------------------------------------------- handlers and clicks

TEST_F(Ui, PointerDownAndUpReachTheNearestElementWithHandlers) {
    SceneObject& pad = Rect("Pad", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}}).Object();
    pad.AddComponent<Image>();
    auto* probe = pad.AddComponent<PointerProbe>();
    probe->label = "pad";
    probe->trace = &trace;
    auto* trigger = pad.AddComponent<EventTrigger>();
    for (TriggerEvent e : {TriggerEvent::PointerDown, TriggerEvent::PointerUp, TriggerEvent::PointerClick}) {
        EventTrigger::Entry entry;
        entry.eventID = e;
        // Indexed by the enum's value, so this relies on PointerDown, PointerUp and PointerClick
        // being 0, 1 and 2. The lambda copies the pointer to the literal, which outlives this
        // array.
        const char* names[] = {"trigger:down", "trigger:up", "trigger:click"};
        entry.callback.Subscribe([this, n = names[static_cast<int>(e)]](BaseEventData&) { trace.push_back(n); });
        trigger->triggers.push_back(std::move(entry));
    }
    SceneObject& icon = Rect("Icon", &pad, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}}).Object();
    icon.AddComponent<Image>();

    // The icon takes the hit, but the press goes up the hierarchy to the pad. Both of the pad's
    // components hear it, in the order in which they were added.
    Press({650, 370}); // on the icon, which has no handlers of its own
    EXPECT_EQ(trace, (std::vector<std::string>{"pad:down", "trigger:down"}));
    EXPECT_EQ(probe->lastPress, (Vec2{650, 370}));
    // The pad reaches from 540 to 740 across and 260 to 460 up, so this is well outside. The up
    // still arrives, but no click is raised.
    MoveTo({1000, 600});
    Release({1000, 600}); // the up goes to what took the down, wherever the pointer is
    EXPECT_EQ(trace, (std::vector<std::string>{"pad:down", "trigger:down", "pad:up", "trigger:up"}));

    trace.clear();
    probe->failOnDown = true; // a failing handler is reported and the press goes on
    Press({640, 360});
    Release({640, 360});
    // The trigger comes after the throwing probe and must still get its down. This time the
    // release is over the pad, so the click follows the up.
    EXPECT_EQ(trace, (std::vector<std::string>{"pad:down", "trigger:down", "pad:up", "trigger:up", "trigger:click"}));
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    // The warning names the stage as well as the exception's text; the search is for a part of the
    // message, so other words around it may change.
    EXPECT_NE(world.Log().Warnings()[0].find("pointer down: down failed"), std::string::npos);

    trace.clear();
    // Only the probe is disabled. The trigger on the same object goes on hearing all three events.
    probe->SetEnabled(false); // a disabled component hears nothing
    Press({640, 360});
    Release({640, 360});
    EXPECT_EQ(trace, (std::vector<std::string>{"trigger:down", "trigger:up", "trigger:click"}));
}

TEST_F(Ui, PressWithoutReleaseIsEndedBeforeTheNextPress) {
    SceneObject& pad = Rect("Pad", nullptr, {}).Object();
    pad.AddComponent<Image>();
    auto* probe = pad.AddComponent<PointerProbe>();
    probe->trace = &trace;
    Press({640, 360});
    MoveTo({640, 360});
    // A second press while the first is still open makes the world send the missing up first, so
    // downs and ups stay paired for the handler.
    Press({650, 360}); // the release of the first press was lost
    Release({650, 360});
    EXPECT_EQ(trace, (std::vector<std::string>{"p:down", "p:up", "p:down", "p:up"}));
}

TEST_F(Ui, AFrameWithOnlyOneThingForThePointerStepDoesIt) {
    // A frame without pointer input only lays out; each of these alone must still be seen.
    SceneObject& pad = Rect("Pad", nullptr, {}).Object();
    pad.AddComponent<Image>();
    auto* probe = pad.AddComponent<PointerProbe>();
    probe->trace = &trace;
    // Queued work runs in the pointer step, which must not be skipped just because the pointer
    // does nothing in that frame.
    world.QueueInterfaceAction([this] { trace.push_back("action"); });
    Idle(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"action"}));
    Pointer({640, 360}, true, false, false); // a press told without the pointer held
    EXPECT_EQ(trace, (std::vector<std::string>{"action", "p:down"}));
    // The pad ends at 690 across, so the pointer is off it and was never told as held. The release
    // flag alone must be enough to send the up.
    Pointer({900, 100}, false, false, true);
    EXPECT_EQ(trace, (std::vector<std::string>{"action", "p:down", "p:up"}));
}

TEST_F(Ui, ButtonClicksOnlyWhenReleasedOverItAndInteractable) {
    struct Case {
        const char* name;
        Vec2 press, release;
        bool interactable;
        int clicks;
    };
    // The button covers 590 to 690 across and 310 to 410 up, so (680, 380) is still on it and
    // (900, 360) is beside it. A click needs both the press and the release on the button; the
    // path between them may be longer than a tap.
    const Case cases[] = {
        {"tap", {640, 360}, {640, 360}, true, 1},
        {"released off the button", {640, 360}, {900, 360}, true, 0},
        {"moved a little, released on it", {640, 360}, {680, 380}, true, 1},
        {"pressed beside, released on it", {900, 360}, {640, 360}, true, 0},
        {"not interactable", {640, 360}, {640, 360}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickCounter* counter = nullptr;
        Button& b = MakeButton(c.name, nullptr, {}, counter);
        b.interactable = c.interactable;
        Press(c.press);
        MoveTo(c.release);
        Release(c.release);
        EXPECT_EQ(counter->clicks, c.clicks);
        // The buttons share one place, so the finished one is switched off and can't take part in
        // the next case.
        b.Object().SetActive(false);
    }
}

TEST_F(Ui, PressedLookFollowsThePointer) {
    ClickCounter* counter = nullptr;
    Button& b = MakeButton("Ok", nullptr, {}, counter);
    // Set to a grey of its own so that comparing Tint tells the pressed look from the normal one.
    b.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    EXPECT_FALSE(b.IsPressedLook());
    Press({640, 360});
    EXPECT_TRUE(b.IsPressedLook());
    EXPECT_EQ(b.Tint(), b.pressedColor);
    // The look depends on where the pointer is now, while the press itself stays with the button:
    // coming back at (650, 360) restores the look, and the release there still clicks.
    MoveTo({900, 360});
    EXPECT_FALSE(b.IsPressedLook());
    EXPECT_EQ(b.Tint(), b.normalColor);
    MoveTo({650, 360});
    EXPECT_TRUE(b.IsPressedLook());
    Release({650, 360});
    EXPECT_FALSE(b.IsPressedLook());
    EXPECT_EQ(counter->clicks, 1);
    // No frame follows, so Tint must work from the current field and not from a state kept since
    // the last update.
    b.interactable = false;
    EXPECT_EQ(b.Tint(), b.disabledColor);
}

// ---------------------------------------------------------------- scroll views

struct Scroll : Ui {
    ScrollView* view = nullptr;
    UiRect* content = nullptr;
    std::vector<Vec2> values;

    // The viewport covers 440 to 840 across. The strip is 2000 wide against 400 visible, so its
    // anchored x runs from 0, left edges together, to -1600, right edges together. The frame at
    // the end lays everything out before a test reads positions.
    void SetUp() override {
        // A 400 x 100 viewport at the centre over a 2000 pixel wide strip, left edges together.
        UiRect& port = Rect("View", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100}});
        port.Object().AddComponent<Image>();
        // The anchors hold the strip to the viewport's left edge and stretch it from bottom to
        // top, so a height of 0 in sizeDelta means the viewport's full 100 pixels.
        content = &Rect("Strip", &port.Object(), {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {2000, 0}});
        view = port.Object().AddComponent<ScrollView>();
        view->content = content->RefAs<UiRect>();
        view->onValueChanged.Subscribe([this](Vec2 v) { values.push_back(v); });
        world.Frame(kFrame);
    }
    // Presses at x, then moves by `step` pixels per frame `frames` times (not released).
    void DragBy(float x, float step, int frames) {
        Press({x, 360});
        // Positions are counted from the start and not added up, so the last one is exactly x +
        // step * frames: DragBy(640, -20, 10) ends at 440.
        for (int i = 1; i <= frames; ++i) MoveTo({x + step * static_cast<float>(i), 360});
    }
};

TEST_F(Scroll, DragMovesContentAndRaisesValueChanged) {
    // The first move goes to 620 and starts the drag, so its 20 pixels aren't applied. The other
    // nine moves add up to 9 * -20 = -180.
    DragBy(640, -20, 10);
    // The drag begins once the pointer is 10 pixels away (at 620); the content follows from there.
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, 440 - 620);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0);
    EXPECT_TRUE(view->Dragging());
    ASSERT_FALSE(values.empty());
    // The value is the distance scrolled over the distance that can be scrolled, 2000 - 400 =
    // 1600.
    EXPECT_NEAR(values.back().x, 180.0f / 1600.0f, 1e-5);
    EXPECT_NEAR(view->NormalizedPosition().x, 180.0f / 1600.0f, 1e-5);
    // Smoothing keeps the speed short of the pointer's own, so the check asks for no more than
    // half of it.
    EXPECT_LT(view->velocity.x, -600); // about 1200 pixels a second, smoothed
    EXPECT_EQ(view->velocity.y, 0);
}

TEST_F(Scroll, InertiaSlowsAndStops) {
    DragBy(640, -20, 10);
    // Released where the last move ended, so the release adds no movement and the speed left over
    // comes from the drag.
    Release({440, 360});
    float x = content->AnchoredPosition().x;
    float speed = std::fabs(view->velocity.x);
    ASSERT_GT(speed, 0);
    int moving = 0;
    for (int i = 0; i < 240; ++i) {
        Idle(1);
        // The content may only go on in the same direction and never faster. Both x and speed are
        // brought up to date each round, so each frame is compared with the one before it.
        EXPECT_LE(content->AnchoredPosition().x, x);
        EXPECT_LE(std::fabs(view->velocity.x), speed);
        if (content->AnchoredPosition().x < x) ++moving;
        x = content->AnchoredPosition().x;
        speed = std::fabs(view->velocity.x);
    }
    EXPECT_GT(moving, 10); // it went on after the release
    // Slowing by a factor alone would approach zero without reaching it; the view must at some
    // point set the speed to exactly zero, or it would go on raising changes.
    EXPECT_EQ(view->velocity.x, 0);
    EXPECT_GT(content->AnchoredPosition().x, -1600); // stopped by slowing, not by the edge
    size_t seen = values.size();
    Idle(5);
    EXPECT_EQ(content->AnchoredPosition().x, x);
    EXPECT_EQ(values.size(), seen); // nothing moves, nothing is raised
}

TEST_F(Scroll, ClampKeepsContentInsideTheViewportAndStopsAtTheEdge) {
    DragBy(640, 20, 10); // dragging right would open a gap at the left edge
    EXPECT_EQ(content->AnchoredPosition().x, 0);
    Release({840, 360});
    Idle(2);
    EXPECT_EQ(content->AnchoredPosition().x, 0);
    EXPECT_EQ(view->velocity.x, 0);

    // So fast that a single frame has to cover the whole 1600 pixels. The content must land on the
    // edge exactly and lose its speed there, with the value at 1.
    view->velocity = {-100000, 0}; // game code may fling it
    Idle(1);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, -1600);
    EXPECT_EQ(view->velocity.x, 0);
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back().x, 1);
}

TEST_F(Scroll, DisablingMidDragLeavesTheViewFreeToScrollAgain) {
    DragBy(640, -20, 5);
    view->SetEnabled(false); // its end of drag never comes
    Release({540, 360});
    // Enabled again after the release has passed unheard. The view must not still count itself as
    // dragged, and a speed set by hand must move the content in the very next frame.
    view->SetEnabled(true);
    float x = content->AnchoredPosition().x;
    view->velocity = {-600, 0};
    Idle(1);
    EXPECT_FALSE(view->Dragging());
    EXPECT_LT(content->AnchoredPosition().x, x);
}

TEST_F(Scroll, AuthoredCallsRunOnValueChanged) {
    auto* counter = view->Object().AddComponent<ClickCounter>();
    BoundCall call;
    call.target = counter->Ref();
    call.method = UiRegistry().Of<ClickCounter>().FindMethod("Changed");
    view->onValueChangedCalls.push_back(call);
    // The view notices the move by itself during the next frame, though no drag or speed caused
    // it. The second idle frame changes nothing, so the count stays at 1.
    content->SetAnchoredPosition({-50, content->AnchoredPosition().y}); // moved by someone else counts too
    Idle(1);
    EXPECT_EQ(counter->changes, 1);
    Idle(1);
    EXPECT_EQ(counter->changes, 1);
}

TEST_F(Scroll, BadDecelerationRateStopsTheFlingInsteadOfBreakingIt) {
    // Raising a negative rate to a fractional power gives NaN, which would spread from the speed
    // to the position and stay there. Hence the check for a finite position besides the one for
    // zero speed.
    view->decelerationRate = -1;
    view->velocity = {-500, 0};
    Idle(1);
    EXPECT_EQ(view->velocity.x, 0);
    EXPECT_TRUE(std::isfinite(content->AnchoredPosition().x));
}

TEST_F(Scroll, DraggingTheViewCancelsTheClickOfAButtonInIt) {
    ClickCounter* counter = nullptr;
    Button& b =
        MakeButton("Level1", &content->Object(), {{0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {200, 0}, {80, 80}}, counter);
    // Lays out the new button, so that its position can be read and checked before it is pressed.
    Idle(1);
    Vec3 at = b.Object().Position(); // 440 + 200 = 640 across, 360 up
    ASSERT_EQ(at, (Vec3{640, 360, 0}));
    Press({640, 360});
    Release({640, 360});
    EXPECT_EQ(counter->clicks, 1);

    // The pointer goes to 620 in steps of 4, past the 10 pixels at which a drag begins. From then
    // on the press belongs to the view, so returning to the button neither restores its look nor
    // lets the release click.
    DragBy(640, -4, 5); // 20 pixels: a drag of the view
    MoveTo({640, 360}); // back over the button before letting go
    EXPECT_FALSE(b.IsPressedLook());
    Release({640, 360});
    EXPECT_EQ(counter->clicks, 1);
}

// ---------------------------------------------------------------- event trigger on a world object

TEST_F(Ui, EventTriggerOnAWorldObjectGetsDragWhileHeld) {
    MakeCamera();
    SceneObject& food = world.CreateObject("Chilli");
    food.AddComponent<BoxCollider>()->SetSize({2, 2});
    auto* rec = food.AddComponent<Tappable>();
    rec->label = "chilli";
    rec->trace = &trace;
    auto* trigger = food.AddComponent<EventTrigger>();
    std::vector<PointerEventData> drags;
    EventTrigger::Entry entry;
    entry.eventID = TriggerEvent::Drag;
    entry.callback.Subscribe(*trigger, [&](BaseEventData& d) {
        // A cast to a reference throws if the event isn't pointer data, so a wrong event type
        // can't pass unnoticed.
        auto& p = dynamic_cast<PointerEventData&>(d);
        // Stores a copy, so the positions and deltas of each drag can be compared after the
        // handler has returned.
        drags.push_back(p);
        // Follow the pointer as the levels' draggable food does.
        Vec3 w = world.MainCamera()->ScreenToWorld({p.position.x, p.position.y, 0});
        food.SetPosition({w.x, w.y, 0});
    });
    trigger->triggers.push_back(std::move(entry));

    Press({640, 360});
    MoveTo({645, 360}); // within the drag threshold
    EXPECT_TRUE(drags.empty());
    MoveTo({676, 360});
    MoveTo({712, 396});
    Release({712, 396});
    MoveTo({800, 396}); // after the release nothing is dragged
    EXPECT_EQ(trace, (std::vector<std::string>{"chilli:press", "chilli:release"}));
    // The move by 5 pixels raised nothing and neither did the one after the release, which leaves
    // the moves to 676 and to 712.
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[0].position, (Vec2{676, 360}));
    // Measured from where the pointer was last told, 676 - 645 = 31, and not from the press at
    // 640. The small move inside the threshold still counts as a last position.
    EXPECT_EQ(drags[0].delta, (Vec2{31, 0}));
    EXPECT_EQ(drags[1].position, (Vec2{712, 396}));
    EXPECT_EQ(drags[1].pressPosition, (Vec2{640, 360}));
    EXPECT_EQ(drags[1].pressed, food.Ref());
    // The last drag was at (712, 396), which is 72 pixels right of the centre and 36 above it: 1
    // unit and half a unit.
    Vec3 p = food.Position();
    EXPECT_NEAR(p.x, 1.0f, 1e-4); // 72 pixels a unit
    EXPECT_NEAR(p.y, 0.5f, 1e-4);
}

TEST_F(Ui, AHeldPointerLeftStillIsFollowedAgainOnceItMoves) {
    // Frames with the pointer held where it was route nothing; the first move after them is
    // followed from where the pointer was last told, whether the input was handed over again
    // each frame or left as it was, and the release still ends the drag and clicks nothing.
    ClickCounter* counter = nullptr;
    Button& b = MakeButton("Pad", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}}, counter);
    auto* trigger = b.Object().AddComponent<EventTrigger>();
    for (TriggerEvent e : {TriggerEvent::BeginDrag, TriggerEvent::Drag, TriggerEvent::EndDrag}) {
        EventTrigger::Entry entry;
        entry.eventID = e;
        entry.callback.Subscribe([this, e](BaseEventData& d) {
            const auto& p = dynamic_cast<PointerEventData&>(d);
            // Indexed by the enum's value: BeginDrag, Drag and EndDrag are 3, 4 and 5. The blanks
            // stand for the lower values, for which nothing is subscribed here.
            const char* names[] = {"", "", "", "begin", "drag", "end"};
            trace.push_back(std::string(names[static_cast<int>(e)]) + " " +
                            std::to_string(static_cast<int>(p.position.x)) + " " +
                            std::to_string(static_cast<int>(p.delta.x)));
        });
        trigger->triggers.push_back(std::move(entry));
    }
    Press({640, 360});
    for (int i = 0; i < 3; ++i) MoveTo({640, 360});  // handed over again each frame
    // SetInput isn't called, so the world sees the same held pointer again. That must count as a
    // still pointer and not as a new press.
    for (int i = 0; i < 3; ++i) world.Frame(kFrame); // left as it was
    EXPECT_TRUE(b.IsPressedLook());
    // Makes the pointer step run during a still frame. It must do the action and raise no drag, so
    // "action" stands alone before "begin".
    world.QueueInterfaceAction([this] { trace.push_back("action"); });
    world.Frame(kFrame);
    // The first move after the still frames raises both begin and drag, each with the full 60
    // pixels from 640. The frames after it, with the pointer still at 700, add nothing to the
    // trace.
    MoveTo({700, 360});
    world.Frame(kFrame);
    MoveTo({700, 360});
    MoveTo({760, 360}); // off the button: it no longer looks pressed
    EXPECT_FALSE(b.IsPressedLook());
    world.Frame(kFrame);
    // The pointer was already told at 760, so the end carries a delta of 0. The button ends at
    // 740, so the release is off it.
    Release({760, 360});
    EXPECT_EQ(trace, (std::vector<std::string>{"action", "begin 700 60", "drag 700 60", "drag 760 60", "end 760 0"}));
    EXPECT_EQ(counter->clicks, 0);
}

// ---------------------------------------------------------------- scene files

TEST_F(Ui, InterfaceComponentsLoadFromSceneFiles) {
    auto file = std::filesystem::temp_directory_path() / "brimlow_ui_scene_test.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded. The view's "content" names the strip, which comes later in the text, so
    // references can't be settled while the objects are still being read.
    std::ofstream(file) << R"({ "objects": [
        { "name": "Interface", "components": [ { "type": "InterfaceRoot", "sortingOrder": 2 } ],
          "children": [
            { "name": "View", "components": [
                { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                  "sizeDelta": [0, 200] },
                { "type": "Image", "hit": false },
                { "type": "ScrollView", "content": { "ref": "Interface/View/Strip" }, "decelerationRate": 0.5,
                  "onValueChanged": [ { "target": { "ref": "Interface/View", "component": "Test::ClickCounter" },
                                        "call": "Changed" } ] },
                { "type": "EventTrigger" },
                { "type": "Test::ClickCounter" } ],
              "children": [ { "name": "Strip", "components": [ { "type": "UiRect", "sizeDelta": [3000, 0] } ] } ] },
            { "name": "Ok", "components": [
                { "type": "UiRect" }, { "type": "Text", "text": "Ok", "hit": true },
                { "type": "Button", "pressedColor": "#808080FF", "disabledSprite": null } ] } ] } ] })";
    world.LoadSceneFile(file, "UiScene");
    std::filesystem::remove(file);
    world.Frame(kFrame);
    SceneObject* view = world.FindByPath("Interface/View");
    // Stops the test here, as the lines below use the pointer.
    ASSERT_NE(view, nullptr);
    auto* scroll = view->GetComponent<ScrollView>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->content.Get(), world.FindByPath("Interface/View/Strip")->GetComponent<UiRect>());
    EXPECT_FLOAT_EQ(scroll->decelerationRate, 0.5f);
    EXPECT_EQ(scroll->onValueChangedCalls.size(), 1u);
    // Anchored from the left to the right edge along the bottom with its pivot at the bottom, so
    // the view is 1280 wide and its 200 pixels go upwards.
    ExpectRect(view->GetComponent<UiRect>()->ScreenRect(), {0, 0}, {1280, 200});
    EXPECT_EQ(world.FindByPath("Interface")->GetComponent<InterfaceRoot>()->SortingOrder(), 2);
    EXPECT_EQ(world.InterfaceElementAt({640, 360}), world.FindByPath("Interface/Ok"));
    EXPECT_EQ(world.InterfaceElementAt({640, 100}), nullptr); // the view's image is decoration
    // Hex 80 is 128, so each channel must be exactly 128 / 255, not a rounded 0.5.
    EXPECT_EQ(world.FindByPath("Interface/Ok")->GetComponent<Button>()->pressedColor,
              (Color{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}));
}

// ---------------------------------------------------------------- colour markup

Color C(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

TEST(TextMarkup, ColourTagsBecomeRuns) {
    // The same colour as #0a141e, which the "same" case uses: a tag that changes nothing must not
    // split the text, so it and the text after it come out as one run.
    const Color base = C(10, 20, 30);
    struct Case {
        std::string text;
        std::vector<ColoredRun> runs;
        std::string visible;
    };
    // A tag counts with six or eight hex digits in either case and with a closing tag of its own;
    // otherwise its characters stay as text. A closing tag goes with the nearest open one, so with
    // two opened and one closed the inner tag colours "k" and the outer one stays visible. After a
    // nested tag closes, the outer colour returns.
    const Case cases[] = {
        {"plain", {{"plain", base}}, "plain"},
        {"", {}, ""},
        {"a<color=#ff0000>b</color>c", {{"a", base}, {"b", C(255, 0, 0)}, {"c", base}}, "abc"},
        {"<color=#FF0000>r<color=#00ff0080>g</color>r</color>",
         {{"r", C(255, 0, 0)}, {"g", C(0, 255, 0, 128)}, {"r", C(255, 0, 0)}},
         "rgr"},
        {"ab<color=#00000000>cd</color>", {{"ab", base}, {"cd", C(0, 0, 0, 0)}}, "abcd"},
        {"<color=#0a141e>same</color> colour", {{"same colour", base}}, "same colour"},
        {"<color=#12>x</color>", {{"<color=#12>x</color>", base}}, "<color=#12>x</color>"},
        {"<color=#1234567>x</color>", {{"<color=#1234567>x</color>", base}}, "<color=#1234567>x</color>"},
        {"<color=#gg0000>x</color>", {{"<color=#gg0000>x</color>", base}}, "<color=#gg0000>x</color>"},
        {"a<color=#ff0000>b", {{"a<color=#ff0000>b", base}}, "a<color=#ff0000>b"},
        {"a<color=#ff0000", {{"a<color=#ff0000", base}}, "a<color=#ff0000"},
        {"a</color>b", {{"a</color>b", base}}, "a</color>b"},
        {"<b>bold</b> <color=red>x</color>",
         {{"<b>bold</b> <color=red>x</color>", base}},
         "<b>bold</b> <color=red>x</color>"},
        {"<color=#ffffff><color=#000000>k</color>w",
         {{"<color=#ffffff>", base}, {"k", C(0, 0, 0)}, {"w", base}},
         "<color=#ffffff>kw"},
        {"1 < 2 <color=#ff0000>></color>", {{"1 < 2 ", base}, {">", C(255, 0, 0)}}, "1 < 2 >"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseColorMarkup(c.text, base), c.runs);
        // Should equal the runs' texts joined together. Text with an alpha of 0 still counts as
        // visible, as the "abcd" case shows.
        EXPECT_EQ(VisibleText(c.text), c.visible);
    }
}

} // namespace
