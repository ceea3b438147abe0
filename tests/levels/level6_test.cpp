// Level 6 played end to end on the real scene: four buns cut one after another with the knife,
// each sliding away as the next comes in, then the complete panel with level 6 open.
#include <fstream>

#include "play.hpp"

namespace {

using play::Json;

constexpr float kSpotX = -1.5f;  // BunInitial
constexpr float kAwayX = 28.5f;  // the cutting spot plus 30: where BunFinal marks the cut buns
constexpr float kWaitX = -15.0f; // where the buns wait off the screen
const char* const kBuns[] = {"Bun1", "Bun2", "Bun3", "Bun4"};

using play::ComponentEnabled;
using play::Find;

bool SpriteOn(const Json& objects, const std::string& path) {
    return Find(objects, path)["sprite"]["enabled"].get<bool>();
}
bool Cut(const Json& objects, const std::string& bun) {
    return !ComponentEnabled(Find(objects, bun), "PolygonCollider");
}
float X(const Json& objects, const std::string& path) { return Find(objects, path)["position"][0]; }

Json Playthrough() {
    std::ifstream in(play::PlaythroughsDir() / "Level6.json");
    return Json::parse(in);
}

class Level6Play : public play::PlayedOnce<Level6Play> {
public:
    static constexpr const char* kScript = "Level6.json";
};

TEST_F(Level6Play, EndsOnTheCompletePanelWithLevelSixOpenAndTheRewardPaid) {
    ASSERT_EQ(played->exitCode, 0) << played->error;
    EXPECT_EQ(Report().value("warnings", Json::array()), Json::array());
    play::ExpectCompleted(Report(), 6, "active");
    EXPECT_EQ(Report()["log"], Json::array()); // the level writes no debug lines
}

TEST_F(Level6Play, EveryCutSoundsTheKnifeThenTheChimeAndTheFanfareComesTwoSecondsAfterTheLast) {
    EXPECT_EQ(play::EffectIndices(Report()), (std::vector<int>{12, 3, 12, 3, 12, 3, 12, 3, 18}));
    const Json& effects = Report()["effects"];
    for (const auto& e : effects) {
        int index = e["index"];
        EXPECT_EQ(e["op"], index == 12 ? "PlayEffect" : "PlayEffectComplete") << index;
    }
    double lastChime = effects[7]["time"], fanfare = effects[8]["time"];
    EXPECT_NEAR(fanfare - lastChime, 2.0, 0.05);
    // Each chime comes when that bun's cutting clip (1.5 s) has played after its knife sound.
    for (size_t i = 0; i < 8; i += 2)
        EXPECT_NEAR(effects[i + 1]["time"].get<double>() - effects[i]["time"].get<double>(), 1.5, 0.05) << i;
}

TEST_F(Level6Play, TheFirstBunCameInAndTheOthersWaitedOffTheScreen) {
    const Json& arrived = Snapshot("arrived");
    EXPECT_NEAR(X(arrived, "Bun1"), kSpotX, 1e-3);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(X(arrived, kBuns[i]), kWaitX, 1e-3) << kBuns[i];
    EXPECT_TRUE(Find(arrived, "KnifeHand")["active"].get<bool>());
    EXPECT_TRUE(SpriteOn(arrived, "Knife"));
}

TEST_F(Level6Play, TheKnifeCutTheFirstBunAndHidWhileItsClipPlayed) {
    const Json& cutting = Snapshot("cutting");
    EXPECT_TRUE(Cut(cutting, "Bun1"));
    EXPECT_FALSE(Cut(cutting, "Bun2"));
    EXPECT_TRUE(SpriteOn(cutting, "Bun1/BottomHalf"));
    EXPECT_TRUE(SpriteOn(cutting, "Bun1/TopHalf"));
    EXPECT_FALSE(SpriteOn(cutting, "Knife"));
    EXPECT_FALSE(Find(cutting, "KnifeHand")["active"].get<bool>());
}

TEST_F(Level6Play, TheCutBunSlidAwayWhileTheNextCameIn) {
    const Json& next = Snapshot("next");
    EXPECT_GT(X(next, "Bun1"), kSpotX + 1);
    float coming = X(next, "Bun2");
    EXPECT_GT(coming, kWaitX + 1);
    EXPECT_LT(coming, kSpotX - 1);
    EXPECT_NEAR(X(next, "Bun3"), kWaitX, 1e-3);
    EXPECT_TRUE(SpriteOn(next, "Knife"));
    EXPECT_TRUE(SpriteOn(next, "Bun1/BottomHalf"));
    EXPECT_FALSE(SpriteOn(next, "Bun1/TopHalf"));
}

TEST_F(Level6Play, AllFourBunsWereCutAndLeftAndTheKnifeIsBackInPlace) {
    const Json& done = Snapshot("done");
    EXPECT_FALSE(Find(done, "Interface/CompletePanel")["active"].get<bool>());
    for (const char* bun : kBuns) {
        EXPECT_TRUE(Cut(Objects(), bun)) << bun;
        EXPECT_NEAR(X(Objects(), bun), kAwayX, 1e-3) << bun;
        EXPECT_NEAR(Find(Objects(), bun)["position"][1].get<float>(), -2.35f, 1e-3) << bun;
        EXPECT_TRUE(SpriteOn(Objects(), std::string(bun) + "/BottomHalf")) << bun;
        EXPECT_FALSE(SpriteOn(Objects(), std::string(bun) + "/TopHalf")) << bun;
    }
    const Json& knife = Find(Objects(), "Knife");
    EXPECT_NEAR(knife["position"][0].get<float>(), 4.5f, 1e-3);
    EXPECT_NEAR(knife["position"][1].get<float>(), -1.1f, 1e-3);
    EXPECT_TRUE(SpriteOn(Objects(), "Knife"));
    EXPECT_FALSE(Find(Objects(), "KnifeHand")["active"].get<bool>());
}

// Completing level 6 after later levels are open leaves them open and still pays.
TEST(Level6Progress, ALaterLevelAlreadyOpenStaysOpen) {
    Json script = Playthrough();
    script["store"] = {{"Level", 8}};
    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.report["store"]["Level"], 8);
    int coins = r.report["store"]["Coins"];
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 149);
    EXPECT_TRUE(Find(r.report["objects"], "Interface/CompletePanel")["active"].get<bool>());
    std::filesystem::remove_all(r.dataDir);
}

// The buns waiting off the screen are out of the knife's reach: the knife taken round the
// bun on the spot to the left edge of the screen, at the buns' height, cuts nothing.
TEST(Level6Reach, TheWaitingBunsCannotBeCutBeforeTheirTurn) {
    play::Played r = play::RunInline({{"scene", "Level6"},
                                      {"steps",
                                       {{{"wait", 1.5}},
                                        {{"press", "Knife"}},
                                        {{"move", {4.5, 2.0}}},
                                        {{"move", {-8.8, 2.0}}},
                                        {{"move", {-8.8, -2.35}}},
                                        {{"move", {-8.8, 2.0}}}, // up again, so the glide home passes above the bun
                                        {{"release", true}},
                                        {{"wait", 2.0}}}}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& objects = r.report["objects"];
    EXPECT_EQ(play::EffectIndices(r.report), std::vector<int>{});
    for (const char* bun : kBuns) EXPECT_FALSE(Cut(objects, bun)) << bun;
    EXPECT_NEAR(X(objects, "Bun2"), kWaitX, 1e-3);
    EXPECT_NEAR(X(objects, "Knife"), 4.5f, 1e-3);
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
