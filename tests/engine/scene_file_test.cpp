// Bad scene files: each is refused as a whole with a message naming the file, the object,
// the component and the field, and the scene that was loaded before stays as it was.
#include <gtest/gtest.h>

#include "temp_assets.hpp"
#include "test_support.hpp"

using namespace engine;
using testing_support::Recorder;

namespace {

// A field type whose reader fails with an exception of its own, as a careless one might.
struct Grumpy {
    int mood = 0;
};

} // namespace

// The specialization sits outside the unnamed namespace because it must be declared in a namespace
// that encloses FieldTraits itself. It also has to come before Links describes a Grumpy field,
// which is where it is first needed.
template <>
struct engine::FieldTraits<Grumpy> {
    static constexpr const char* kName = "grumpy";
    // at() throws the JSON library's own exception when "mood" is absent, and get<int>() does when
    // it is not a number. Neither is a SceneError, so the {"mud": 1} case below passes only if the
    // loader turns this exception into one that names the object, the component and the field.
    static void Read(const Json& j, Grumpy& v, LoadContext&) { v.mood = j.at("mood").get<int>(); }
};

namespace {

// A component with the kinds of fields that refer to other things in a scene.
struct Links : Component {
    // Written in a scene as {"ref": "path"}. The path must name exactly one object of the scene
    // being loaded: none or two is a fault.
    ObjRef target;
    std::vector<ObjRef> targets;
    // The entry may name a component class beside the path. Without one, the object must have a
    // Recorder; with one, the class named must also be a Recorder, so "BoxCollider" is refused
    // even though Kitchen has that component.
    CompRef<Recorder> recorder;
    // Two kinds of trouble are kept apart: a path that leaves the assets folder refuses the scene,
    // while a file that is missing or unreadable loads with a warning and a length of 0.
    AudioClip sound;
    Grumpy grumpy;
    static void Describe(ClassBuilder<Links>& c) {
        // These strings are both the keys looked up in the scene text and the names the messages
        // quote, as in "field target", so renaming one means changing the cases below too.
        c.Field("target", &Links::target)
            .Field("targets", &Links::targets)
            .Field("recorder", &Links::recorder)
            .Field("sound", &Links::sound)
            .Field("grumpy", &Links::grumpy);
    }
};

// The registry is built once, on the first call, and every fixture's world is made from it. The
// strings given to Add are the "type" values the scenes use, and the error messages are expected
// to repeat them.
ComponentRegistry& Reg() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Recorder>("Test::Recorder");
        reg.Add<Links>("Test::Links");
        return reg;
    }();
    return r;
}

// The scene that has to survive every refused load. It has a nested object, a collider and a
// template, so that losing or doubling any of these shows up. No bad scene defines "Keeper", which
// makes finding that name a sign that this scene is still the loaded one.
const char* kGood = R"({
  "objects": [
    { "name": "Keeper", "components": [ { "type": "BoxCollider" }, { "type": "Test::Recorder", "label": "k" } ],
      "children": [ { "name": "Hat", "components": [ { "type": "SpriteRenderer", "sprite": "art/pie.svg" } ] } ] }
  ],
  "templates": [ { "name": "Pie", "components": [ { "type": "CircleCollider" } ] } ]
})";

