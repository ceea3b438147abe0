// Level 7 played end to end: the real scene, the runner, scripted drags of the bottles.
#include <cstdlib>

#include "play.hpp"

namespace {

using play::Json;

const char* const kBottles[] = {"mustard", "jam", "chocolate", "ketchup 2"};
constexpr double kFrame = 1.0 / 60.0;

const Json& Obj(const Json& objects, const std::string& path) {
    const Json* o = play::Object(objects, path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

bool Enabled(const Json& objects, const std::string& path, const std::string& cls) {
    for (const auto& c : Obj(objects, path)["components"])
        if (c["class"] == cls) return c["enabled"].get<bool>();
    throw std::runtime_error(path + " has no " + cls);
}

bool Pouring(const Json& objects, const std::string& bottle) { return Enabled(objects, bottle, "AnimationController"); }

std::vector<std::string> ActiveHands(const Json& objects) {
    std::vector<std::string> out;
    for (int k = 0; k < 4; ++k) {
        std::string name = "Hand" + std::to_string(k);
        if (Obj(objects, name)["active"].get<bool>()) out.push_back(name);
    }
    return out;
}

std::vector<std::string> LiveBottles(const Json& objects) {
    std::vector<std::string> out;
    for (const char* b : kBottles)
        if (Enabled(objects, b, "BoxCollider")) out.push_back(b);
    return out;
}

float X(const Json& objects, const std::string& path) { return Obj(objects, path)["position"][0].get<float>(); }

// The stars lit on the panel: 1 to 3, from the first.
int LitStars(const Json& objects) {
    int lit = 0;
    bool gap = false;
    for (int i = 1; i <= 3; ++i) {
        if (!Obj(objects, "Interface/CompletePanel/Stars/Star" + std::to_string(i))["active_self"].get<bool>()) {
            gap = true;
            continue;
        }
        if (gap) return -1; // a lit star after an unlit one
        ++lit;
    }
    return lit;
}

std::vector<std::string> AdCalls(const Json& report) {
    std::vector<std::string> out;
    for (const auto& a : report["ads"]) out.push_back(a["call"].get<std::string>());
    return out;
}

double LastEffectTime(const Json& report, int index) {
    double t = -1;
    for (const auto& e : report["effects"])
        if (e["index"] == index) t = e["time"].get<double>();
    return t;
}

// The playthrough scripts sit in the source tree beside this folder; a run whose test
// environment does not name them finds them from here.
void FindPlaythroughsInTheSourceTree() {
    if (std::getenv("BRIMLOW_TEST_PLAYTHROUGHS")) return;
    auto dir = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets" / "playthroughs";
    setenv("BRIMLOW_TEST_PLAYTHROUGHS", dir.c_str(), 0);
}

TEST(Level7, ToppingTheFourBunsFinishesTheLevelAndThePanelComesWithAnInterstitial) {
    FindPlaythroughsInTheSourceTree();
    play::Played r = play::Run("Level7.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& report = r.report;
    const Json& objects = report["objects"];
    EXPECT_EQ(report["warnings"], Json::array());
    EXPECT_EQ(report["log"], Json::array()) << "the level writes no debug lines";

    // Completion: panel, unlock, one reward shown on the panel, stars.
    EXPECT_TRUE(Obj(objects, "Interface/CompletePanel")["active"].get<bool>());
    EXPECT_EQ(report["store"]["Level"], 8);
    int coins = report["store"]["Coins"].get<int>();
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_EQ(Obj(objects, "Interface/CompletePanel/Coins")["text"], std::to_string(coins));
    int stars = LitStars(objects);
    EXPECT_GE(stars, 1);
    EXPECT_LE(stars, 3);

    // Each bun: the pour (unless still sounding), then the finish; then the fanfare.
    std::vector<int> expected;
    for (int bun = 0; bun < 4; ++bun) expected.insert(expected.end(), {11, 3});
    expected.push_back(18);
    EXPECT_EQ(play::EffectIndices(report), expected);
    for (const auto& e : report["effects"])
        EXPECT_EQ(e["op"], e["index"] == 11 ? "PlayEffect" : "PlayEffectComplete") << e.dump();

    // The interstitial comes once, with the panel, 1.5 s after the fanfare; the fanfare
    // 5 s after the last bottle stopped pouring (6 s after the last bun reported).
    ASSERT_EQ(AdCalls(report), std::vector<std::string>{"ShowInterstitial"});
    double ad = report["ads"][0]["time"].get<double>();
    EXPECT_NEAR(ad - LastEffectTime(report, 18), 1.5, 1.5 * kFrame);
    EXPECT_NEAR(LastEffectTime(report, 18) - LastEffectTime(report, 3), 5.0, 1.5 * kFrame);
    const Json& before = report["snapshots"]["beforePanel"];
    EXPECT_FALSE(Obj(before["objects"], "Interface/CompletePanel")["active"].get<bool>());
    EXPECT_LT(before["time"].get<double>(), ad);
    const Json& advert = report["snapshots"]["advert"];
    EXPECT_TRUE(Obj(advert["objects"], "Interface/CompletePanel")["active"].get<bool>());
    EXPECT_GE(advert["time"].get<double>(), ad);

    // What the child did shows on every bun and bottle.
    for (int i = 0; i < 4; ++i) {
        std::string bun = "Bun" + std::to_string(i);
        EXPECT_FLOAT_EQ(X(objects, bun), 0) << bun << " stands in the column";
        // World scale: the bun's own 1.2 times the layer's full size.
        EXPECT_FLOAT_EQ(Obj(objects, bun + "/Topping")["scale"][0].get<float>(),
                        Obj(objects, bun)["scale"][0].get<float>())
            << bun << " is fully topped";
        EXPECT_FALSE(Enabled(objects, bun, "PolygonCollider")) << bun;
        if (i > 0) {
            EXPECT_GT(Obj(objects, bun)["position"][1].get<float>(),
                      Obj(objects, "Bun" + std::to_string(i - 1))["position"][1].get<float>() + 1.5f)
                << bun << " has a row of its own above the one before";
        }
    }
    for (const char* bottle : kBottles) {
        EXPECT_FALSE(Pouring(objects, bottle)) << bottle;
        EXPECT_EQ(Obj(objects, bottle)["position"],
                  Obj(report["snapshots"]["firstBunIn"]["objects"], bottle)["position"])
            << bottle << " is back in its place";
    }
    EXPECT_EQ(ActiveHands(objects), std::vector<std::string>{});

    // Along the way: one bun at a time, one hand and one live bottle at a time.
    const Json& first = report["snapshots"]["firstBunIn"]["objects"];
    EXPECT_FLOAT_EQ(X(first, "Bun0"), 0);
    for (const char* later : {"Bun1", "Bun2", "Bun3"}) EXPECT_GT(X(first, later), 9.5f) << later << " waits off screen";
    EXPECT_EQ(ActiveHands(first), std::vector<std::string>{"Hand0"});
    EXPECT_EQ(LiveBottles(first), std::vector<std::string>{"mustard"});
    EXPECT_EQ(Obj(first, "Bun0/Topping")["scale"][0], 0.0);

    const Json& pouring = report["snapshots"]["pouring"]["objects"];
    EXPECT_TRUE(Pouring(pouring, "mustard"));
    EXPECT_TRUE(Obj(pouring, "mustard/Pour")["active"].get<bool>()) << "the stream runs";
    EXPECT_FALSE(Enabled(pouring, "Bun0", "PolygonCollider"));

    const Json& second = report["snapshots"]["secondBunIn"]["objects"];
    EXPECT_FLOAT_EQ(X(second, "Bun1"), 0);
    EXPECT_EQ(ActiveHands(second), std::vector<std::string>{"Hand1"});
    EXPECT_EQ(LiveBottles(second), std::vector<std::string>{"jam"});
    EXPECT_FALSE(Pouring(second, "mustard"));

    const Json& last = report["snapshots"]["lastBunIn"]["objects"];
    EXPECT_EQ(ActiveHands(last), std::vector<std::string>{"Hand3"});
    EXPECT_EQ(LiveBottles(last), std::vector<std::string>{"ketchup 2"});
    EXPECT_EQ(ActiveHands(report["snapshots"]["lastPour"]["objects"]), std::vector<std::string>{})
        << "pressing ketchup 2 hid its hand";
    std::filesystem::remove_all(r.dataDir);
}

// A child who has played before grabs the wrong bottle first, then tops the buns, closes
// the advert and goes home.
TEST(Level7, ReplayingPaysAgainKeepsTheOpenLevelsAndHomeHidesTheBanner) {
    Json steps = Json::array({{{"wait", 1.2}},
                              {{"drag", "chocolate"}, {"to", Json::array({0, -1.2})}},
                              {{"wait", 2.0}},
                              {{"snapshot", "wrongBottle"}}});
    const double rows[] = {-1.2, 0.9, 3.0, 4.4};
    for (int i = 0; i < 4; ++i) {
        steps.push_back({{"drag", kBottles[i]}, {"to", Json::array({0, rows[i]})}, {"seconds", 0.6}});
        steps.push_back({{"wait", 2.2}});
    }
    for (Json step : {Json{{"wait", 6.0}}, Json{{"button", "AdClose"}}, Json{{"button", "Home"}}, Json{{"wait", 0.2}}})
        steps.push_back(step);
    Json script = {{"scene", "Level7"}, {"store", {{"Level", 9}, {"Coins", 500}}}, {"steps", steps}};

    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.report["warnings"], Json::array());
    const Json& wrong = r.report["snapshots"]["wrongBottle"]["objects"];
    EXPECT_FALSE(Pouring(wrong, "chocolate"));
    EXPECT_TRUE(Enabled(wrong, "Bun0", "PolygonCollider")) << "the first bun still waits for mustard";
    EXPECT_EQ(Obj(wrong, "Bun0/Topping")["scale"][0], 0.0);

    EXPECT_EQ(r.report["store"]["Level"], 9) << "an open level stays open";
    int coins = r.report["store"]["Coins"].get<int>();
    EXPECT_GE(coins, 600);
    EXPECT_LE(coins, 649);
    EXPECT_EQ(AdCalls(r.report), (std::vector<std::string>{"ShowInterstitial", "HideBanner"}));
    EXPECT_TRUE(Obj(r.report["objects"], "Interface/LoadingPanel")["active"].get<bool>());
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
