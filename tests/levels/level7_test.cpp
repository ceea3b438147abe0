// Level 7 played end to end: the real scene, the runner, scripted drags of the bottles.
#include "play.hpp"

namespace {

using play::Json;

// The order is the order of play: bottle i belongs to Bun i and Hand i. The replay test relies on
// this when it pairs the names with its rows.
const char* const kBottles[] = {"mustard", "jam", "chocolate", "ketchup 2"};
// Used as slack for times that can only fall on a frame: one and a half frames is 0.025 s.
constexpr double kFrame = 1.0 / 60.0;

using play::Find;

using play::ComponentEnabled;

// A bottle's animation controller runs only during its pour, so its enabled flag serves as the
// pouring state.
bool Pouring(const Json& objects, const std::string& bottle) {
    return ComponentEnabled(objects, bottle, "AnimationController");
}

// Lists the hints showing, in the order Hand0 to Hand3; an empty list means none.
std::vector<std::string> ActiveHands(const Json& objects) {
    std::vector<std::string> out;
    for (int k = 0; k < 4; ++k) {
        std::string name = "Hand" + std::to_string(k);
        if (Find(objects, name)["active"].get<bool>()) out.push_back(name);
    }
    return out;
}

// A bottle counts as live while its box collider is on, that is, while it can be grabbed.
std::vector<std::string> LiveBottles(const Json& objects) {
    std::vector<std::string> out;
    for (const char* b : kBottles)
        if (ComponentEnabled(objects, b, "BoxCollider")) out.push_back(b);
    return out;
}

float X(const Json& objects, const std::string& path) { return Find(objects, path)["position"][0].get<float>(); }

// Keeps the order of the calls but drops their times, which the first test reads from the report
// itself.
std::vector<std::string> AdCalls(const Json& report) {
    std::vector<std::string> out;
    for (const auto& a : report["ads"]) out.push_back(a["call"].get<std::string>());
    return out;
}

// Each match overwrites the one before, so the last request wins: for the finish sound 3, heard
// four times, this is the fourth bun's. The result is -1 if the effect never sounded.
double LastEffectTime(const Json& report, int index) {
    double t = -1;
    for (const auto& e : report["effects"])
        if (e["index"] == index) t = e["time"].get<double>();
    return t;
}

TEST(Level7, ToppingTheFourBunsFinishesTheLevelAndThePanelComesWithAnInterstitial) {
    play::Played r = play::Run("Level7.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& report = r.report;
    const Json& objects = report["objects"];
    EXPECT_EQ(report["warnings"], Json::array());
    EXPECT_EQ(report["log"], Json::array()) << "the level writes no debug lines";

    // Completion: panel, unlock, one reward shown on the panel, stars.
    play::ExpectCompleted(report, 8);

    // Each bun: the pour (unless still sounding), then the finish; then the fanfare.
    std::vector<int> expected;
    // Four pairs of pour and finish, then the fanfare: nine entries in all.
    for (int bun = 0; bun < 4; ++bun) expected.insert(expected.end(), {11, 3});
    expected.push_back(18);
    EXPECT_EQ(play::EffectIndices(report), expected);
    for (const auto& e : report["effects"])
        EXPECT_EQ(e["op"], e["index"] == 11 ? "PlayEffect" : "PlayEffectComplete") << e.dump();

    // The interstitial comes once, with the panel, 1.5 s after the fanfare; the fanfare
    // 5 s after the last bottle stopped pouring (6 s after the last bun reported).
    ASSERT_EQ(AdCalls(report), std::vector<std::string>{"ShowInterstitial"});
    // The check above has made sure there is exactly one advert call, so the first entry is the
    // one that came with the panel.
    double ad = report["ads"][0]["time"].get<double>();
    EXPECT_NEAR(ad - LastEffectTime(report, 18), 1.5, 1.5 * kFrame);
    // The last finish sound marks the end of the fourth pour, so the five seconds are counted from
    // there.
    EXPECT_NEAR(LastEffectTime(report, 18) - LastEffectTime(report, 3), 5.0, 1.5 * kFrame);
    // The snapshot must show the panel still hidden and also be older than the advert call, which
    // ties the two appearances together.
    const Json& before = report["snapshots"]["beforePanel"];
    EXPECT_FALSE(Find(before["objects"], "Interface/CompletePanel")["active"].get<bool>());
    EXPECT_LT(before["time"].get<double>(), ad);
    const Json& advert = report["snapshots"]["advert"];
    EXPECT_TRUE(Find(advert["objects"], "Interface/CompletePanel")["active"].get<bool>());
    EXPECT_GE(advert["time"].get<double>(), ad);

    // What the child did shows on every bun and bottle.
    for (int i = 0; i < 4; ++i) {
        std::string bun = "Bun" + std::to_string(i);
        // All four buns end at x 0 and differ only in height, which makes the column.
        EXPECT_FLOAT_EQ(X(objects, bun), 0) << bun << " stands in the column";
        // World scale: the bun's own 1.2 times the layer's full size.
        EXPECT_FLOAT_EQ(Find(objects, bun + "/Topping")["scale"][0].get<float>(),
                        Find(objects, bun)["scale"][0].get<float>())
            << bun << " is fully topped";
        // A topped bun has lost its collider, so it takes no second pour.
        EXPECT_FALSE(ComponentEnabled(objects, bun, "PolygonCollider")) << bun;
        if (i > 0) {
            EXPECT_GT(Find(objects, bun)["position"][1].get<float>(),
                      Find(objects, "Bun" + std::to_string(i - 1))["position"][1].get<float>() + 1.5f)
                << bun << " has a row of its own above the one before";
        }
    }
    for (const char* bottle : kBottles) {
        EXPECT_FALSE(Pouring(objects, bottle)) << bottle;
        // The whole position is compared exactly with the one held before any pour, so a bottle
        // that only came close to its place fails.
        EXPECT_EQ(Find(objects, bottle)["position"],
                  Find(report["snapshots"]["firstBunIn"]["objects"], bottle)["position"])
            << bottle << " is back in its place";
    }
    EXPECT_EQ(ActiveHands(objects), std::vector<std::string>{});

    // Along the way: one bun at a time, one hand and one live bottle at a time.
    const Json& first = report["snapshots"]["firstBunIn"]["objects"];
    EXPECT_FLOAT_EQ(X(first, "Bun0"), 0);
    // The waiting buns must be far to the right, since only Bun0 has been brought in at this
    // point.
    for (const char* later : {"Bun1", "Bun2", "Bun3"}) EXPECT_GT(X(first, later), 9.5f) << later << " waits off screen";
    EXPECT_EQ(ActiveHands(first), std::vector<std::string>{"Hand0"});
    EXPECT_EQ(LiveBottles(first), std::vector<std::string>{"mustard"});
    // The topping starts at scale 0 and grows to full size, so 0 means nothing has been poured
    // yet.
    EXPECT_EQ(Find(first, "Bun0/Topping")["scale"][0], 0.0);

    const Json& pouring = report["snapshots"]["pouring"]["objects"];
    EXPECT_TRUE(Pouring(pouring, "mustard"));
    EXPECT_TRUE(Find(pouring, "mustard/Pour")["active"].get<bool>()) << "the stream runs";
    // The collider is already off while the pour is still running, not only once the topping is
    // finished.
    EXPECT_FALSE(ComponentEnabled(pouring, "Bun0", "PolygonCollider"));

    const Json& second = report["snapshots"]["secondBunIn"]["objects"];
    // From here the same pattern repeats one place further on: next bun in the column, next hand
    // up, next bottle live, and the used bottle at rest.
    EXPECT_FLOAT_EQ(X(second, "Bun1"), 0);
    EXPECT_EQ(ActiveHands(second), std::vector<std::string>{"Hand1"});
    EXPECT_EQ(LiveBottles(second), std::vector<std::string>{"jam"});
    EXPECT_FALSE(Pouring(second, "mustard"));

    const Json& last = report["snapshots"]["lastBunIn"]["objects"];
    EXPECT_EQ(ActiveHands(last), std::vector<std::string>{"Hand3"});
    EXPECT_EQ(LiveBottles(last), std::vector<std::string>{"ketchup 2"});
    // The hint goes away at the start of the drag; it does not wait for the pour to end.
    EXPECT_EQ(ActiveHands(report["snapshots"]["lastPour"]["objects"]), std::vector<std::string>{})
        << "pressing ketchup 2 hid its hand";
    std::filesystem::remove_all(r.dataDir);
}

// A child who has played before grabs the wrong bottle first, then tops the buns, closes
// the advert and goes home.
TEST(Level7, ReplayingPaysAgainKeepsTheOpenLevelsAndHomeHidesTheBanner) {
    // The chocolate is dragged to the first bun's row, the very spot where mustard would pour, so
    // only the choice of bottle is wrong.
    Json steps = Json::array({{{"wait", 1.2}},
                              {{"drag", "chocolate"}, {"to", Json::array({0, -1.2})}},
                              {{"wait", 2.0}},
                              {{"snapshot", "wrongBottle"}}});
    // The heights at which the bottles are dropped, one for each bun from the bottom of the column
    // up.
    const double rows[] = {-1.2, 0.9, 3.0, 4.4};
    for (int i = 0; i < 4; ++i) {
        steps.push_back({{"drag", kBottles[i]}, {"to", Json::array({0, rows[i]})}, {"seconds", 0.6}});
        // The pause leaves time for the pour to end and the next bun to come in, because the next
        // bottle cannot be taken before that.
        steps.push_back({{"wait", 2.2}});
    }
    // With the 2.2 s after the last drag this makes 8.2 s, which covers the 5 s to the fanfare,
    // the 1.5 s to the panel and the pour itself. Only then is there an advert to close, and Home
    // comes after it.
    for (Json step : {Json{{"wait", 6.0}}, Json{{"button", "AdClose"}}, Json{{"button", "Home"}}, Json{{"wait", 0.2}}})
        steps.push_back(step);
    Json script = {{"scene", "Level7"}, {"store", {{"Level", 9}, {"Coins", 500}}}, {"steps", steps}};

    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.report["warnings"], Json::array());
    const Json& wrong = r.report["snapshots"]["wrongBottle"]["objects"];
    EXPECT_FALSE(Pouring(wrong, "chocolate"));
    // The refused drag must leave the bun as it was, collider on and topping at 0, or the mustard
    // drag that follows would have nothing to top.
    EXPECT_TRUE(ComponentEnabled(wrong, "Bun0", "PolygonCollider")) << "the first bun still waits for mustard";
    EXPECT_EQ(Find(wrong, "Bun0/Topping")["scale"][0], 0.0);

    EXPECT_EQ(r.report["store"]["Level"], 9) << "an open level stays open";
    int coins = r.report["store"]["Coins"].get<int>();
    // The 500 coins given at the start plus a single reward of 100 to 149; the wrong bottle earns
    // and costs nothing.
    EXPECT_GE(coins, 600);
    EXPECT_LE(coins, 649);
    // The order matters too: the interstitial comes with the panel, and the banner is hidden only
    // when the child leaves.
    EXPECT_EQ(AdCalls(r.report), (std::vector<std::string>{"ShowInterstitial", "HideBanner"}));
    // The run ends 0.2 s after Home is pressed, early enough to catch the loading panel still up.
    EXPECT_TRUE(Find(r.report["objects"], "Interface/LoadingPanel")["active"].get<bool>());
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
