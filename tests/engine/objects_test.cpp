// Copies of templates, look-ups of objects and components, and objects kept across scene loads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "temp_assets.hpp"
#include "test_support.hpp"

using namespace engine;

namespace {

// Notes its own lifetime steps, so a test can read them after a scene load or a copy.
struct Probe : Component {
    std::vector<std::string> seen;
    ObjRef target;
    void OnCreate() override { seen.push_back("create"); }
    void OnEnabled() override { seen.push_back("enabled"); }
    void OnFirstFrame() override { seen.push_back("first"); }
    static void Describe(ClassBuilder<Probe>& c) { c.Field("target", &Probe::target); }
};

ComponentRegistry& Reg() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Probe>("Test::Probe");
        return reg;
    }();
    return r;
}

const char* kKitchen = R"({
  "objects": [
    { "name": "Oven", "components": [ { "type": "Test::Probe" } ] },
    { "name": "Shelf", "active": false,
      "children": [ { "name": "Jar", "tag": "Spice", "components": [ { "type": "Test::Probe" } ] } ] },
    { "name": "Jar", "tag": "Spice", "components": [ { "type": "Test::Probe" } ] },
    { "name": "Sound", "children": [ { "name": "Music", "components": [ { "type": "Test::Probe" } ] } ] }
  ],
  "templates": [
    { "name": "Bread", "tag": "Loaf", "position": [9, 9, 0],
      "components": [ { "type": "Test::Probe", "target": { "ref": "templates/Bread/Crust" } } ],
      "children": [ { "name": "Crust", "position": [0, 1, 0],
                      "components": [ { "type": "Test::Probe", "target": { "ref": "Oven" } } ] } ] }
  ]
})";

const char* kStreet = R"({
  "objects": [ { "name": "Car", "components": [ { "type": "Test::Probe" } ] } ],
  "templates": [ { "name": "Cone" } ]
})";

struct Objects : ::testing::Test {
    testing_support::TempAssets assets;
    std::unique_ptr<World> world;

    Objects() {
        assets.Scene("Kitchen", kKitchen);
        assets.Scene("Street", kStreet);
        WorldConfig config;
        config.assets = assets.Dir();
        world = std::make_unique<World>(Reg(), config);
        world->LoadSceneNow("Kitchen");
    }
    SceneObject& At(std::string_view path) {
        SceneObject* o = world->FindByPath(path);
        if (!o) throw std::runtime_error("no object at " + std::string(path));
        return *o;
    }
    static Probe& ProbeOf(SceneObject& o) { return *o.GetComponent<Probe>(); }
};

TEST_F(Objects, ACopyIsNamedCloneAndRunsItsCreationStepInsideTheCall) {
    SceneObject& bread = At("templates/Bread");
    SceneObject& copy = world->Instantiate(bread, Vec3{1, 2, 0});
    EXPECT_EQ(copy.Name(), "Bread(Clone)");
    EXPECT_EQ(copy.Tag(), "Loaf");
    EXPECT_FALSE(copy.IsTemplate());
    EXPECT_EQ(copy.Position(), (Vec3{1, 2, 0}));
    ASSERT_EQ(copy.ChildCount(), 1u);
    SceneObject& crust = copy.Child(0);
    EXPECT_EQ(crust.Name(), "Crust"); // only the copied root is renamed
    EXPECT_EQ(crust.Position(), (Vec3{1, 3, 0}));
    EXPECT_EQ(ProbeOf(copy).seen, (std::vector<std::string>{"create", "enabled"}));
    EXPECT_EQ(ProbeOf(crust).seen, (std::vector<std::string>{"create", "enabled"}));
    EXPECT_TRUE(ProbeOf(bread).seen.empty()); // the template itself never comes alive

    // References inside the template lead into the copy; the others into the scene.
    EXPECT_EQ(ProbeOf(copy).target.Get(), &crust);
    EXPECT_EQ(ProbeOf(crust).target.Get(), &At("Oven"));

    world->Frame(testing_support::kFrame);
    EXPECT_EQ(ProbeOf(copy).seen.back(), "first");

    // A second copy has the same name; look-ups find the first one made.
    SceneObject& again = world->Instantiate(bread);
    EXPECT_EQ(again.Name(), "Bread(Clone)");
    EXPECT_EQ(again.Position(), (Vec3{9, 9, 0})); // where the template stands
    EXPECT_EQ(world->Find("Bread(Clone)"), &copy);
    EXPECT_EQ(world->Find("Bread"), nullptr); // templates are not scene objects
    EXPECT_EQ(world->Objects().back().get(), &again.Child(0));
}

TEST_F(Objects, ACopyUnderAParent) {
    SceneObject& oven = At("Oven");
    oven.SetPosition({10, 0, 0});
    SceneObject& copy = world->Instantiate(At("templates/Bread"), Vec3{1, 1, 0}, &oven);
    EXPECT_EQ(copy.Parent(), &oven);
    EXPECT_EQ(copy.Path(), "Oven/Bread(Clone)");
    EXPECT_EQ(copy.Position(), (Vec3{1, 1, 0})); // the position given is a world position
    EXPECT_EQ(world->FindByPath("Oven/Bread(Clone)/Crust"), &copy.Child(0));
}

