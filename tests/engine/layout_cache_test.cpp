// The interface layout redoes only what changed since the last layout. Every way a change
// can be made must still be laid out when it was before: checked against a layout worked
// out from scratch here, the drawing list, each rectangle, each position and what the
// pointer hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "engine/tween.hpp"
#include "engine/ui.hpp"
#include "interface.hpp"
#include "test_support.hpp"

using namespace engine;
using testing_support::kFrame;

namespace {

// Runs a change once, from its per-frame step: a change made by game code mid-frame.
struct Changer : Component {
    std::function<void()> change;
    void OnFrame() override {
        if (!change) return;
        auto f = std::move(change);
        change = nullptr;
        f();
    }
};

// Lays the interface out as it comes to life, while the objects below it are still
// being activated.
struct LaysOutOnEnable : Component {
    void OnEnabled() override { GetWorld().LayoutInterface(); }
};

ComponentRegistry& CacheRegistry() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Changer>("Test::Changer");
        reg.Add<LaysOutOnEnable>("Test::LaysOutOnEnable");
        return reg;
    }();
    return r;
}

// A small interface: a panel with a label and a button (which has a caption and, as a root
// of its own drawn below the rest, an inset with a mark), an object without a rectangle
// holding a badge, a hidden note with a tip (which lays out when it wakes) holding a line
// of text, and a popup on a second root.
struct Scene {
    World world{CacheRegistry(), WorldConfig{}};
    SceneObject& root = world.CreateObject("Interface");
    SceneObject& popupRoot = world.CreateObject("Popup");
    SceneObject& game = world.CreateObject("Game");
    Changer* changer = game.AddComponent<Changer>();
    UiRect* panel = Rect("Panel", root, {0, 0}, {0, 0}, {300, 200}, {400, 200});
    UiRect* label = Rect("Label", panel->Object(), {0, 0}, {1, 1}, {0, 0}, {-20, -20});
    UiRect* ok = Rect("Ok", panel->Object(), {1, 0}, {1, 0}, {-60, 40}, {80, 40});
    UiRect* caption = Rect("Caption", ok->Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    UiRect* inset = Rect("Inset", ok->Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    UiRect* insetMark = Rect("InsetMark", inset->Object(), {0, 1}, {0, 1}, {40, -40}, {40, 40});
    SceneObject& plain = world.CreateObject("Plain", &root);
    UiRect* badge = Rect("Badge", plain, {1, 1}, {1, 1}, {-50, -50}, {60, 60});
    UiRect* hidden = Rect("Hidden", root, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 200});
    UiRect* tip = Rect("Tip", hidden->Object(), {0, 1}, {1, 1}, {0, -20}, {0, 40});
    UiRect* tipText = Rect("TipText", tip->Object(), {0, 0}, {1, 1}, {0, 0}, {-10, -10});
    UiRect* sheet = Rect("Sheet", popupRoot, {.5f, 0}, {.5f, 0}, {0, 60}, {300, 100});
    Image* panelImage = panel->Object().AddComponent<Image>();
    Text* labelText = label->Object().AddComponent<Text>();
    Image* okImage = ok->Object().AddComponent<Image>();
    Button* okButton = ok->Object().AddComponent<Button>();
    Image* badgeImage = badge->Object().AddComponent<Image>();
    Image* hiddenImage = hidden->Object().AddComponent<Image>();
    Image* tipTextImage = tipText->Object().AddComponent<Image>();
    Image* sheetImage = sheet->Object().AddComponent<Image>();
    Image* insetMarkImage = insetMark->Object().AddComponent<Image>();

    Scene() {
        root.AddComponent<InterfaceRoot>();
        popupRoot.AddComponent<InterfaceRoot>()->SetSortingOrder(1);
        inset->Object().AddComponent<InterfaceRoot>()->SetSortingOrder(-1);
        root.AddComponent<UiRect>();
        okImage->hit = false; // the button alone takes the presses
        hidden->Object().SetActive(false);
        tip->Object().AddComponent<LaysOutOnEnable>();
        world.Frame(kFrame); // laid out once, so the changes below meet a laid-out interface
    }
    UiRect* Rect(const char* name, SceneObject& parent, Vec2 amin, Vec2 amax, Vec2 pos, Vec2 size) {
        SceneObject& o = world.CreateObject(name, &parent);
        auto* r = o.AddComponent<UiRect>();
        r->SetAnchorMin(amin);
        r->SetAnchorMax(amax);
        r->SetAnchoredPosition(pos);
        r->SetSizeDelta(size);
        return r;
    }
};

// The objects a layout from scratch lays out, in drawing order.
std::vector<SceneObject*> FreshOrder(const World& world) {
    std::vector<const InterfaceRoot*> roots;
    for (const auto& o : world.Objects())
        if (auto* r = o->GetComponent<InterfaceRoot>(); r && r->ActiveAndEnabled()) roots.push_back(r);
    std::sort(roots.begin(), roots.end(), [](const InterfaceRoot* a, const InterfaceRoot* b) {
        if (a->SortingOrder() != b->SortingOrder()) return a->SortingOrder() < b->SortingOrder();
        return a->Object().Serial() < b->Object().Serial();
    });
    std::vector<SceneObject*> out;
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        for (SceneObject* child : o.Children()) {
            if (!child->ActiveInHierarchy() || child->GetComponent<InterfaceRoot>()) continue;
            if (child->GetComponent<UiRect>()) out.push_back(child);
            walk(*child);
        }
    };
    for (const InterfaceRoot* r : roots) {
        SceneObject& o = r->Object();
        if (o.GetComponent<UiRect>()) out.push_back(&o);
        walk(o);
    }
    return out;
}

