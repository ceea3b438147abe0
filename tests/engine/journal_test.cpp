// The journal keeps entries packed until read, and gives them back as they were written.
#include "engine/journal.hpp"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::json;

// Checks that the journal returns what was added, in order, with the time of each entry. Add files
// an entry under a section name, Section gives a lasting reference to that section as a JSON
// array, Take hands the array over and leaves the section empty, and Clear empties them all.
// Sections already read and sections still packed have to behave alike, so the cases mix the two.
TEST(Journal, EntriesComeBackAsWrittenWithTheirTimeInOrder) {
    // Covers negative, nested, null and fractional values, a number beyond signed 32 bits, a long
    // string and an entry with no fields.
    const Json entries[] = {
        {{"index", 3}, {"op", "PlayEffect"}, {"played", true}},
        {{"index", -1}, {"op", "PlayEffectComplete"}, {"played", false}},
        {{"call", "Initialize"}},
        {{"name", "Level10"}, {"nested", {{"list", {1, 2.5, "x", nullptr}}}}},
        {{"big", 4000000000LL}, {"fraction", 0.1}, {"text", std::string(300, 'a')}},
        Json::object(),
    };
    const double times[] = {0.0, 1.0 / 3.0, 2.5, 1e-7, 123456.789, 0.1};
    engine::Journal journal;
    for (size_t i = 0; i < std::size(entries); ++i) journal.Add("effects", entries[i], times[i]);
    Json want = Json::array();
    for (size_t i = 0; i < std::size(entries); ++i) {
        Json e = entries[i];
        e["time"] = times[i];
        want.push_back(e);
    }
    const Json& got = journal.Section("effects");
    EXPECT_EQ(got, want);
    // JSON equality treats 3 and 3.0 as equal, so only the printed text shows whether a whole
    // number came back as a fraction.
    EXPECT_EQ(got.dump(), want.dump()); // numbers print as before: times exactly, whole numbers as such
}

TEST(Journal, ASectionReadOnceFollowsLaterEntries) {
    engine::Journal journal;
    journal.Add("scenes", {{"name", "MainMenu"}}, 0);
    const Json& scenes = journal.Section("scenes");
    ASSERT_EQ(scenes.size(), 1u);
    // The reference taken above must show this entry without another call to Section.
    journal.Add("scenes", {{"name", "Level1"}}, 2);
    journal.Add("ads", {{"call", "ShowBanner"}}, 2);
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["name"], "Level1");
    EXPECT_EQ(&journal.Section("scenes"), &scenes);
    EXPECT_EQ(journal.Section("ads").size(), 1u);
    EXPECT_TRUE(journal.Section("urls").empty());
}

TEST(Journal, TakeHandsOverTheEntriesReadOrNot) {
    engine::Journal journal;
    for (int i = 0; i < 1000; ++i) journal.Add("effects", {{"index", i % 19}}, i * 0.02);
    journal.Add("scenes", {{"name", "Level1"}}, 0);
    ASSERT_EQ(journal.Section("scenes").size(), 1u); // this one read, the other still packed
    Json effects = journal.Take("effects");
    Json scenes = journal.Take("scenes");
    ASSERT_EQ(effects.size(), 1000u);
    // 999 is 52 times 19 plus 11, so the last entry holds 11.
    EXPECT_EQ(effects[999]["index"], 999 % 19);
    EXPECT_DOUBLE_EQ(effects[999]["time"].get<double>(), 999 * 0.02);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["name"], "Level1");
    EXPECT_TRUE(journal.Section("effects").empty());
    EXPECT_TRUE(journal.Take("scenes").empty());
    // A name never added to gives an empty array rather than null.
    EXPECT_TRUE(journal.Take("never").is_array());
    journal.Add("effects", {{"index", 1}}, 5);
    EXPECT_EQ(journal.Section("effects").size(), 1u);
}

TEST(Journal, ClearForgetsEverySection) {
    engine::Journal journal;
    journal.Add("effects", {{"index", 1}}, 0);
    const Json& read = journal.Section("effects");
    ASSERT_EQ(read.size(), 1u);
    // Left unread, so Clear has one read and one packed section to forget.
    journal.Add("ads", {{"call", "Initialize"}}, 0);
    journal.Clear();
    EXPECT_TRUE(journal.Section("effects").empty());
    EXPECT_TRUE(journal.Section("ads").empty());
}

} // namespace