TEST_F(Objects, OnlyTemplatesCanBeCopied) { EXPECT_THROW(world->Instantiate(At("Oven")), std::invalid_argument); }

TEST_F(Objects, ACopyThatCannotBeBuiltLeavesNothingBehind) {
    // The crust refers to the oven; once the oven is gone the copy fails as a whole.
    SceneObject& shelf = At("Shelf");
    world->Destroy(At("Oven"));
    world->Frame(testing_support::kFrame);
    size_t before = world->LiveObjectCount();
    EXPECT_THROW(world->Instantiate(At("templates/Bread"), std::nullopt, &shelf), std::runtime_error);
    EXPECT_EQ(world->LiveObjectCount(), before);
    ASSERT_EQ(shelf.ChildCount(), 1u); // no half-built copy left under the parent
    EXPECT_EQ(shelf.Child(0).Name(), "Jar");
    shelf.SetActive(true); // walks the children
    world->Frame(testing_support::kFrame);
    EXPECT_EQ(world->Find("Jar"), &shelf.Child(0));
}

TEST_F(Objects, LookUpsSearchActiveObjectsInCreationOrder) {
    SceneObject& shelfJar = At("Shelf/Jar");
    SceneObject& jar = At("Jar");
    SceneObject& oven = At("Oven");
    // The shelf's jar comes first in the file but its shelf is off.
    EXPECT_EQ(world->Find("Jar"), &jar);
    EXPECT_EQ(world->FindWithTag("Spice"), &jar);
    EXPECT_EQ(world->FindAllWithTag("Spice"), std::vector<SceneObject*>{&jar});
    EXPECT_EQ(world->FindComponent<Probe>(), oven.GetComponent<Probe>());

    At("Shelf").SetActive(true);
    EXPECT_EQ(world->Find("Jar"), &shelfJar);
    EXPECT_EQ(world->FindWithTag("Spice"), &shelfJar);
    EXPECT_EQ(world->FindAllWithTag("Spice"), (std::vector<SceneObject*>{&shelfJar, &jar}));

    oven.SetActive(false);
    EXPECT_EQ(world->Find("Oven"), nullptr);
    EXPECT_EQ(world->FindComponent<Probe>(), shelfJar.GetComponent<Probe>());
    EXPECT_EQ(world->FindComponentByClass("Test::Probe"), shelfJar.GetComponent<Probe>());

    // An object made later comes after the scene's objects of the same name.
    SceneObject& late = world->CreateObject("Jar");
    shelfJar.SetActive(false);
    jar.SetActive(false);
    EXPECT_EQ(world->Find("Jar"), &late);
    EXPECT_EQ(world->FindWithTag("Loaf"), nullptr);
    EXPECT_EQ(world->Find("Nobody"), nullptr);
}

TEST_F(Objects, FindByPathWalksFromARootAndSeesInactiveObjects) {
    struct Case {
        const char* path;
        const char* found; // the object's path, or null for none
    };
    const std::vector<Case> cases{
        {"Oven", "Oven"},
        {"Shelf", "Shelf"},
        {"Shelf/Jar", "Shelf/Jar"}, // under an inactive parent
        {"Jar", "Jar"},
        {"Sound/Music", "Sound/Music"},
        {"Music", nullptr}, // not a root
        {"Shelf/Nope", nullptr},
        {"Nope/Jar", nullptr},
        {"Shelf/Jar/Deeper", nullptr},
        {"", nullptr},
        {"Shelf/", nullptr},
        {"/Jar", nullptr},
        {"templates/Bread", "Bread"},
        {"templates/Bread/Crust", "Bread/Crust"},
        {"Bread", nullptr},
    };
    for (const Case& c : cases) {
        SceneObject* o = world->FindByPath(c.path);
        EXPECT_EQ(o ? o->Path() : "none", c.found ? c.found : "none") << "\"" << c.path << "\"";
    }
}

TEST_F(Objects, KeptObjectsSurviveASceneLoadAndTheOthersGo) {
    SceneObject& music = At("Sound/Music");
    world->KeepAcrossScenes(music); // keeps its whole root
    ObjRef sound = At("Sound").Ref(), oven = At("Oven").Ref(), bread = At("templates/Bread").Ref();
    world->Frame(testing_support::kFrame);

    world->LoadSceneNow("Street");
    EXPECT_EQ(world->SceneName(), "Street");
    EXPECT_TRUE(sound);
    EXPECT_EQ(world->FindByPath("Sound/Music"), &music);
    EXPECT_EQ(ProbeOf(music).seen, (std::vector<std::string>{"create", "enabled", "first"})); // not made again
    EXPECT_FALSE(oven);
    EXPECT_FALSE(bread);
    EXPECT_EQ(world->FindByPath("templates/Bread"), nullptr);
    EXPECT_NE(world->FindByPath("templates/Cone"), nullptr);
    std::vector<std::string> names;
    for (auto& o : world->Objects()) names.push_back(o->Path());
    EXPECT_EQ(names, (std::vector<std::string>{"Sound", "Sound/Music", "Car"}));

    // A load asked for during a frame happens at its end.
    world->LoadScene("Kitchen");
    EXPECT_NE(world->Find("Car"), nullptr);
    world->Frame(testing_support::kFrame);
    EXPECT_EQ(world->Find("Car"), nullptr);
    EXPECT_NE(world->Find("Oven"), nullptr);
    EXPECT_EQ(world->FindByPath("Sound/Music"), &music);
}

} // namespace