bool TakesHits(const SceneObject& o) {
    for (const auto& c : o.Components()) {
        if (!c->ActiveAndEnabled()) continue;
        if (auto* i = dynamic_cast<const Image*>(c.get()); i && i->hit) return true;
        if (auto* t = dynamic_cast<const Text*>(c.get()); t && t->hit) return true;
        if (dynamic_cast<const Button*>(c.get())) return true;
    }
    return false;
}

Vec2 Centre(const UiRect::Rect& r) { return (r.min + r.max) * 0.5f; }

void ExpectNear(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
}

// The laid-out interface matches a layout from scratch; `probes` are extra points to ask
// what the pointer hits there.
void ExpectFreshLayout(World& world, std::vector<Vec2> probes) {
    std::vector<SceneObject*> order = FreshOrder(world);
    const auto& items = world.InterfaceItems();
    ASSERT_EQ(items.size(), order.size());
    for (size_t i = 0; i < items.size(); ++i) {
        ASSERT_EQ(items[i].object, order[i]) << "item " << i; // compared before it is read
        SceneObject& o = *order[i];
        SCOPED_TRACE(o.Name());
        UiRect* rect = o.GetComponent<UiRect>();
        EXPECT_EQ(items[i].rect, rect);
        UiRect::Rect want = PlacementOf(o).ScreenRect(); // worked out up the parents, now
        ExpectNear(items[i].screen.min, want.min);
        ExpectNear(items[i].screen.max, want.max);
        // What a rectangle answers is what a layout from scratch gives, bit for bit.
        UiRect::Rect told = rect->ScreenRect();
        EXPECT_EQ(std::memcmp(&told, &want, sizeof want), 0)
            << told.min.x << ", " << told.min.y << " to " << told.max.x << ", " << told.max.y;
        Vec3 p = o.Position();
        ExpectNear({p.x, p.y}, want.min + Vec2{want.Size().x * rect->Pivot().x, want.Size().y * rect->Pivot().y});
        probes.push_back(Centre(want));
    }
    probes.push_back({1, 1});
    for (Vec2 at : probes) {
        SceneObject* top = nullptr;
        for (auto it = order.rbegin(); it != order.rend() && !top; ++it)
            if (TakesHits(**it) && PlacementOf(**it).ScreenRect().Contains(at)) top = *it;
        EXPECT_EQ(world.InterfaceElementAt(at), top) << "at " << at.x << ", " << at.y;
    }
}

