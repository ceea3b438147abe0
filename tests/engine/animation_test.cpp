// Animation controllers: flags switching states, clips animating children, events once per
// pass, a disabled controller standing still, and bad controller files refusing the scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <algorithm>
#include <fstream>

#include "engine/animation.hpp"
#include "test_support.hpp"

using namespace engine;

namespace {

// Drives AnimationController components through real World frames and checks the states they
// report, the children their clips change and the methods their clip events call. The Animations
// fixture loads the Bakery scene into a new World for each of its tests and steps it with Run,
// while Cutter components record the events. BadControllers loads a faulty controller over Bakery
// and expects a SceneError that leaves Bakery in place. Clip time moves with the frames, so the
// frame counts in the tests are exact.
constexpr double kStep = 0.25; // exact in binary, so clip times land on keys

// Counts the calls that clip events make.
struct Cutter : Component {
    int done = 0;
    std::vector<std::string> said;
    void OnCutDone() { ++done; }
    void Say(std::string s) { said.push_back(std::move(s)); }
    // Clip events find their method by these strings, so a changed name here no longer matches the
    // clip files.
    static void Describe(ClassBuilder<Cutter>& c) {
        c.Method("OnCutDone", &Cutter::OnCutDone).Method("Say", &Cutter::Say);
    }
};

ComponentRegistry& Reg() {
    // Built once, on the first call, and then used for each World in these tests; scene files name
    // the component as "Test::Cutter".
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        RegisterEngineComponents(reg);
        reg.Add<Cutter>("Test::Cutter");
        return reg;
    }();
    return r;
}

std::filesystem::path AssetsDir() { return testing_support::FixturesDir() / "animations"; }

struct Animations : ::testing::Test {
    World world{Reg(), WorldConfig{AssetsDir()}};
    void SetUp() override {
        world.Log().SetEcho(false);
        world.LoadSceneFile(AssetsDir() / "scenes" / "Bakery.json", "Bakery");
    }
    void Run(int frames) {
        // Four frames make one second of clip time.
        for (int i = 0; i < frames; ++i) world.Frame(kStep);
    }
    // Both pointers are dereferenced unchecked, so the path must name an existing object that
    // carries the component.
    AnimationController& Ctrl(const char* path) { return *world.FindByPath(path)->GetComponent<AnimationController>(); }
    Cutter& Events(const char* path) { return *world.FindByPath(path)->GetComponent<Cutter>(); }
};

TEST_F(Animations, FlagsSwitchStatesAndFallBackWhenTheClipHasEnded) {
    AnimationController& bun = Ctrl("Bun");
    EXPECT_EQ(bun.StateName(), "Idle");
    EXPECT_FALSE(bun.GetBool("isCutting"));
    EXPECT_TRUE(bun.GetBool("isShiny")); // declared default
    Run(2);
    EXPECT_EQ(bun.StateName(), "Idle");

    bun.SetBool("isCutting", true);
    EXPECT_TRUE(bun.GetBool("isCutting"));
    Run(1);
    EXPECT_EQ(bun.StateName(), "Cutting");
    // The frame that switches state also advances the new clip, so the state time is already 0.25
    // and not 0.
    EXPECT_DOUBLE_EQ(bun.StateTime(), kStep);

    // Clearing the flag mid-clip does not leave: the way back waits for the clip's end.
    bun.SetBool("isCutting", false);
    Run(2);
    EXPECT_EQ(bun.StateName(), "Cutting");
    Run(1); // reaches the end (1 s)
    EXPECT_EQ(bun.StateName(), "Cutting");
    // The fourth frame brought the clip to 1 s but its transition check came before that; this
    // fifth frame finds the clip ended and the flag clear, and leaves.
    Run(1);
    EXPECT_EQ(bun.StateName(), "Idle");
    EXPECT_EQ(Ctrl("Bun2").StateName(), "Idle"); // flags belong to each controller, not to the shared file
}

