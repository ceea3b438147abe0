// Typewriter text: the frames at which characters appear, the invisible rest, and the
// writers' removal.
#include "shell/text_writer.hpp"
#include "game_test_support.hpp"

using namespace game_testing;

namespace {

// Drives a typewriter that reveals a label's text character by character, and reads back the label
// and the list of running writers after chosen amounts of game time. The fixture puts a TextWriter
// on one object and a Text on another; its tests add writers through the static call, advance the
// world with Run or RunFor, then compare. The last two tests do without the fixture, since they
// check plain string helpers and the static calls with no TextWriter present.
class TextWriterTest : public GameTest {
protected:
    TextWriterTest() {
        Make("Writer", [&](engine::SceneObject& o) { writer = o.AddComponent<TextWriter>(); });
        Make("Label", [&](engine::SceneObject& o) { label = o.AddComponent<engine::Text>(); });
    }
    engine::CompRef<engine::Text> Label() { return Ref(label); }

    TextWriter* writer = nullptr;
    engine::Text* label = nullptr;
};

TEST_F(TextWriterTest, OneCharacterPerStepTheFirstAtOnceThenCompleteOnce) {
    int completed = 0;
    // The two flags after the step time say, in order, whether the unrevealed rest stays in the
    // field as transparent markup, and whether an earlier writer on the same label is removed
    // first.
    TextWriter::AddWriter_Static(Label(), "abc", 0.1f, false, false, [&] { ++completed; });
    std::vector<std::pair<std::string, double>> changes; // each new text and the game time it appeared
    // Thirty frames are half a second, while "abc" needs about 0.2 s, so the spare frames would
    // expose a second completion or a late change of the text.
    for (int i = 0; i < 30; ++i) {
        Run(1);
        if (changes.empty() || changes.back().first != label->text)
            changes.emplace_back(label->text, world.Time().gameTime);
    }
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].first, "a");
    EXPECT_EQ(changes[1].first, "ab");
    EXPECT_EQ(changes[2].first, "abc");
    EXPECT_NEAR(changes[0].second, kFrame, 1e-9); // the first frame
    // A change can only be seen on a frame boundary, so a step of 0.1 s may show up to one frame
    // away from its exact time.
    EXPECT_NEAR(changes[1].second - changes[0].second, 0.1, kFrame + 1e-6);
    EXPECT_NEAR(changes[2].second - changes[0].second, 0.2, kFrame + 1e-6);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(writer->Writers().empty());
}

TEST_F(TextWriterTest, InvisibleCharactersKeepTheWholeTextInTheField) {
    auto w = TextWriter::AddWriter_Static(Label(), "abc", 0.1f, true, false);
    Run(1);
    EXPECT_EQ(label->text, "a<color=#00000000>bc</color>");
    EXPECT_TRUE(w->IsActive());
    RunFor(0.1);
    EXPECT_EQ(label->text, "ab<color=#00000000>c</color>");
    RunFor(0.1);
    // The colour tags stay in the field, now around nothing, so code comparing the finished text
    // must expect them.
    EXPECT_EQ(label->text, "abc<color=#00000000></color>");
    EXPECT_FALSE(w->IsActive());
}

TEST_F(TextWriterTest, SeveralCharactersInOneFrameWhenTheStepIsShorter) {
    // One frame is about 0.0167 s: steps fall due at 0, 0.004, 0.008, 0.012 and 0.016 s, and the
    // sixth would need 0.020 s.
    TextWriter::AddWriter_Static(Label(), "abcdefgh", 0.004f, false, false);
    Run(1); // 1/60 s: the first character and four more
    EXPECT_EQ(label->text, "abcde");
}

TEST_F(TextWriterTest, TwoWritersOnOneFieldBothRunUnlessTheSecondRemovesTheFirst) {
    int firstDone = 0;
    TextWriter::AddWriter_Static(Label(), "xxxxxx", 0.1f, false, false, [&] { ++firstDone; });
    TextWriter::AddWriter_Static(Label(), "yy", 0.1f, false, false);
    Run(1);
    EXPECT_EQ(label->text, "y"); // both wrote, the second last
    ASSERT_EQ(writer->Writers().size(), 2u);
    RunFor(2);
    EXPECT_EQ(firstDone, 1); // it kept running

    int replacedDone = 0;
    TextWriter::AddWriter_Static(Label(), "first", 0.1f, false, false, [&] { ++replacedDone; });
    TextWriter::AddWriter_Static(Label(), "second", 0.1f, false, true);
    // The two earlier writers have finished and left the list by now, so the single entry is the
    // writer of "second".
    ASSERT_EQ(writer->Writers().size(), 1u);
    RunFor(2);
    EXPECT_EQ(label->text, "second");
    EXPECT_EQ(replacedDone, 0); // a removed writer is not completed
}