// Every rectangle tells where it is as a layout from scratch would put it now, bit for bit,
// whether or not the interface has been laid out since the last change.
void ExpectScreenRectsCurrent(const World& world) {
    for (const auto& o : world.Objects())
        for (const UiRect* rect : o->GetComponents<UiRect>()) {
            UiRect::Rect told = rect->ScreenRect(), want = PlacementOf(*o).ScreenRect();
            EXPECT_EQ(std::memcmp(&told, &want, sizeof want), 0)
                << o->Name() << ": " << told.min.x << ", " << told.min.y << " to " << told.max.x << ", " << told.max.y
                << " against " << want.min.x << ", " << want.min.y << " to " << want.max.x << ", " << want.max.y;
        }
}

std::vector<Vec2> Centres(const World& world) {
    std::vector<Vec2> out;
    for (const auto& item : world.InterfaceItems()) out.push_back(Centre(item.screen));
    return out;
}

} // namespace

TEST(LayoutCache, EveryKindOfChangeIsLaidOutWhenItWasBefore) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        std::function<void(Scene&)> check; // what must also hold afterwards, if anything
    };
    const Case cases[] = {
        {"anchored position written",
         [](Scene& s) {
             s.panel->SetAnchoredPosition({350, 260});
         },
         {}},
        {"size written, the pivot stays put",
         [](Scene& s) {
             s.panel->SetSizeDelta({600, 300});
         },
         {}},
        {"anchor min written",
         [](Scene& s) {
             s.label->SetAnchorMin({0.5f, 0});
         },
         {}},
        {"anchor max written",
         [](Scene& s) {
             s.caption->SetAnchorMax({0.5f, 0.5f});
         },
         {}},
        {"pivot written",
         [](Scene& s) {
             s.ok->SetPivot({0, 0});
         },
         {}},
        {"anchors written together",
         [](Scene& s) {
             s.ok->SetAnchors({0, 0}, {0.5f, 1});
         },
         {}},
        {"a rectangle of a root of its own written",
         [](Scene& s) {
             s.insetMark->SetSizeDelta({80, 20});
         },
         {}},
        {"written, and the listing changed in the same frame",
         [](Scene& s) {
             s.panel->SetAnchoredPosition({350, 260});
             s.badge->Object().SetParent(&s.ok->Object());
             s.label->SetPivot({1, 1});
         },
         {}},
        {"written, then destroyed",
         [](Scene& s) {
             s.caption->SetSizeDelta({10, 10});
             s.world.Destroy(s.caption->Object());
         },
         {}},
        {"a parent moved from outside",
         [](Scene& s) {
             s.panel->Object().SetPosition({700, 400, 0});
         },
         [](Scene& s) {
             ExpectNear(s.panel->AnchoredPosition(), {700, 400});
             EXPECT_EQ(s.panel->Object().Position(), (Vec3{700, 400, 0}));
         }},
        {"a leaf moved from outside",
         [](Scene& s) {
             s.caption->Object().SetPosition({10, 10, 0});
         },
         [](Scene& s) {
             EXPECT_EQ(s.caption->Object().Position(), (Vec3{10, 10, 0}));
         }},
        {"a parent without a rectangle moved",
         [](Scene& s) {
             s.plain.SetPosition({50, 50, 0});
         },
         {}},
        {"a parent scaled",
         [](Scene& s) {
             s.panel->Object().SetLocalScale({1.5f, 1.5f, 1});
         },
         {}},
        {"an element scaled",
         [](Scene& s) {
             s.ok->Object().SetLocalScale({0.5f, 2, 1});
         },
         {}},
        {"an element scaled and its size written",
         [](Scene& s) {
             s.ok->Object().SetLocalScale({1.5f, 1.5f, 1});
             s.ok->SetSizeDelta({160, 20});
         },
         {}},
        {"an element scaled and its parent's size written",
         [](Scene& s) {
             s.panel->SetSizeDelta({500, 260});
             s.ok->Object().SetLocalScale({1.5f, 1.5f, 1});
         },
         {}},
        {"an element scaled and moved from outside",
         [](Scene& s) {
             s.ok->Object().SetLocalScale({1.5f, 1.5f, 1});
             s.ok->Object().SetPosition({900, 500, 0});
         },
         [](Scene& s) {
             ExpectNear(s.ok->AnchoredPosition(), {400, 400});
         }},
        {"an element mirrored",
         [](Scene& s) {
             s.ok->Object().SetLocalScale({-1, 0.5f, 1});
         },
         {}},
        {"a root moved",
         [](Scene& s) {
             s.root.SetPosition({-30, 20, 0});
         },
         {}},
        {"a root of its own moved with the element it hangs below",
         [](Scene& s) {
             s.ok->Object().SetPosition({900, 500, 0});
         },
         [](Scene& s) {
             ExpectNear(s.ok->AnchoredPosition(), {400, 400}); // from (440, 140) at (-60, 40)
             Vec3 inset = s.inset->Object().Position();
             ExpectNear({inset.x, inset.y}, {640, 360}); // a root's pivot stays on the screen's
         }},
        {"a component other than a rectangle added", [](Scene& s) { s.label->Object().AddComponent<Button>(); },
         [](Scene& s) { EXPECT_EQ(s.world.InterfaceElementAt(Centre(s.label->ScreenRect())), &s.label->Object()); }},
        {"deactivated", [](Scene& s) { s.ok->Object().SetActive(false); }, {}},
        {"a parent deactivated", [](Scene& s) { s.panel->Object().SetActive(false); }, {}},
        {"activated", [](Scene& s) { s.hidden->Object().SetActive(true); },
         [](Scene& s) {
             EXPECT_EQ(s.world.InterfaceElementAt(Centre(s.tipText->ScreenRect())), &s.tipText->Object());
         }},
        {"re-parented out of a hidden parent", [](Scene& s) { s.tip->Object().SetParent(&s.panel->Object()); },
         [](Scene& s) {
             EXPECT_EQ(s.world.InterfaceElementAt(Centre(s.tipText->ScreenRect())), &s.tipText->Object());
         }},
        {"re-parented", [](Scene& s) { s.badge->Object().SetParent(&s.ok->Object()); }, {}},
        {"re-parented to the other root", [](Scene& s) { s.panel->Object().SetParent(&s.popupRoot); }, {}},
        {"a rectangle added to a plain parent",
         [](Scene& s) {
             s.plain.AddComponent<UiRect>()->SetSizeDelta({0, 0});
         },
         {}},
        {"an image added", [](Scene& s) { s.caption->Object().AddComponent<Image>(); }, {}},
        {"a root added", [](Scene& s) { s.panel->Object().AddComponent<InterfaceRoot>()->SetSortingOrder(2); }, {}},
        {"an image disabled", [](Scene& s) { s.panelImage->SetEnabled(false); }, {}},
        {"a button disabled", [](Scene& s) { s.okButton->SetEnabled(false); }, {}},
        {"a root disabled", [](Scene& s) { s.popupRoot.GetComponent<InterfaceRoot>()->SetEnabled(false); }, {}},
        {"a root's sorting order",
         [](Scene& s) { s.popupRoot.GetComponent<InterfaceRoot>()->SetSortingOrder(-1); },
         {}},
        {"destroyed", [](Scene& s) { s.world.Destroy(s.ok->Object()); }, {}},
        {"created",
         [](Scene& s) {
             SceneObject& o = s.world.CreateObject("New", &s.panel->Object());
             o.AddComponent<UiRect>()->SetAnchoredPosition({-120, 0});
             o.AddComponent<Image>();
         },
         [](Scene& s) {
             SceneObject* top = s.world.InterfaceElementAt({180, 200});
             ASSERT_NE(top, nullptr);
             EXPECT_EQ(top->Name(), "New");
         }},
        {"screen size",
         [](Scene& s) {
             s.world.SetScreenSize({1920, 1080});
         },
         {}},
        {"an image's hit flag off", [](Scene& s) { s.panelImage->hit = false; },
         [](Scene& s) {
             EXPECT_EQ(s.world.InterfaceElementAt({150, 150}), nullptr);
         }},
        {"a text's hit flag on", [](Scene& s) { s.labelText->hit = true; },
         [](Scene& s) {
             EXPECT_EQ(s.world.InterfaceElementAt({150, 150}), &s.label->Object());
         }},
    };
    for (bool midFrame : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (midFrame ? ", made mid-frame" : ", made between frames"));
            Scene s;
            std::vector<Vec2> before = Centres(s.world);
            if (midFrame) {
                s.changer->change = [&] { c.change(s); };
                s.world.Frame(kFrame); // laid out by the end of the frame it was made in
                ASSERT_FALSE(s.changer->change);
            } else {
                c.change(s);
                ExpectScreenRectsCurrent(s.world); // asked before the next layout
                s.world.LayoutInterface();
            }
            ExpectScreenRectsCurrent(s.world);
            ExpectFreshLayout(s.world, before);
            if (c.check) c.check(s);
        }
    }
}