namespace {

// World values are kept between changes; every change of the object or of anything above
// it must show at once, however deep.
TEST(Transforms, WorldValuesFollowEveryChangeAboveAtOnce) {
    World world(Reg(), WorldConfig{});
    SceneObject& top = world.CreateObject("top");
    SceneObject& mid = world.CreateObject("mid");
    SceneObject& leaf = world.CreateObject("leaf");
    SceneObject& other = world.CreateObject("other");
    mid.SetParent(&top);
    leaf.SetParent(&mid);
    leaf.SetLocalPosition({1, 0, 0});
    other.SetPosition({10, 0, 0});
    auto near = [](Vec3 a, Vec3 b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; };
    ASSERT_TRUE(near(leaf.Position(), {1, 0, 0}));

    struct Step {
        const char* what;
        std::function<void()> change;
        Vec3 position;
        float scaleX;
    };
    const Step steps[] = {
        {"top moved",
         [&] {
             top.SetPosition({0, 2, 0});
         },
         {1, 2, 0},
         1},
        {"mid scaled",
         [&] {
             mid.SetLocalScale({3, 3, 1});
         },
         {3, 2, 0},
         3},
        {"top turned a quarter",
         [&] {
             top.SetLocalEulerAngles({0, 0, 90});
         },
         {0, 5, 0},
         3},
        {"leaf moved",
         [&] {
             leaf.SetLocalPosition({0, 0, 0});
         },
         {0, 2, 0},
         3},
        {"mid re-parented under other, keeping its world place", [&] { mid.SetParent(&other); }, {0, 2, 0}, 3},
        {"other moved",
         [&] {
             other.SetPosition({11, 0, 0});
         },
         {1, 2, 0},
         3},
        {"mid re-parented to the root, local values kept", [&] { mid.SetParent(nullptr, false); }, {-10, 2, 0}, 3},
    };
    for (const Step& s : steps) {
        leaf.Position(); // hold the old value before the change
        s.change();
        EXPECT_TRUE(near(leaf.Position(), s.position))
            << s.what << ": at " << leaf.Position().x << ", " << leaf.Position().y;
        EXPECT_NEAR(leaf.LossyScale().x, s.scaleX, 1e-4f) << s.what;
    }
}

// Scaling an object leaves its own world position as it was, so that value is kept;
// everything else must still show each change at once, also when the position was stale
// before the scale.
TEST(Transforms, ScalingAnObjectKeepsOnlyWhatItCannotMove) {
    World world(Reg(), WorldConfig{});
    SceneObject& top = world.CreateObject("top");
    SceneObject& leaf = world.CreateObject("leaf");
    leaf.SetParent(&top);
    top.SetPosition({5, 1, 0});
    top.SetLocalEulerAngles({0, 0, 30});
    top.SetLocalScale({2, 2, 1});
    leaf.SetLocalPosition({1, 0.5f, 0});
    // What the world values must be, worked out afresh from the local values each time.
    auto expectFresh = [&](const char* what) {
        EXPECT_EQ(leaf.Position(), top.TransformPoint(leaf.LocalPosition())) << what;
        EXPECT_TRUE(leaf.Rotation() == top.Rotation() * leaf.LocalRotation()) << what;
        EXPECT_EQ(leaf.LossyScale(), Scaled(top.LossyScale(), leaf.LocalScale())) << what;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"leaf scaled",
         [&] {
             leaf.SetLocalScale({3, 3, 1});
         }},
        {"leaf turned",
         [&] {
             leaf.SetLocalEulerAngles({0, 0, 45});
         }},
        {"leaf turned in world terms",
         [&] {
             leaf.SetRotation(Quat::Euler({0, 0, 10}));
         }},
        {"top moved, then leaf scaled",
         [&] {
             top.SetPosition({-2, 4, 0});
             leaf.SetLocalScale({0.5f, 0.5f, 1});
         }},
        {"top turned, then leaf scaled",
         [&] {
             top.SetLocalEulerAngles({0, 0, -60});
             leaf.SetLocalScale({1, 2, 1});
         }},
        {"top scaled, then leaf turned",
         [&] {
             top.SetLocalScale({4, 1, 1});
             leaf.SetLocalEulerAngles({0, 0, 90});
         }},
        {"leaf moved, then turned",
         [&] {
             leaf.SetLocalPosition({-3, 2, 0});
             leaf.SetLocalEulerAngles({0, 0, 5});
         }},
    };
    for (const Step& s : steps) {
        expectFresh("before");
        s.change();
        expectFresh(s.what);
    }
}

} // namespace