TEST_F(TextWriterTest, WriteAllAndDestroyCompletesEvenWhenAlreadyComplete) {
    int completed = 0;
    auto w = TextWriter::AddWriter_Static(Label(), "hello", 0.1f, false, false, [&] { ++completed; });
    Run(1);
    w->WriteAllAndDestroy();
    EXPECT_EQ(label->text, "hello");
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(writer->Writers().empty());
    w->WriteAllAndDestroy(); // kept by the caller after the list dropped it
    // Each call runs the completion again, so a callback must bear being called more than once.
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(w->CharacterIndex(), 5);
}

TEST_F(TextWriterTest, FinishingFromItsOwnCompletionLeavesTheListSound) {
    // Declared before the callback so that the lambda can capture it by reference; it is assigned
    // when the add call returns, before any frame runs the callback.
    TextWriter::Writer w;
    int completed = 0;
    w = TextWriter::AddWriter_Static(Label(), "ab", 0.1f, false, false, [&] {
        // The nested call completes the writer again and re-enters this lambda. The count is then
        // 2, which ends the recursion; without the check it would never stop.
        if (++completed == 1) w->WriteAllAndDestroy();
    });
    // A second writer of the same length on another label keeps the list occupied while the first
    // one finishes itself from inside its callback.
    TextWriter::AddWriter_Static(Ref(world.CreateObject("Other").AddComponent<engine::Text>()), "zz", 0.1f, false,
                                 false);
    RunFor(1);
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(writer->Writers().empty());
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(TextWriterTest, MarkupIsRevealedLikeAnyOtherText) {
    TextWriter::AddWriter_Static(Label(), "<b>x</b>", 0.1f, false, false);
    Run(1);
    EXPECT_EQ(label->text, "<");
    RunFor(0.1);
    EXPECT_EQ(label->text, "<b");
}

TEST_F(TextWriterTest, CharactersBeyondOneUnitAreNeverSplit) {
    // "é" is one unit, the pizza slice two: the cut waits for the whole character.
    TextWriter::AddWriter_Static(Label(), "é\xF0\x9F\x8D\x95!", 0.1f, false, false);
    std::vector<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        Run(1);
        if (seen.empty() || seen.back() != label->text) seen.push_back(label->text);
    }
    // The text has four units but only three states: the step that lands inside the pizza's pair
    // leaves the label at "é".
    EXPECT_EQ(seen, (std::vector<std::string>{"é", "é\xF0\x9F\x8D\x95", "é\xF0\x9F\x8D\x95!"}));
}

TEST_F(TextWriterTest, AnEmptyTextCompletesAtOnce) {
    int completed = 0;
    // The invisible rest is switched on here, which is why the label ends up with an empty pair of
    // colour tags.
    TextWriter::AddWriter_Static(Label(), "", 0.1f, true, false, [&] { ++completed; });
    Run(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(label->text, "<color=#00000000></color>");
    EXPECT_TRUE(writer->Writers().empty());
}

TEST(TextWriterUnits, Utf16LengthsAndWholeCharacterPrefixes) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x8D\x95z"; // a, é, pizza (2 units), z
    EXPECT_EQ(Brimlow::Utf16Length(text), 5);
    struct Case {
        int units;
        size_t bytes;
    };
    // The characters take 1, 2, 4 and 1 bytes. Three units end inside the pizza, so the prefix
    // stays at 3 bytes; four units reach 7, and a count past the end gives all 8.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 3}, Case{4, 7}, Case{5, 8}, Case{9, 8}})
        EXPECT_EQ(Brimlow::Utf16PrefixBytes(text, c.units), c.bytes) << c.units << " units";
}

TEST(TextWriterStatic, WithoutATextWriterNothingIsAdded) {
    ASSERT_FALSE(TextWriter::instance);
    auto w = TextWriter::AddWriter_Static({}, "abc", 0.1f, false, false);
    EXPECT_EQ(w, nullptr);
    // There is nothing to compare here: the test only needs the call to return when no TextWriter
    // exists.
    TextWriter::RemoveWriter_Static({});
}

} // namespace