TEST(LayoutCache, ChangesMadeOneAfterAnotherAreEachSeen) {
    // The same element changed again and again, in different ways and with quiet frames
    // between, as a game's carousel rescales and slides its items every frame.
    Scene s;
    const std::function<void()> steps[] = {
        [&] {
            s.panel->SetAnchoredPosition(s.panel->AnchoredPosition() + Vec2{40, 0});
        },
        [] {},
        [&] {
            s.panel->Object().SetLocalScale({1.2f, 1.2f, 1});
        },
        [&] {
            s.panel->Object().SetLocalScale({1.1f, 1.1f, 1});
        },
        [] {},
        [&] {
            s.ok->SetSizeDelta({120, 60});
        },
        [&] {
            s.panel->SetAnchoredPosition(s.panel->AnchoredPosition() + Vec2{-40, 0});
        },
        [&] {
            s.caption->Object().SetPosition({400, 120, 0});
        },
        [&] { s.badgeImage->hit = false; },
        [&] { s.badgeImage->hit = true; },
        [&] {
            s.world.SetScreenSize({1280, 800});
        },
        [] {},
        // A scale after each kind of change to what the scaled rectangle is worked out from.
        [&] {
            s.ok->Object().SetLocalScale({0.8f, 0.8f, 1});
        },
        [&] {
            s.ok->SetPivot({0.2f, 0.7f});
        },
        [&] {
            s.ok->Object().SetLocalScale({0.9f, 1.3f, 1});
        },
        [&] {
            s.panel->SetSizeDelta({450, 230});
        },
        [&] {
            s.ok->Object().SetLocalScale({1.1f, 0.7f, 1});
        },
        [&] {
            s.ok->Object().SetPosition({700, 150, 0});
        },
        [&] {
            s.ok->Object().SetLocalScale({1, 1, 1});
        },
        [&] {
            s.world.SetScreenSize({1280, 720});
        },
        [&] {
            s.caption->Object().SetLocalScale({1.4f, 1.4f, 1});
        },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        std::vector<Vec2> before = Centres(s.world);
        s.changer->change = steps[i];
        s.world.Frame(kFrame);
        ExpectFreshLayout(s.world, before);
    }
}

