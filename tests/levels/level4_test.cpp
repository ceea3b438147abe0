// Level 4 played end to end: the real scene, the runner, scripted taps.
#include <algorithm>
#include <charconv>

#include "play.hpp"

namespace {

using play::Json;

using play::Find;

// Tells whether the thing can be hit by a tap yet, since each of the six gets its box collider
// switched on as the level advances.
bool ColliderEnabled(const Json& objects, const std::string& path) {
    return play::ComponentEnabled(objects, path, "BoxCollider");
}

// Returns names in the order Hand0 to Hand5, so a failed comparison prints which hints were
// showing. An empty list means no hint is up.
std::vector<std::string> ActiveHands(const Json& objects) {
    std::vector<std::string> out;
    for (int k = 0; k < 6; ++k) {
        std::string name = "Hand" + std::to_string(k);
        if (Find(objects, name)["active"].get<bool>()) out.push_back(name);
    }
    return out;
}

// The outer key is the object's sprite record and the inner one the picture it currently shows,
// given as an art path.
std::string SpriteOf(const Json& objects, const std::string& path) {
    return Find(objects, path)["sprite"]["sprite"].get<std::string>();
}

TEST(Level4, TappingTheSixThingsInTurnFinishesTheLevel) {
    play::Played r = play::Run("Level4.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& report = r.report;
    const Json& objects = report["objects"];
    EXPECT_EQ(report["warnings"], Json::array());

    // Completion: panel, unlock, one reward shown on the panel, stars.
    play::ExpectCompleted(report, 5);

    // Every press sounds once per handler: six each, the toaster's are 10, the rest 6.
    std::vector<int> expected;
    // Each of the six taps adds six equal entries, 36 in all, with the toaster's 10s at positions
    // 18 to 23. The reward's 18 then makes 37.
    for (int effect : {6, 6, 6, 10, 6, 6}) expected.insert(expected.end(), 6, effect);
    expected.push_back(18);
    EXPECT_EQ(play::EffectIndices(report), expected);
    for (const auto& e : report["effects"]) EXPECT_EQ(e["op"], "PlayEffectComplete");

    // The debug log: the 36 reports in order, and the tint deepening to 0.5.
    std::vector<std::string> counts;
    std::vector<float> tints;
    for (const auto& line : report["log"]) {
        std::string s = line.get<std::string>();
        // The log mixes two kinds of line, told apart by the decimal point: "12" is a report
        // count, "0.75" a tint. A tint written without a point would land among the counts and
        // break the size check below.
        if (s.find('.') == std::string::npos) {
            counts.push_back(s);
            continue;
        }
        float v = 0;
        // The value stays 0 if the text does not parse, which the tint checks below would then
        // notice.
        std::from_chars(s.data(), s.data() + s.size(), v);
        tints.push_back(v);
    }
    ASSERT_EQ(counts.size(), 36u);
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], std::to_string(i + 1));
    ASSERT_FALSE(tints.empty());
    EXPECT_LT(tints.front(), 1.0f);
    // An exact comparison works because 0.5 has an exact binary form.
    EXPECT_EQ(tints.back(), 0.5f);
    // Sorted when read backwards means never rising when read forwards. Equal neighbours pass, so
    // 0.9, 0.9, 0.5 is accepted.
    EXPECT_TRUE(std::is_sorted(tints.rbegin(), tints.rend()));