TEST_F(Animations, ClipMovesColoursSwapsAndShowsChildren) {
    AnimationController& bun = Ctrl("Bun");
    SceneObject& top = *world.FindByPath("Bun/Top");
    SceneObject& crumb = *world.FindByPath("Bun/Top/Crumb");
    auto& sprite = *top.GetComponent<SpriteRenderer>();
    bun.SetBool("isCutting", true);

    Run(2); // 0.5 s into the clip
    // The clip moves Top to (2, 1, 0) in one second, so half way it stands at x 1 and y 0.5.
    EXPECT_FLOAT_EQ(top.LocalPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(top.LocalPosition().y, 0.5f);
    EXPECT_FLOAT_EQ(sprite.color.g, 0.5f);
    EXPECT_FLOAT_EQ(sprite.color.r, 1.0f);
    EXPECT_EQ(sprite.sprite.path, "art/cut.svg");
    EXPECT_FALSE(crumb.ActiveSelf());

    Run(1); // 0.75 s
    EXPECT_TRUE(crumb.ActiveSelf());
    // These frames bring the total to 1.5 s, past the 1 s clip, and the last values must stay.
    Run(3); // held at the end
    EXPECT_EQ(top.LocalPosition(), (Vec3{2, 1, 0}));
    EXPECT_EQ(sprite.color, (Color{1, 0, 0, 1}));
    // An empty log also shows that the clip found its children and its event methods on this
    // object.
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(Animations, EndEventCallsTheMethodOncePerPass) {
    AnimationController& bun = Ctrl("Bun");
    Cutter& cutter = Events("Bun");
    bun.SetBool("isCutting", true);
    // At 0.75 s the event inside the clip has fired and the one at its end has not.
    Run(3);
    EXPECT_EQ(cutter.done, 0);
    EXPECT_EQ(cutter.said, (std::vector<std::string>{"half"}));
    Run(1);
    EXPECT_EQ(cutter.done, 1);
    Run(5); // resting at the end does not repeat it
    EXPECT_EQ(cutter.done, 1);

    bun.SetBool("isCutting", false);
    // The clip has already ended, so one frame is enough to fall back to Idle, and a new pass can
    // only begin from there.
    Run(1);
    ASSERT_EQ(bun.StateName(), "Idle");
    bun.SetBool("isCutting", true);
    // The switching frame counts as the first quarter second, so four frames reach the end event
    // again.
    Run(4);
    EXPECT_EQ(cutter.done, 2);
    EXPECT_EQ(cutter.said, (std::vector<std::string>{"half", "half"}));
}

TEST_F(Animations, LoopingClipFromAFileFiresItsEndEventEveryPass) {
    AnimationController& wheel = Ctrl("Wheel");
    SceneObject& obj = *world.FindByPath("Wheel");
    Run(1);
    EXPECT_NEAR(obj.LocalEulerAngles().z, 90.0f, 1e-3);
    // With the frame above this makes ten frames of 0.25 s. Each second frame lands exactly on the
    // end of a 0.5 s pass, which must fire the event once and wrap the time to 0, not leave it at
    // 0.5.
    Run(9); // 2.5 s: five passes of 0.5 s
    EXPECT_EQ(Events("Wheel").done, 5);
    EXPECT_DOUBLE_EQ(wheel.StateTime(), 0.0);
}

TEST_F(Animations, DisabledControllerStandsStillAndGoesOnWhenEnabled) {
    AnimationController& wheel = Ctrl("Wheel");
    SceneObject& obj = *world.FindByPath("Wheel");
    Run(1);
    wheel.SetEnabled(false);
    Vec3 angles = obj.LocalEulerAngles();
    // Two seconds would hold four ends of the 0.5 s clip, so a controller that still ran would
    // show in the event count.
    Run(8);
    EXPECT_DOUBLE_EQ(wheel.StateTime(), kStep);
    EXPECT_EQ(obj.LocalEulerAngles(), angles);
    EXPECT_EQ(Events("Wheel").done, 0);

    // The object goes inactive before the controller is enabled again, so the frames below test
    // the inactive object alone.
    obj.SetActive(false);
    wheel.SetEnabled(true);
    Run(4); // an inactive object's controller stands still too
    EXPECT_EQ(Events("Wheel").done, 0);

    obj.SetActive(true);
    // The pass stopped at 0.25 s, and this frame takes it to 0.5 s and its end event. Had the clip
    // restarted, it would stand at 0.25 s with no event.
    Run(1);
    EXPECT_EQ(Events("Wheel").done, 1);
}

TEST_F(Animations, UndeclaredFlagIsIgnoredWithOneWarning) {
    AnimationController& bun = Ctrl("Bun");
    bun.SetBool("isFlying", true);
    // The repeated call must add no second warning, which the count of 1 below checks.
    bun.SetBool("isFlying", true);
    EXPECT_FALSE(bun.GetBool("isFlying"));
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    EXPECT_NE(world.Log().Warnings()[0].find("\"isFlying\""), std::string::npos);
    EXPECT_NE(world.Log().Warnings()[0].find("animations/bun.json"), std::string::npos);
    Run(2);
    EXPECT_EQ(bun.StateName(), "Idle");
}

TEST_F(Animations, ObjectsNamingOneFileShareItAndCopiesOfTemplatesToo) {
    // The asset members must compare equal for two objects naming one file, and differ for Wheel,
    // which names another.
    EXPECT_EQ(Ctrl("Bun").controller.asset, Ctrl("Bun2").controller.asset);
    EXPECT_NE(Ctrl("Bun").controller.asset, Ctrl("Wheel").controller.asset);
    SceneObject& loaf = world.Instantiate(*world.FindByPath("templates/Loaf"));
    auto& ctrl = *loaf.GetComponent<AnimationController>();
    EXPECT_EQ(ctrl.controller.asset, Ctrl("Bun").controller.asset);
    // The copy gets its flag after instantiation and must react on its first frame like an object
    // from the scene file.
    ctrl.SetBool("isCutting", true);
    Run(1);
    EXPECT_EQ(ctrl.StateName(), "Cutting");
}

TEST_F(Animations, MissingChildIsReportedOnceAndTheRestStillPlays) {
    AnimationController& bun2 = Ctrl("Bun2"); // its Top has no Crumb, and no component takes the events
    bun2.SetBool("isCutting", true);
    // Two seconds take the clip past its end, so the track for the missing child is due on many
    // frames and still may log only one line.
    Run(8);
    EXPECT_EQ(world.FindByPath("Bun2/Top")->LocalPosition(), (Vec3{2, 1, 0}));
    auto count = [&](const std::string& what) {
        return std::count_if(world.Log().Warnings().begin(), world.Log().Warnings().end(),
                             [&](const std::string& w) { return w.find(what) != std::string::npos; });
    };
    EXPECT_EQ(count("no child \"Top/Crumb\""), 1);
    EXPECT_EQ(count("no component here has a method \"OnCutDone\""), 1);
    EXPECT_EQ(count("no component here has a method \"Say\""), 1);
}

// ---------------------------------------------------------------- bad files

struct BadFile {
    // Relative to the assets folder, except in the cases that try to leave it.
    const char* controller;
    // Text the error message must contain, beside the file names and the field.
    const char* says;
};

class BadControllers : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadControllers, RefuseTheSceneNamingTheFile) {
    const BadFile& c = GetParam();
    World world{Reg(), WorldConfig{AssetsDir()}};
    world.Log().SetEcho(false);
    // A good scene comes first, so that the refused load has something it could wrongly destroy.
    world.LoadSceneFile(AssetsDir() / "scenes" / "Bakery.json", "Bakery");
    size_t before = world.LiveObjectCount();

    // One file per case and process: ctest runs the cases side by side.
    std::string caseName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test contains a slash, as in "RefuseTheSceneNamingTheFile/0",
    // which would read as a folder in the path below.
    std::replace(caseName.begin(), caseName.end(), '/', '_');
    auto scene = std::filesystem::path(::testing::TempDir()) /
                 ("brimlow_bad_controller_" + std::to_string(::getpid()) + "_" + caseName + ".json");
    {
        // The inner scope closes the stream, so the whole scene is on disk before it is loaded.
        std::ofstream out(scene);
        // The path goes into the JSON text unescaped, so a case must not use quotes or
        // backslashes.
        out << R"({"objects": [{"name": "Lift", "components": [{"type": "AnimationController", "controller": ")"
            << c.controller << R"("}]}]})";
    }
    try {
        world.LoadSceneFile(scene, "Bad");
        FAIL() << "loaded a scene with " << c.controller;
    } catch (const SceneError& e) {
        std::string msg = e.what();
        // Only the file name is looked for, not the path as given. For bad_clip_file.json the
        // message must hold that name and, through the expected text, the clip file
        // bad_property.json too.
        std::string file = std::filesystem::path(c.controller).filename().string();
        EXPECT_NE(msg.find(scene.string()), std::string::npos) << msg;
        EXPECT_NE(msg.find("object \"Lift\", component AnimationController, field controller"), std::string::npos)
            << msg;
        EXPECT_NE(msg.find(file), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
    }
    EXPECT_EQ(world.LiveObjectCount(), before); // the old scene stays
    EXPECT_EQ(world.SceneName(), "Bakery");
    std::filesystem::remove(scene);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadControllers,
    ::testing::Values(BadFile{"animations/bad/broken.json", "broken JSON"},
                      BadFile{"animations/nothere.json", "missing animation controller file"},
                      BadFile{"../outside.json", "bad animation controller path"},
                      BadFile{"animations/bad/unknown_state.json", "transition 0: no state \"Nowhere\""},
                      BadFile{"animations/bad/undeclared_flag.json", "no animation flag \"isGone\""},
                      BadFile{"animations/bad/missing_clip.json", "missing clip file"},
                      BadFile{"animations/bad/bad_clip_file.json",
                              "bad_property.json\": track 0: unknown property \"colour\""},
                      BadFile{"animations/bad/key_past_end.json", "lies past the clip's duration"},
                      BadFile{"/etc/passwd", "bad animation controller path"},
                      BadFile{"animations/bad/no_entry.json", "\"entry\" must name the state to start in"}));

// A clip key naming a picture that is not there: the scene loads, the log names the file once.
TEST(AnimationFiles, AMissingSpriteInAClipLoadsWithOneWarning) {
    World world{Reg(), WorldConfig{AssetsDir()}};
    world.Log().SetEcho(false);
    auto scene = std::filesystem::path(::testing::TempDir()) /
                 ("brimlow_missing_sprite_" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(scene);
        out << R"({"objects": [{"name": "Lift", "components": [{"type": "SpriteRenderer"},
            {"type": "AnimationController", "controller": "animations/bad/missing_sprite.json"}]}]})";
    }
    // The second load meets the same missing picture in the same World, so the single warning
    // below means once per file and not once per load.
    for (int load = 0; load < 2; ++load) ASSERT_NO_THROW(world.LoadSceneFile(scene, "Lift"));
    world.Frame(1.0 / 60);
    // Removed before the checks below, since a failing ASSERT would return and leave the file
    // behind.
    std::filesystem::remove(scene);
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    const std::string& line = world.Log().Warnings()[0];
    EXPECT_NE(line.find((AssetsDir() / "art/none.svg").string()), std::string::npos) << line;
    EXPECT_NE(line.find("missing sprite file"), std::string::npos) << line;
}

} // namespace
