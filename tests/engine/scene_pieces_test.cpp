// Scene pieces: an object entry {"include": ...} that several scenes share (the complete
// panel, the loading panel), filled in with parameters and placed where it is included.
#include <gtest/gtest.h>

#include <fstream>

#include "test_support.hpp"

using namespace engine;
using testing_support::Recorder;

namespace {

class ScenePieces : public ::testing::Test {
protected:
    // The seed and the test name go into the folder name, so the tests of this fixture do not
    // share files. Reading the test's name here works because the fixture is constructed while its
    // test is already the current one.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("brimlow-pieces-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir / "scenes" / "pieces"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The path is relative to the scenes folder, as are the "include" paths. The stream is a
    // temporary, so the file is flushed and closed by the end of the statement, before a load can
    // read it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / "scenes" / rel) << text; }
    // Each call overwrites Test.json and makes a new world, so nothing carries over from an
    // earlier load. A SceneError passes through to the caller.
    std::unique_ptr<World> Load(const std::string& scene) {
        Write("Test.json", scene);
        auto w = std::make_unique<World>(testing_support::Registry(), WorldConfig{dir});
        w->LoadSceneNow("Test");
        return w;
    }
    std::string LoadError(const std::string& scene) {
        try {
            Load(scene);
        } catch (const SceneError& e) {
            return e.what();
        }
        // Contains neither "Test.json" nor any expected fragment, so a scene that loads when it
        // should be refused fails the checks and says why.
        return "(loaded)";
    }
};

// The ${...} marks are filled from the "with" of the including entry, also inside a reference such
// as ${manager}. The piece starts inactive so that a test can see the including entry override it.
const char* kPanel = R"({"name": "Panel", "active": false, "children": [
    {"name": "Star", "components": [{"type": "Test::Recorder", "label": "${label}"}]},
    {"name": "Home", "components": [{"type": "Button",
        "onClick": [{"target": {"ref": "${manager}", "component": "Test::Recorder"}, "call": "Say", "arg": "${home}"}]}]},
    {"name": "Link", "comment": "a relative reference points at the piece's own children wherever it lands",
     "components": [{"type": "Button", "onClick": [{"target": {"ref": "./Star", "component": "Test::Recorder"},
                                                    "call": "Ping"}]}]}
]})";

} // namespace

TEST_F(ScenePieces, PieceIsFilledInPlacedAndOverridden) {
    Write("pieces/panel.json", kPanel);
    // "name" and "active" stand beside "include" and replace the piece's own values, while "with"
    // only supplies the marks.
    auto w = Load(R"({"objects": [
        {"name": "Manager", "components": [{"type": "Test::Recorder", "label": "m"}]},
        {"name": "Canvas", "children": [
            {"include": "pieces/panel.json", "name": "CompletePanel", "active": true,
             "with": {"label": "star", "manager": "Manager", "home": "MainMenu"}}]}]})");

    SceneObject* star = w->FindByPath("Canvas/CompletePanel/Star");
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(w->FindByPath("Canvas/CompletePanel")->ActiveInHierarchy());
    EXPECT_EQ(star->GetComponent<Recorder>()->label, "star");

    std::vector<std::string> trace;
    // Both recorders write to one list, so the final comparison checks the order of the calls as
    // well as their text.
    w->Find("Manager")->GetComponent<Recorder>()->trace = &trace;
    star->GetComponent<Recorder>()->trace = &trace;
    EXPECT_TRUE(w->FindByPath("Canvas/CompletePanel/Home")->GetComponent<Button>()->Click());
    EXPECT_TRUE(w->FindByPath("Canvas/CompletePanel/Link")->GetComponent<Button>()->Click());
    // "m" is the label of Manager, reached through ${manager}, and "MainMenu" came in through
    // ${home}. "star:ping" shows that "./Star" found the child under the new name CompletePanel.
    EXPECT_EQ(trace, (std::vector<std::string>{"m:say MainMenu", "star:ping"}));
}

TEST_F(ScenePieces, TwoPlacesGetTheirOwnCopies) {
    Write("pieces/dot.json", R"({"name": "Dot", "components": [{"type": "Test::Recorder", "label": "${label}"}]})");
    // The same file with two sets of values: if the filled-in text were kept and reused, B would
    // carry the label "a".
    auto w = Load(R"({"objects": [
        {"include": "pieces/dot.json", "name": "A", "with": {"label": "a"}},
        {"include": "pieces/dot.json", "name": "B", "with": {"label": "b"}, "position": [2, 0, 0]}]})");
    EXPECT_EQ(w->Find("A")->GetComponent<Recorder>()->label, "a");
    EXPECT_EQ(w->Find("B")->GetComponent<Recorder>()->label, "b");
    EXPECT_FLOAT_EQ(w->Find("B")->Position().x, 2);
}

TEST_F(ScenePieces, BadPiecesAreRefusedNamingTheFile) {
    Write("pieces/dot.json", R"({"name": "Dot", "components": [{"type": "Test::Recorder", "label": "${label}"}]})");
    Write("pieces/broken.json", R"({"name": "Dot", )");
    // A piece that includes itself. Expanding it would never end, so it must be stopped by a limit
    // on nesting.
    Write("pieces/loop.json", R"({"name": "Loop", "children": [{"include": "pieces/loop.json"}]})");
    struct Case {
        const char* scene;
        const char* expect;
    } cases[] = {
        {R"({"objects": [{"include": "pieces/dot.json"}]})", "needs a value for ${label}"},
        {R"({"objects": [{"include": "pieces/none.json"}]})", "missing piece file"},
        {R"({"objects": [{"include": "../Test.json"}]})", "bad piece path"},
        {R"({"objects": [{"include": "pieces/broken.json"}]})", "broken.json\" is not valid JSON"},
        {R"({"objects": [{"include": "pieces/loop.json"}]})", "too deeply"},
        {R"({"objects": [{"include": "pieces/dot.json", "with": {"label": "x"}, "colour": 1}]})",
         "unknown key \"colour\""},
    };
    for (const auto& c : cases) {
        std::string msg = LoadError(c.scene);
        // The scene file must be named even when the fault lies in the piece, as with broken.json,
        // so the reader learns which scene pulled it in.
        EXPECT_NE(msg.find("Test.json"), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.expect), std::string::npos) << c.scene << "\n  gave: " << msg;
    }
}