// A scene whose object "Kitchen/Pot" carries the given component entry, after a sound object.
std::string PotWith(const std::string& component) {
    // The entry is pasted in as it stands, so it must be valid JSON for the intended fault to be
    // the one reported. Kitchen has a BoxCollider and no Recorder on purpose: the reference cases
    // need an object that exists but lacks the component asked for.
    return R"({ "objects": [
      { "name": "Kitchen", "components": [ { "type": "BoxCollider" } ],
        "children": [ { "name": "Pot", "components": [ )" +
           component + R"( ] } ] } ] })";
}

struct SceneFiles : ::testing::Test {
    testing_support::TempAssets assets;
    // Declared after assets, so it is destroyed first and the world never outlives the object that
    // manages its files.
    std::unique_ptr<World> world;

    SceneFiles() {
        // Must be written before the scene loads: Hat names this picture, and a missing one would
        // put a warning in the log that later tests expect to be empty.
        assets.Write("art/pie.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        // No scene names this file until the bad sound test, which needs a file that exists but is
        // not a WAV.
        assets.Write("sounds/noise.wav", "this is not a sound");
        assets.Scene("Good", kGood);
        WorldConfig config;
        config.assets = assets.Dir();
        world = std::make_unique<World>(Reg(), config);
        world->Log().SetEcho(false);
        // LoadSceneNow loads within the call and throws SceneError on a fault, unlike LoadScene,
        // which leaves the work to the next Frame and the fault to FatalError.
        world->LoadSceneNow("Good");
        world->Frame(testing_support::kFrame);
    }
    // A snapshot in plain strings, so it stays valid whatever happens to the objects. Vectors
    // compare element by element, so a changed order counts as a difference as well as a lost or
    // extra object. The prefix keeps a template apart from a live object of the same name.
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (auto& o : world->Objects()) out.push_back(o->Path());
        for (auto& o : world->Templates()) out.push_back("templates/" + o->Path());
        return out;
    }
};

TEST_F(SceneFiles, ABadFileIsRefusedWithAMessageNamingWhereItIsWrong) {
    struct Case {
        const char* what;
        // The whole file, not just a component. Faults outside a component, such as a bad key in
        // the scene or a bad piece path, cannot be put through PotWith.
        std::string text;
        std::vector<std::string> fragments; // each must appear in the message
    };
    const std::vector<Case> cases{
        {"broken JSON",
         "{\n  \"objects\": [\n    { \"name\": \"A\", }\n  ]\n}",
         {"Bad.json:3:20: ", "broken JSON", "unexpected '}'"}},
        {"broken JSON on the first line", "{ \"objects\": [ , ] }", {"Bad.json:1:16: ", "broken JSON"}},
        {"an empty file", "", {"Bad.json:1:1: ", "broken JSON"}},
        {"not a JSON object", "[1, 2]", {"one JSON object, got an array"}},
        {"unknown key in the scene", R"({"objects": [], "object": []})", {"unknown key \"object\" in the scene"}},
        {"unknown component",
         PotWith(R"({"type": "Test::Nope"})"),
         {"object \"Kitchen/Pot\"", "unknown component class \"Test::Nope\""}},
        {"component without a type", PotWith(R"({"label": "x"})"), {"object \"Kitchen/Pot\"", "\"type\""}},
        {"unknown field",
         PotWith(R"({"type": "Test::Recorder", "lable": "x"})"),
         {"object \"Kitchen/Pot\"", "component Test::Recorder", "unknown field \"lable\"", "(fields: label)"}},
        {"wrong type",
         PotWith(R"({"type": "SpriteRenderer", "sortingOrder": "high"})"),
         {"object \"Kitchen/Pot\"", "component SpriteRenderer", "field sortingOrder",
          "expected an integer, got a string"}},
        {"wrong type inside a vector",
         PotWith(R"({"type": "BoxCollider", "size": [1, "wide"]})"),
         {"object \"Kitchen/Pot\"", "component BoxCollider", "field size", "y must be a number, got a string"}},
        {"wrong type of the enabled flag",
         PotWith(R"({"type": "BoxCollider", "enabled": 1})"),
         {"object \"Kitchen/Pot\"", "component BoxCollider", "\"enabled\" must be a boolean"}},
        {"integer too large",
         PotWith(R"({"type": "SpriteRenderer", "sortingOrder": 18446744073709551615})"),
         {"component SpriteRenderer", "field sortingOrder", "out of range"}},
        {"number too large",
         PotWith(R"({"type": "CircleCollider", "radius": 1e39})"),
         {"component CircleCollider", "field radius", "too large"}},
        {"dangling object reference",
         PotWith(R"({"type": "Test::Links", "target": {"ref": "Kitchen/Nobody"}})"),
         {"object \"Kitchen/Pot\"", "component Test::Links", "field target", "no object \"Kitchen/Nobody\""}},
        {"dangling reference in a list",
         PotWith(R"({"type": "Test::Links", "targets": [{"ref": "Kitchen"}, {"ref": "Keeper"}]})"),
         {"field targets", "element 1", "no object \"Keeper\""}}, // the scene being replaced does not count
        {"reference to a missing component",
         PotWith(R"({"type": "Test::Links", "recorder": {"ref": "Kitchen"}})"),
         {"object \"Kitchen/Pot\"", "component Test::Links", "field recorder", "\"Kitchen\" has no Test::Recorder"}},
        {"reference naming a missing component",
         PotWith(R"({"type": "Test::Links", "recorder": {"ref": "Kitchen", "component": "Test::Recorder"}})"),
         {"field recorder", "\"Kitchen\" has no Test::Recorder"}},
        {"reference to a component of another class",
         PotWith(R"({"type": "Test::Links", "recorder": {"ref": "Kitchen", "component": "BoxCollider"}})"),
         {"field recorder", "BoxCollider is not a Test::Recorder"}},
        {"sprite outside the assets",
         PotWith(R"({"type": "SpriteRenderer", "sprite": "../pie.svg"})"),
         {"field sprite", "bad sprite path \"../pie.svg\"", "leaves the assets folder"}},
        {"sprite far outside the assets",
         PotWith(R"({"type": "SpriteRenderer", "sprite": "art/../../../etc/passwd"})"),
         {"object \"Kitchen/Pot\"", "field sprite", "bad sprite path", "leaves the assets folder"}},
        {"sprite at an absolute path",
         PotWith(R"({"type": "SpriteRenderer", "sprite": "/etc/passwd"})"),
         {"field sprite", "bad sprite path \"/etc/passwd\"", "absolute"}},
        {"sprite path with a NUL",
         PotWith(R"({"type": "SpriteRenderer", "sprite": "art/pie.svg\u0000/../../etc/passwd"})"),
         {"field sprite", "bad sprite path \"art/pie.svg\\x00/../../etc/passwd\"", "NUL"}},
        {"sprite path with a backslash",
         PotWith(R"({"type": "SpriteRenderer", "sprite": "..\\pie.svg"})"),
         {"field sprite", "backslash"}},
        {"sound outside the assets",
         PotWith(R"({"type": "Test::Links", "sound": "../../etc/passwd"})"),
         {"component Test::Links", "field sound", "bad sound path", "leaves the assets folder"}},
        {"sound at an absolute path",
         PotWith(R"({"type": "Test::Links", "sound": "/dev/zero"})"),
         {"field sound", "bad sound path \"/dev/zero\"", "absolute"}},
        {"animation controller outside the assets",
         PotWith(R"({"type": "AnimationController", "controller": "../../etc/passwd"})"),
         {"component AnimationController", "field controller", "bad animation controller path",
          "leaves the assets folder"}},
        {"animation controller at an absolute path",
         PotWith(R"({"type": "AnimationController", "controller": "/etc/passwd"})"),
         {"field controller", "bad animation controller path", "absolute"}},
        {"piece outside the assets",
         R"({"objects": [{"include": "../../../etc/passwd"}]})",
         {"bad piece path \"../../../etc/passwd\"", "leaves the assets folder"}},
        {"piece at an absolute path",
         R"({"objects": [{"include": "/etc/passwd"}]})",
         {"bad piece path \"/etc/passwd\"", "absolute"}},
        {"piece path with a NUL",
         R"({"objects": [{"include": "pieces/p.json\u0000"}]})",
         {"bad piece path \"pieces/p.json\\x00\"", "NUL"}},
        {"unknown enumeration name",
         PotWith(R"({"type": "RigidBody", "bodyType": "Flying"})"),
         {"object \"Kitchen/Pot\"", "component RigidBody", "field bodyType", "unknown enumeration name \"Flying\""}},
        {"unknown enumeration number",
         PotWith(R"({"type": "RigidBody", "bodyType": 7})"),
         {"component RigidBody", "field bodyType", "no enumeration value 7"}},
        {"a field reader failing in its own way",
         PotWith(R"({"type": "Test::Links", "grumpy": {"mud": 1}})"),
         {"object \"Kitchen/Pot\"", "component Test::Links", "field grumpy", "mood"}},
        {"unknown key in an object",
         R"({"objects": [{"name": "Pan", "colour": "red"}]})",
         {"object \"Pan\"", "unknown key \"colour\" in an object"}},
        {"object without a name",
         R"({"objects": [{"name": "Pan", "children": [{"tag": "x"}]}]})",
         {"object \"Pan/?\"", "non-empty \"name\""}},
        {"bad position",
         R"({"objects": [{"name": "Pan", "position": [1, "up"]}]})",
         {"object \"Pan\"", "field position", "y must be a number"}},
        {"bad rotation",
         R"({"objects": [{"name": "Pan", "rotation": 1e40}]})",
         {"object \"Pan\"", "field rotation", "too large"}},
        {"fault in a template",
         R"({"objects": [{"name": "Pan"}], "templates": [{"name": "Pie", "components": [{"type": "Test::Recorder", "label": 3}]}]})",
         {"object \"templates/Pie\"", "component Test::Recorder", "field label", "expected a string, got an integer"}},
        {"reference to a name two objects share",
         R"({"objects": [{"name": "Twin"}, {"name": "Twin"},
             {"name": "Pan", "components": [{"type": "Test::Links", "target": {"ref": "Twin"}}]}]})",
         {"object \"Pan\"", "field target", "names more than one object"}},
    };
    const std::vector<std::string> before = Paths();
    // Counted apart from the paths because a half-built scene could leave colliders in the physics
    // world while the object list looks right. Kitchen's own BoxCollider is sound and comes before
    // the faulty Pot, so building as it reads would raise this number.
    const size_t colliders = world->Physics().ColliderCount();
    // The cases share one world and "Good" is not loaded again in between, so each refusal has to
    // leave it whole for the next, and a failure carries the name of the case that caused it.
    for (const Case& c : cases) {
        // Each case overwrites the same Bad.json, so the loader has to read the file afresh every
        // time.
        std::filesystem::path file = assets.Scene("Bad", c.text);
        std::string message;
        // Only SceneError is caught. An exception of another type, such as the one Grumpy's reader
        // throws, would leave the loop and fail the test.
        try {
            world->LoadSceneNow("Bad");
        } catch (const SceneError& e) {
            message = e.what();
        }
        // Fatal on purpose: if the file was accepted, the bad scene has replaced "Good" and the
        // comparisons for all later cases would mean nothing.
        ASSERT_FALSE(message.empty()) << c.what << ": the file was taken";
        // rfind with a start of 0 can match only at the very beginning, so this checks that the
        // message opens with the full path of the file.
        EXPECT_EQ(message.rfind(file.string(), 0), 0u) << c.what << ": " << message;
        for (const std::string& f : c.fragments)
            EXPECT_NE(message.find(f), std::string::npos) << c.what << ": \"" << f << "\" not in: " << message;
        // Nothing of the bad file exists and the scene before it is whole.
        EXPECT_EQ(Paths(), before) << c.what;
        EXPECT_EQ(world->SceneName(), "Good") << c.what;
        EXPECT_EQ(world->Physics().ColliderCount(), colliders) << c.what;
    }
    // The old scene must still run after all the refusals, not just be listed. The empty log shows
    // that a refusal is reported through the exception alone.
    world->Frame(testing_support::kFrame);
    EXPECT_EQ(Paths(), before);
    EXPECT_TRUE(world->Log().Warnings().empty());
}