TEST(LayoutCache, AnUnchangedInterfaceIsLeftAsItIs) {
    // Nothing changed: nothing is written, so the transforms keep their versions and game
    // code reading the positions sees the same values.
    Scene s;
    std::vector<uint64_t> versions;
    for (const auto& item : s.world.InterfaceItems()) versions.push_back(item.object->TransformVersion());
    for (int i = 0; i < 3; ++i) s.world.Frame(kFrame);
    ASSERT_EQ(s.world.InterfaceItems().size(), versions.size());
    for (size_t i = 0; i < versions.size(); ++i)
        EXPECT_EQ(s.world.InterfaceItems()[i].object->TransformVersion(), versions[i]);
    ExpectFreshLayout(s.world, {});
}

TEST(LayoutCache, PulsingElementsAreLaidOutEveryFrame) {
    // A menu's buttons pulse with a looping scale tween, a panel with children among them,
    // while the panel's label is written now and then: every frame's layout is the one from
    // scratch.
    Scene s;
    Tween::ScaleBy(s.ok->Object(), {{"x", 0.8f}, {"y", 0.8f}, {"time", 0.2f}, {"looptype", LoopType::pingPong}});
    Tween::ScaleBy(s.panel->Object(), {{"x", 1.1f}, {"y", 0.9f}, {"time", 0.3f}, {"looptype", LoopType::pingPong}});
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (frame % 7 == 3) s.label->SetSizeDelta({-20.0f - static_cast<float>(frame), -20});
        std::vector<Vec2> before = Centres(s.world);
        s.world.Frame(kFrame);
        ExpectFreshLayout(s.world, before);
    }
}

