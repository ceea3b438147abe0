// Level 3 played end to end on the real scene: oil tap, water tap, flour into the bowl, the
// mixer, then the complete panel with level 4 open.
#include <cmath>

#include "play.hpp"

namespace {

using play::Json;

// This path serves both as the lookup key in the snapshots and as the drag source in the inline
// script below, so it has to match the scene's object name exactly, blanks and brackets included.
constexpr const char* kFlour = "flour bag 3 (5)";
constexpr const char* kWhisk = "Kitchen/Mixer/MixerHead/MixerBottom";

using play::ComponentEnabled;
using play::Find;

// Reads the fourth colour channel, so 0 is an invisible layer and 1 a fully shown one.
float Alpha(const Json& objects, const std::string& path) { return Find(objects, path)["sprite"]["color"][3]; }

// Brings an angle into the range from 0 up to 360 so a turn can be compared whichever way it was
// stored: -270 gives 90, and 360 gives 0. Adding one turn first covers inputs down to -360.
float TurnZ(const Json& objects, const std::string& path) {
    float z = Find(objects, path)["rotation"][2];
    return std::fmod(z + 360.0f, 360.0f);
}

// Compares x and y only, within a thousandth of a unit; depth is left unchecked. The object's path
// is printed on failure because several callers share these two lines.
void ExpectAt(const Json& object, float x, float y) {
    EXPECT_NEAR(object["position"][0].get<float>(), x, 1e-3) << object["path"];
    EXPECT_NEAR(object["position"][1].get<float>(), y, 1e-3) << object["path"];
}

class Level3Play : public play::PlayedOnce<Level3Play> {
public:
    static constexpr const char* kScript = "Level3.json";
};

TEST_F(Level3Play, EndsOnTheCompletePanelWithLevelFourOpenAndTheRewardPaid) {
    ASSERT_EQ(played->exitCode, 0) << played->error;
    // The default makes a report without a warnings entry count the same as one with an empty
    // list.
    EXPECT_EQ(Report().value("warnings", Json::array()), Json::array());
    play::ExpectCompleted(Report(), 4, "active");
}

TEST_F(Level3Play, SoundsComeInTheOrderOfThePlay) {
    // Oil tap, water tap, flour in the bowl, mixer, then the complete effect.
    EXPECT_EQ(play::EffectIndices(Report()), (std::vector<int>{17, 17, 7, 17, 18}));
    EXPECT_EQ(Report()["effects"].back()["op"], "PlayEffectComplete");
    EXPECT_TRUE(play::LogHas(Report(), "i am in"));
}

TEST_F(Level3Play, TheOilTapTurnedAndShowedTheWaterTapsHand) {
    const Json& oil = Snapshot("oil");
    // The tap is caught a quarter turn open here; the last fixture test on the mixer expects it
    // back at 0.
    EXPECT_NEAR(TurnZ(oil, "OilNut"), 90, 1e-2);
    EXPECT_FALSE(Find(oil, "OilNut/OilHand")["active"].get<bool>());
    EXPECT_TRUE(Find(oil, "WaterNut/WaterHand")["active"].get<bool>());
    // An enabled collider is what marks the water tap as the step now open, while the flour's drag
    // handler is still off.
    EXPECT_TRUE(ComponentEnabled(Find(oil, "WaterNut"), "BoxCollider"));
    EXPECT_FALSE(ComponentEnabled(Find(oil, kFlour), "Brimlow::Scene_3::DragHandler"));
}

TEST_F(Level3Play, TheFlourWentIntoTheBowlAndCameBack) {
    const Json& inBowl = Snapshot("flour");
    // Only x is compared, with a loose 0.05, so the bag may hang at any height over the bowl.
    EXPECT_NEAR(Find(inBowl, kFlour)["position"][0].get<float>(), Find(inBowl, "Kitchen/bowl")["position"][0], 0.05);
    // The layer need only have begun to show at this point; the poured snapshot below demands full
    // opacity.
    EXPECT_GT(Alpha(inBowl, "Kitchen/bowl/Flour"), 0);
    EXPECT_TRUE(Find(inBowl, std::string(kWhisk) + "/MixerHand")["active"].get<bool>());
    EXPECT_TRUE(ComponentEnabled(Find(inBowl, kWhisk), "CapsuleCollider"));

    const Json& poured = Snapshot("poured");
    // This is the bag's resting place, the same numbers the out-of-turn test expects when the drag
    // is refused.
    ExpectAt(Find(poured, kFlour), -5.0f, -1.45f);
    for (const char* layer : {"Kitchen/bowl/Oil", "Kitchen/bowl/Water", "Kitchen/bowl/Flour"})
        EXPECT_FLOAT_EQ(Alpha(poured, layer), 1) << layer;
}

TEST_F(Level3Play, TheMixerTookTheBowlAndMixedTheDough) {
    const Json& mixing = Snapshot("mixing");
    EXPECT_FALSE(Find(mixing, "Interface/CompletePanel")["active"].get<bool>());
    EXPECT_TRUE(ComponentEnabled(Find(mixing, kWhisk), "Brimlow::Rotator"));
    EXPECT_TRUE(Find(mixing, "Kitchen/bowl/MixedDough")["active"].get<bool>());
    EXPECT_TRUE(ComponentEnabled(Find(mixing, "Kitchen/bowl/MixedDough"), "AnimationController"));

    // At the end: the bowl sits in the mixer, both taps are turned back, every hand is gone.
    ExpectAt(Find(Objects(), "Kitchen/bowl"), -0.19f, -1.1f);
    EXPECT_NEAR(TurnZ(Objects(), "OilNut"), 0, 1e-2);
    EXPECT_NEAR(TurnZ(Objects(), "WaterNut"), 0, 1e-2);
    const std::vector<std::string> hands = {"OilNut/OilHand", "WaterNut/WaterHand", std::string(kFlour) + "/FlourHand",
                                            std::string(kWhisk) + "/MixerHand"};
    // The hand's own flag is read here, not the plain active one used for the snapshots above.
    for (const std::string& hand : hands) EXPECT_FALSE(Find(Objects(), hand)["active_self"].get<bool>()) << hand;
}

// The scene opens its steps one at a time: before the oil tap nothing else answers.
TEST(Level3Order, TheWaterTapFlourAndMixerWaitForTheirTurn) {
    // The inputs come deliberately without the oil tap, and the closing seven-second wait gives
    // any step that wrongly started time to show in the report.
    play::Played r = play::RunInline({{"scene", "Level3"},
                                      {"steps",
                                       {{{"wait", 0.5}},
                                        {{"tap", "WaterNut"}},
                                        {{"tap", "MixerBottom"}},
                                        {{"drag", kFlour}, {"to", "bowl"}, {"seconds", 0.5}},
                                        {{"wait", 7.0}}}}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& objects = r.report["objects"];
    EXPECT_EQ(play::EffectIndices(r.report), std::vector<int>{});
    EXPECT_NEAR(TurnZ(objects, "WaterNut"), 0, 1e-2);
    ExpectAt(Find(objects, kFlour), -5.0f, -1.45f);
    EXPECT_FLOAT_EQ(Alpha(objects, "Kitchen/bowl/Flour"), 0);
    EXPECT_FALSE(Find(objects, "Kitchen/bowl/MixedDough")["active"].get<bool>());
    EXPECT_FALSE(Find(objects, "Interface/CompletePanel")["active"].get<bool>());
    // A missing key, not a low number, is the sign that nothing was unlocked, since this run
    // starts without a stored level.
    EXPECT_FALSE(r.report["store"].contains("Level"));
    std::filesystem::remove_all(r.dataDir);
}

// Playing it again from the same progress pays again and keeps level 4 open.
TEST_F(Level3Play, ReplayPaysAgainAndKeepsTheUnlock) {
    int first = Report()["store"]["Coins"];
    // Passing the first run's data directory is what carries its coins and level over; without it
    // the difference below would mean nothing.
    play::Played again = play::Run("Level3.json", played->dataDir);
    ASSERT_EQ(again.exitCode, 0) << again.error;
    EXPECT_EQ(again.report["store"]["Level"], 4);
    int total = again.report["store"]["Coins"];
    // One reward is 100 to 149 coins, so a first total of 120 must become 220 to 269.
    EXPECT_GE(total - first, 100);
    EXPECT_LE(total - first, 149);
}

} // namespace
