// Text typed in each time it is shown: empty until the delay, typed with the rest laid out
// invisibly, gone quiet when hidden, whole at once on a tap or without a typewriter.
#include "menus/type_on_show.hpp"
#include "game_test_support.hpp"

using namespace game_testing;

namespace {

constexpr const char* kNote = "We keep only progress.";

class TypeOnShowTest : public GameTest {
protected:
    // A shown note: the text with its authored words and the component, made active.
    void MakeNote(bool withWriter = true) {
        if (withWriter) Make("Writer", [&](engine::SceneObject& o) { o.AddComponent<TextWriter>(); });
        note = &Make("Note", [&](engine::SceneObject& o) {
            label = o.AddComponent<engine::Text>();
            label->text = kNote;
            typing = o.AddComponent<Brimlow::TypeOnShow>();
            typing->delay = 0.5f;
            typing->timePerCharacter = 0.05f;
        });
    }
    // The characters shown, without the invisible rest.
    std::string Visible() const { return label->text.substr(0, label->text.find("<color=#00000000>")); }

    engine::SceneObject* note = nullptr;
    engine::Text* label = nullptr;
    Brimlow::TypeOnShow* typing = nullptr;
};

TEST_F(TypeOnShowTest, StartsEmptyThenTypesAfterTheDelayWithTheRestInvisible) {
    MakeNote();
    EXPECT_EQ(typing->FullText(), kNote);
    EXPECT_EQ(label->text, "");
    RunFor(0.45);
    EXPECT_EQ(label->text, ""); // the dialog is still growing
    for (int i = 0; i < 10 && label->text.empty(); ++i) Run(1);
    EXPECT_GE(world.Time().gameTime, 0.5);
    EXPECT_EQ(label->text, std::string("W<color=#00000000>") + (kNote + 1) + "</color>");
    RunFor(0.5);
    EXPECT_GT(Visible().size(), 5u);
    EXPECT_LT(Visible().size(), std::string(kNote).size());
    RunFor(1.2);
    EXPECT_EQ(Visible(), kNote);
}

TEST_F(TypeOnShowTest, HiddenStopsTypingAndShownAgainStartsFromEmpty) {
    MakeNote();
    RunFor(0.7);
    note->SetActive(false);
    std::string when = label->text;
    RunFor(2);
    EXPECT_EQ(label->text, when); // nothing types while hidden
    EXPECT_TRUE(TextWriter::instance->Writers().empty());
    note->SetActive(true);
    EXPECT_EQ(label->text, "");
    RunFor(2);
    EXPECT_EQ(Visible(), kNote);
}

TEST_F(TypeOnShowTest, HiddenBeforeTheDelayNeverStartsTyping) {
    MakeNote();
    RunFor(0.2);
    note->SetActive(false);
    RunFor(1);
    EXPECT_EQ(label->text, "");
    EXPECT_TRUE(TextWriter::instance->Writers().empty());
}

TEST_F(TypeOnShowTest, ATapShowsTheWholeTextAtOnce) {
    MakeNote();
    RunFor(0.6);
    typing->OnPointerDown({});
    EXPECT_EQ(label->text, kNote);
    EXPECT_TRUE(TextWriter::instance->Writers().empty());
    RunFor(1);
    EXPECT_EQ(label->text, kNote);
}

TEST_F(TypeOnShowTest, ATapBeforeTheDelayShowsItAllAndNothingTypesOverIt) {
    MakeNote();
    typing->OnPointerDown({});
    RunFor(1);
    EXPECT_EQ(label->text, kNote);
}

TEST_F(TypeOnShowTest, WithoutATypewriterTheTextAppearsWholeAfterTheDelay) {
    MakeNote(false);
    RunFor(0.45);
    EXPECT_EQ(label->text, "");
    RunFor(0.1);
    EXPECT_EQ(label->text, kNote);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

} // namespace