TEST(LayoutCache, APulsingLeafIsRescaledAloneUntilSomethingElseChanges) {
    // A leaf that pulses alone is only rescaled; each change below is made in the same frame
    // as a rescale, which must not miss it: its own fields, a move from outside (taken over,
    // not undone), its parent, the screen, a child that makes it a leaf no more. Every
    // frame's layout is the one from scratch.
    struct Leaf {
        const char* name;
        UiRect* Scene::*rect;
    };
    const Leaf leaves[] = {{"in a rectangle", &Scene::label},
                           {"below an object without a rectangle", &Scene::badge},
                           {"in a root of its own", &Scene::insetMark},
                           {"on a second root", &Scene::sheet}};
    // Each returns where the leaf's pivot must be after the frame, when that is known.
    const std::function<std::optional<Vec2>(Scene&, UiRect&)> changes[] = {
        [](Scene&, UiRect& r) {
            r.SetSizeDelta(r.SizeDelta() + Vec2{12, -6});
            return std::optional<Vec2>();
        },
        [](Scene&, UiRect& r) {
            r.SetPivot({0.2f, 0.9f});
            return std::optional<Vec2>();
        },
        [](Scene&, UiRect& r) {
            Vec3 p = r.Object().Position();
            r.Object().SetPosition({p.x + 30, p.y - 10, p.z});
            return std::optional<Vec2>(Vec2{p.x + 30, p.y - 10});
        },
        [](Scene& s, UiRect& r) {
            if (r.Object().Parent() == &s.panel->Object())
                s.panel->SetSizeDelta({420, 260});
            else
                s.world.SetScreenSize({1100, 700});
            return std::optional<Vec2>();
        },
        [](Scene& s, UiRect& r) {
            s.world.CreateObject("Child", &r.Object()).AddComponent<UiRect>();
            return std::optional<Vec2>();
        },
    };
    for (const Leaf& leaf : leaves) {
        SCOPED_TRACE(leaf.name);
        Scene s;
        UiRect& r = *(s.*leaf.rect);
        Tween::ScaleBy(r.Object(), {{"x", 0.7f}, {"y", 1.2f}, {"time", 0.25f}, {"looptype", LoopType::pingPong}});
        // A quiet frame or two between changes, and four after the last.
        for (size_t frame = 0; frame < 3 * std::size(changes) + 4; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            std::optional<Vec2> pivotAt;
            if (frame % 3 == 2 && frame / 3 < std::size(changes))
                s.changer->change = [&, f = &changes[frame / 3]] { pivotAt = (*f)(s, r); };
            std::vector<Vec2> before = Centres(s.world);
            const Vec3 scaleBefore = r.Object().LocalScale();
            s.world.Frame(kFrame);
            ASSERT_NE(r.Object().LocalScale(), scaleBefore); // rescaled in every frame
            ExpectScreenRectsCurrent(s.world);
            ExpectFreshLayout(s.world, before);
            if (pivotAt) {
                Vec3 p = r.Object().Position();
                ExpectNear({p.x, p.y}, *pivotAt);
            }
        }
    }
}