// A picture or sound that is missing or cannot be read does not stop the game: the scene
// loads, the picture draws nothing and the sound stays silent, and the log names the file
// once, however often scenes naming it load.
TEST_F(SceneFiles, AMissingPictureOrABadSoundLoadsWithOneWarningNamingTheFile) {
    struct Case {
        const char* what;
        std::string component;
        std::string file; // below the assets folder
        std::string says;
    };
    // The lengths 24 and 22 are spelled out because the bytes contain NULs, at which a string made
    // from the bare literal would end. The data chunk announces 0xff, that is 255 bytes, but only
    // the two bytes "ab" follow, which makes the file cut short.
    assets.Write("sounds/short.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24) +
                                         std::string("\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\xff\0\0\0ab", 22));
    const std::vector<Case> cases{
        {"missing sprite file", R"({"type": "SpriteRenderer", "sprite": "art/nothing.svg"})", "art/nothing.svg",
         "missing sprite file"},
        {"missing sound file", R"({"type": "Test::Links", "sound": "sounds/ding.wav"})", "sounds/ding.wav",
         "missing sound file"},
        {"sound file that is no sound", R"({"type": "Test::Links", "sound": "sounds/noise.wav"})", "sounds/noise.wav",
         "not a WAV file"},
        {"sound file cut short", R"({"type": "Test::Links", "sound": "sounds/short.wav"})", "sounds/short.wav",
         "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the count below belongs to this case alone. Each case names a different
        // file, so a file already reported in an earlier case cannot hide a warning expected here.
        world->Log().Clear();
        const std::filesystem::path scene = assets.Scene("Odd", PotWith(c.component));
        // Three loads of the same scene must give one warning in total, not one per load.
        for (int load = 0; load < 3; ++load) {
            ASSERT_NO_THROW(world->LoadSceneNow("Odd"));
            world->Frame(testing_support::kFrame);
        }
        EXPECT_EQ(world->SceneName(), "Odd");
        ASSERT_NE(world->FindByPath("Kitchen/Pot"), nullptr);
        // Fatal, because the next line reads element 0.
        ASSERT_EQ(world->Log().Warnings().size(), 1u);
        const std::string& line = world->Log().Warnings()[0];
        EXPECT_NE(line.find(scene.string()), std::string::npos) << line;
        EXPECT_NE(line.find((assets.Dir() / c.file).string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        // The sprite case has no Links component, so this finds nothing there and the sound checks
        // are skipped.
        if (auto* links = world->FindComponent<Links>()) {
            // The field keeps the path as the scene wrote it, below the assets folder, while the
            // warning gives the full path.
            EXPECT_EQ(links->sound.path, c.file);
            EXPECT_EQ(links->sound.seconds, 0.0) << "a sound that cannot be read has no length";
        }
    }
}

// A copy of a template made in play is built from what the scene's load found out about its
// files: the sound keeps the length read then, and a picture or sound that was missing is
// not looked for again (so gives no second warning), even when the files have changed since.
TEST_F(SceneFiles, TemplateCopiesUseTheFilesAsTheSceneLoadFoundThem) {
    // Like the short file above, but the data chunk announces 2 bytes and two follow, so it can be
    // read. The returned path is kept so that the file can be deleted later.
    const auto tone =
        assets.Write("sounds/tone.wav", std::string("RIFF\x26\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24) +
                                            std::string("\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x02\0\0\0ab", 22));
    // The sounds and the picture are named only by templates, so the two warnings expected next
    // show that loading a scene looks up the files of its templates too, before any copy is made.
    assets.Scene("Bells", R"({ "objects": [ { "name": "Tower" } ], "templates": [
      { "name": "Bell", "components": [ { "type": "Test::Links", "sound": "sounds/tone.wav" } ] },
      { "name": "Ghost", "components": [ { "type": "Test::Links", "sound": "sounds/ding.wav" },
                                         { "type": "SpriteRenderer", "sprite": "art/ghost.svg" } ] } ] })");
    world->Log().Clear();
    ASSERT_NO_THROW(world->LoadSceneNow("Bells"));
    ASSERT_EQ(world->Log().Warnings().size(), 2u); // the missing sound and the missing picture
    const double seconds = world->FindByPath("templates/Bell")->GetComponent<Links>()->sound.seconds;
    // Without this, a length of 0 would make the comparisons with the copies below pass without
    // proving anything.
    ASSERT_GT(seconds, 0.0);

    // With the file gone, a copy that read it again could not get the same length.
    std::filesystem::remove(tone);
    // The missing sound now exists but is no WAV, so looking for it again would bring a new
    // warning and break the final count of 2.
    assets.Write("sounds/ding.wav", "this is not a sound either");
    for (int copy = 0; copy < 3; ++copy) {
        SceneObject& bell = world->Instantiate(*world->FindByPath("templates/Bell"));
        EXPECT_EQ(bell.GetComponent<Links>()->sound.seconds, seconds);
        SceneObject& ghost = world->Instantiate(*world->FindByPath("templates/Ghost"));
        EXPECT_EQ(ghost.GetComponent<Links>()->sound.path, "sounds/ding.wav");
        EXPECT_EQ(ghost.GetComponent<Links>()->sound.seconds, 0.0);
        world->Frame(testing_support::kFrame);
    }
    EXPECT_EQ(world->Log().Warnings().size(), 2u);
}

TEST_F(SceneFiles, AMissingFileOrABadNameIsRefused) {
    struct Case {
        // A std::string and not a char pointer, so that it can carry the name with a NUL inside.
        std::string scene;
        const char* fragment;
    };
    // The count covers 4 letters, the NUL and 17 more characters. Cut off at the NUL, the name
    // would read "Good", a scene that exists, so the check has to look at the full length.
    const std::string withNul("Good\0/../../etc/passwd", 22);
    for (const Case& c :
         {Case{"Nowhere", "Nowhere.json: cannot read the scene file"}, Case{"../Good", "not a plain scene name"},
          Case{"", "not a plain scene name"}, Case{"../../../etc/passwd", "not a plain scene name"},
          Case{"/etc/passwd", "not a plain scene name"}, Case{withNul, "not a plain scene name"}}) {
        try {
            world->LoadSceneNow(c.scene);
            // Does not end the test, so the remaining names are still tried.
            ADD_FAILURE() << "\"" << c.scene << "\" was loaded";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
        EXPECT_EQ(world->SceneName(), "Good");
        EXPECT_NE(world->Find("Keeper"), nullptr);
    }
}

TEST_F(SceneFiles, ABadSceneAskedForDuringAFrameStopsTheGameAndKeepsTheScene) {
    assets.Scene("Bad", PotWith(R"({"type": "Test::Nope"})"));
    // Taken before the failed load and tested after it: the reference has to still hold, which
    // finding an object named "Keeper" again would not show, since a rebuilt one would pass too.
    ObjRef keeper = world->Find("Keeper")->Ref();
    // Only asks for the scene. The load happens inside Frame, where a fault is stored in
    // FatalError and not thrown to the caller.
    world->LoadScene("Bad");
    world->Frame(testing_support::kFrame);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(world->FatalError().has_value());
    EXPECT_NE(world->FatalError()->find("unknown component class \"Test::Nope\""), std::string::npos);
    EXPECT_TRUE(keeper);
    EXPECT_EQ(world->SceneName(), "Good");
}

TEST_F(SceneFiles, ASceneNameOutsideTheScenesAskedForDuringAFrameIsToldOnceNamingTheAskingScene) {
    world->LoadScene("../../../etc/passwd");
    world->Frame(testing_support::kFrame);
    ASSERT_TRUE(world->FatalError().has_value());
    EXPECT_NE(world->FatalError()->find("\"../../../etc/passwd\" is not a plain scene name"), std::string::npos)
        << *world->FatalError();
    // A bad name has no file to point at, so the message names the scene that was loaded when the
    // request was made.
    EXPECT_NE(world->FatalError()->find("asked for in scene \"Good\""), std::string::npos) << *world->FatalError();
    EXPECT_TRUE(world->Log().Warnings().empty()) << "the fault is told once, by whoever stops the world";
    EXPECT_EQ(world->SceneName(), "Good");
}

TEST_F(SceneFiles, AGoodFileAfterABadOneLoads) {
    assets.Scene("Bad", PotWith(R"({"type": "Test::Nope"})"));
    EXPECT_THROW(world->LoadSceneNow("Bad"), SceneError);
    // The same name as the refused file, now with sound contents, so neither the earlier failure
    // nor the earlier text may be remembered.
    assets.Scene("Bad", PotWith(R"({"type": "Test::Links", "target": {"ref": "Kitchen"}})"));
    world->LoadSceneNow("Bad");
    SceneObject* pot = world->FindByPath("Kitchen/Pot");
    ASSERT_NE(pot, nullptr);
    // The reference points at Pot's own parent and must resolve to the very object that the new
    // scene holds.
    EXPECT_EQ(pot->GetComponent<Links>()->target.Get(), world->Find("Kitchen"));
    // "Keeper" exists only in the first scene, so its absence shows that the scene was replaced
    // and not added to.
    EXPECT_EQ(world->Find("Keeper"), nullptr);
}

} // namespace