    // What the child did shows on every object.
    EXPECT_GT(Find(objects, "Jar/Lid")["position"][1].get<float>(), 0.5f) << "the jar's lid has popped up";
    EXPECT_EQ(SpriteOf(objects, "Cupboard/Doors"), "art/level4/cupboard-open.svg");
    EXPECT_EQ(SpriteOf(objects, "CookieBox/Box"), "art/level4/cookie-box-open.svg");
    EXPECT_EQ(SpriteOf(objects, "Toaster"), "art/level4/toaster-popped.svg");
    // Green and blue sit at the 0.5 where the logged tint ended, which leaves the toaster reddish.
    EXPECT_EQ(Find(objects, "Toaster")["sprite"]["color"], Json::array({1.0, 0.5, 0.5, 1.0}));
    EXPECT_GT(Find(objects, "Teapot/Lid")["position"][1].get<float>(), 0.0f) << "the teapot's lid is lifted";
    // A negative x scale mirrors the door about its hinge side, so the sign alone tells open from
    // shut.
    EXPECT_LT(Find(objects, "Fridge/Door")["scale"][0].get<float>(), 0.0f) << "the fridge door has swung open";
    EXPECT_EQ(ActiveHands(objects), std::vector<std::string>{});

    // The hint chain along the way.
    const Json& toasted = report["snapshots"]["toasted"]["objects"];
    EXPECT_EQ(ActiveHands(toasted), std::vector<std::string>{"Hand3"});
    EXPECT_FALSE(ColliderEnabled(toasted, "Teapot"));
    const Json& last = report["snapshots"]["lastTap"]["objects"];
    EXPECT_EQ(ActiveHands(last), std::vector<std::string>{});
    // Colliders are not switched off again after use: by the last tap all six things answer at
    // once.
    for (const char* thing : {"Jar", "Cupboard", "CookieBox", "Toaster", "Teapot", "Fridge"})
        EXPECT_TRUE(ColliderEnabled(last, thing)) << thing;
    EXPECT_FALSE(Find(report["snapshots"]["beforePanel"]["objects"], "Interface/CompletePanel")["active"].get<bool>());
    std::filesystem::remove_all(r.dataDir);
}

TEST(Level4, SixPressesAnywhereFinishAndLaterPressesNeitherPayAgainNorReachBehindThePanel) {
    Json steps = Json::array();
    steps.push_back({{"wait", 0.5}});
    // Six presses complete the level wherever they land, so the seventh and eighth fall after
    // completion and must not pay again.
    for (int i = 0; i < 8; ++i) { // on the bare wall, two more than needed
        steps.push_back({{"press", {3.5, 3.0}}});
        steps.push_back({{"release", true}});
        steps.push_back({{"wait", 0.5}});
    }
    steps.push_back({{"wait", 10.0}});
    // The long wait before this lets the panel appear first, so the press lands where the jar
    // would be hit if the panel let it through.
    steps.push_back({{"press", {-7.3, -0.5}}}); // on the dimmed panel, over the jar
    steps.push_back({{"release", true}});
    steps.push_back({{"wait", 1.0}});
    Json script = {{"scene", "Level4"}, {"store", {{"Level", 9}, {"Coins", 500}}}, {"steps", steps}};

    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& objects = r.report["objects"];
    EXPECT_EQ(r.report["warnings"], Json::array());
    EXPECT_TRUE(Find(objects, "Interface/CompletePanel")["active"].get<bool>());
    EXPECT_EQ(r.report["store"]["Level"], 9) << "an unlocked level stays unlocked";
    int coins = r.report["store"]["Coins"].get<int>();
    // The run starts with 500 coins and one reward adds 100 to 149. A second reward would bring at
    // least 700.
    EXPECT_GE(coins, 600);
    EXPECT_LE(coins, 649);
    EXPECT_EQ(play::EffectIndices(r.report), std::vector<int>{18}) << "nothing was hit, one reward";
    EXPECT_EQ(SpriteOf(objects, "Toaster"), "art/level4/toaster.svg");
    EXPECT_EQ(Find(objects, "Fridge/Door")["scale"][0], 1.0);
    // Nine presses were made, eight on the wall and one on the panel, and 9 times 6 is 54.
    EXPECT_TRUE(play::LogHas(r.report, "54")) << "every press still counts six reports";
    EXPECT_EQ(ActiveHands(objects), std::vector<std::string>{});
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
