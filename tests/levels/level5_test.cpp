// Level 5 played end to end from a fresh install: the real oven scene, real physics and
// scripted drags and taps, from the first bake on the rack to the complete panel.
#include <string>

#include "play.hpp"

namespace {

using play::Json;

using play::ComponentEnabled;
using play::Pos;
using play::PositionOf;

// The helpers read with at(), which throws on a missing key, so a renamed field in the report
// fails the test at once.
bool Active(const Json& object) { return object.at("active").get<bool>(); }
// Distinct from Active: the targets in the oven stay in the scene, and only their sprite is
// switched on when a bake is placed.
bool SpriteOn(const Json& object) { return object.at("sprite").at("enabled").get<bool>(); }
float Alpha(const Json& object) { return object.at("sprite").at("color")[3].get<float>(); }
// The door's turn about its vertical axis, as a signed angle near 0 once shut.
float DoorTurn(const Json& door) {
    // Angles past half a turn become negative, so 359.5 gives -0.5 while the open door's 171 stays
    // as it is. That lets a door slightly past shut be compared with 0.
    float y = door.at("rotation")[1].get<float>();
    return y > 180 ? y - 360 : y;
}

using play::Must;

// Where the scene puts the bakes: the rack's shelves, the bottom one being the spot.
const Pos kSpot{-7.0f, -2.4475f, 0};
// The two lists pair up by index, BunTray with TargetBuns and so on, in the order in which the
// bakes are played. Keep them in step when changing either.
const char* const kBakes[] = {"BunTray", "CookieSheet", "MuffinTray", "CakeTin"};
const char* const kPlaces[] = {"TargetBuns", "TargetCookies", "TargetMuffins", "TargetCake"};

class Level5Play : public play::PlayedOnce<Level5Play> {
public:
    static constexpr const char* kScript = "Level5.json";
};

TEST_F(Level5Play, PlaysToTheCompletePanelAndOpensLevelSeven) {
    ASSERT_EQ(played->exitCode, 0) << played->error;
    EXPECT_EQ(Report().at("warnings"), Json::array());
    EXPECT_EQ(Report().at("scenes").size(), 1u);
    EXPECT_FALSE(At("before-panel", "Interface/CompletePanel").at("active").get<bool>());
    EXPECT_TRUE(At("panel", "Interface/CompletePanel").at("active").get<bool>());

    // Finishing this level stores 7 as the open level, not 6.
    play::ExpectCompleted(Report(), 7, "active");
    int coins = Report().at("store").at("Coins").get<int>();
    // The label is read from a snapshot taken while the panel is still hidden and compared with
    // the final store, so it also shows that no coins are added afterwards.
    EXPECT_EQ(At("before-panel", "Interface/CompletePanel/Coins").at("text"), std::to_string(coins))
        << "the reward is paid before the panel shows";
    EXPECT_EQ(Report().at("log"), Json::array()) << "the oven level writes no debug lines";
}

TEST_F(Level5Play, TheEffectsFollowThePlay) {
    // Runs of one request collapsed: the drop, four placements, the ticking, the ding, the reward.
    std::vector<std::pair<int, std::string>> runs;
    // Placement times are gathered one by one, while the three times below start at -1 to mean not
    // heard yet.
    std::vector<double> placed;
    double firstTick = -1, ding = -1, reward = -1;
    int ticks = 0;
    for (const auto& e : Report().at("effects")) {
        std::pair<int, std::string> req{e.at("index").get<int>(), e.at("op").get<std::string>()};
        double t = e.at("time").get<double>();
        if (req.first == 3) placed.push_back(t);
        if (req.first == 14) {
            ++ticks;
            // Only the first tick's time is kept, whereas the ding and the reward keep the last
            // time heard.
            if (firstTick < 0) firstTick = t;
        }
        if (req.first == 15) ding = t;
        if (req.first == 18) reward = t;
        // Equal neighbours are merged, which turns hundreds of ticks into one entry. Index 3 is
        // exempt because the four placements follow each other directly and would otherwise shrink
        // to one.
        if (runs.empty() || runs.back() != req || req.first == 3) runs.push_back(req);
    }
    using R = std::pair<int, std::string>;
    EXPECT_EQ(runs, (std::vector<R>{{13, "PlayEffect"},
                                    {3, "PlayEffectComplete"},
                                    {3, "PlayEffectComplete"},
                                    {3, "PlayEffectComplete"},
                                    {3, "PlayEffectComplete"},
                                    {14, "PlayEffect"},
                                    {15, "PlayEffect"},
                                    {18, "PlayEffectComplete"}}));
    // The tick is asked for in every frame of the ten seconds of baking.
    EXPECT_GE(ticks, 595);
    // Ten seconds at 60 frames a second make 600 requests, and five either way are allowed for the
    // frames at both ends.
    EXPECT_LE(ticks, 605);
    // Stops here on a wrong count, since the next check reads the last placement.
    ASSERT_EQ(placed.size(), 4u);
    // The door swings shut (171 degrees at 40 a second) between the last placement and the
    // first tick; the baking lasts ten seconds; the reward comes two seconds after the ding.
    EXPECT_GT(firstTick - placed.back(), 171.0 / 40);
    // The slack of 0.05 s is three frames at 60 a second.
    EXPECT_NEAR(ding - firstTick, 10.0, 0.05);
    EXPECT_NEAR(reward - ding, 2.0, 0.05);
}

TEST_F(Level5Play, TheTrayDroppedShortOfTheOvenGlidedBackToItsShelf) {
    // Coming back to the spot means the tray can be picked up again from where it started.
    Pos bun = PositionOf(At("dropped", "BunTray"));
    EXPECT_NEAR(bun.x, kSpot.x, 1e-4f);
    EXPECT_NEAR(bun.y, kSpot.y, 1e-4f);
    EXPECT_TRUE(Active(At("dropped", "BunTray")));
    // A drop that falls short must not fill any of the four places, not just the buns' own.
    for (const char* place : kPlaces) EXPECT_FALSE(SpriteOn(At("dropped", place))) << place;
}

TEST_F(Level5Play, EachPlacementBroughtTheNextBakeDownToTheSpot) {
    // The dragged tray itself disappears on placement, and the target's sprite stands in for it
    // inside the oven.
    EXPECT_FALSE(Active(At("one-placed", "BunTray")));
    EXPECT_FALSE(Active(At("one-placed", "DragHand")));
    EXPECT_TRUE(SpriteOn(At("one-placed", "TargetBuns")));
    // A filled place loses its collider, so it is no longer there to meet a later bake.
    EXPECT_FALSE(ComponentEnabled(At("one-placed", "TargetBuns"), "PolygonCollider"));
    for (const char* place : {"TargetCookies", "TargetMuffins", "TargetCake"})
        EXPECT_FALSE(SpriteOn(At("one-placed", place))) << place;
    // The second bake now stands exactly where the first one began, so each drag in turn starts
    // from the same point.
    Pos cookies = PositionOf(At("one-placed", "CookieSheet"));
    EXPECT_NEAR(cookies.x, kSpot.x, 1e-4f);
    EXPECT_NEAR(cookies.y, kSpot.y, 1e-4f);
    // The others still wait on their own shelves, higher up the rack.
    Pos muffins = PositionOf(At("one-placed", "MuffinTray"));
    Pos cake = PositionOf(At("one-placed", "CakeTin"));
    // The shelves share one x, so moving down the rack changes only the height and an exact match
    // is fair.
    EXPECT_EQ(muffins.x, kSpot.x);
    // With the cookies at about -2.45, the muffins must be above 0.55 and the cake tin above 2.05.
    EXPECT_GT(muffins.y, cookies.y + 3.0f);
    EXPECT_GT(cake.y, muffins.y + 1.5f);
}

TEST_F(Level5Play, AfterTheFourthTheOvenSmokesAndTheHintPointsAtTheKnob) {
    for (const char* bake : kBakes) EXPECT_FALSE(Active(At("hinted", bake))) << bake;
    for (const char* place : kPlaces) EXPECT_TRUE(SpriteOn(At("hinted", place))) << place;
    EXPECT_TRUE(Active(At("hinted", "OvenHand")));
    EXPECT_NEAR(DoorTurn(At("hinted", "OvenDoor")), 171.0f, 1e-3f) << "the door waits open";
    // The knob's collider is on now that the fourth bake is in; the door-turning snapshot finds it
    // off again after the tap.
    EXPECT_TRUE(ComponentEnabled(At("hinted", "OvenBtn"), "CircleCollider"));
}

TEST_F(Level5Play, TheDoorSwungShutThenTheTimerCountedWhileTheBakesBrowned) {
    const Json& turning = At("door-turning", "OvenDoor");
    // Bounds well inside 0 and 171 make sure the snapshot caught the door under way, not at either
    // end.
    EXPECT_GT(DoorTurn(turning), 20.0f);
    EXPECT_LT(DoorTurn(turning), 160.0f);
    // The timer stays hidden until the door is shut, which separates the swing from the baking.
    EXPECT_FALSE(ComponentEnabled(At("door-turning", "Interface/TimerText"), "Text"));
    EXPECT_FALSE(Active(At("door-turning", "OvenHand")));
    EXPECT_FALSE(ComponentEnabled(At("door-turning", "OvenBtn"), "CircleCollider"));

    EXPECT_LE(DoorTurn(At("baking", "OvenDoor")), 0.0f);
    // The door may stop a little past shut, but by less than one step: 40 degrees a second at 60
    // frames a second is about 0.67 degrees a frame.
    EXPECT_GT(DoorTurn(At("baking", "OvenDoor")), -1.0f);
    const Json& text = At("baking", "Interface/TimerText");
    ASSERT_TRUE(ComponentEnabled(text, "Text"));
    float fill = At("baking", "Interface/BakeBar").at("fill").get<float>();
    // A fill well between empty and full shows the snapshot fell in the middle of the baking; at
    // either end the checks below would prove little.
    EXPECT_GT(fill, 0.1f);
    EXPECT_LT(fill, 0.9f);
    // The percentage rounded up, a blank and a percent sign.
    std::string shown = text.at("text").get<std::string>();
    // One digit, a blank and the sign are the shortest valid text, and the check keeps the
    // subtraction below from going under zero.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 2), " %");
    // The conversion stops at the blank, so "43 %" gives 43.
    int percent = std::stoi(shown);
    // Together these two lines test rounding up: a shown 43 accepts a fill above 42 and up to 43
    // percent, with a thousandth of slack for float error.
    EXPECT_LE(fill * 100, static_cast<float>(percent) + 1e-3f) << shown;
    EXPECT_GT(fill * 100, static_cast<float>(percent - 1) - 1e-3f) << shown;
    // The glow and the four browned layers all follow the bar, so one number drives everything
    // seen during baking.
    EXPECT_NEAR(Alpha(At("baking", "Oven/Glow")), fill, 1e-4f);
    for (const char* place : kPlaces)
        EXPECT_NEAR(Alpha(At("baking", std::string(place) + "/Baked")), fill, 1e-4f) << place;
}

TEST_F(Level5Play, BakedTheTimerAndBarAreGoneAndEverythingIsGolden) {
    for (const char* snap : {"baked", "panel"}) {
        const Json& text = At(snap, "Interface/TimerText");
        EXPECT_FALSE(ComponentEnabled(text, "Text")) << snap;
        // The text component is switched off but keeps its last string, which shows the count
        // ended at exactly 100.
        EXPECT_EQ(text.at("text"), "100 %") << snap;
        EXPECT_FALSE(ComponentEnabled(At(snap, "Interface/BakeBar"), "Image")) << snap;
        EXPECT_EQ(Alpha(At(snap, "Oven/Glow")), 1.0f) << snap;
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(Active(Final(kBakes[i]))) << kBakes[i];
        EXPECT_TRUE(SpriteOn(Final(kPlaces[i]))) << kPlaces[i];
        EXPECT_FALSE(ComponentEnabled(Final(kPlaces[i]), "PolygonCollider")) << kPlaces[i];
        EXPECT_EQ(Alpha(Final(std::string(kPlaces[i]) + "/Baked")), 1.0f) << kPlaces[i];
    }
    EXPECT_FALSE(Active(Final("OvenHand")));
    EXPECT_FALSE(ComponentEnabled(Final("OvenBtn"), "CircleCollider"));
}

TEST(Level5Early, TheOvenPressedBeforeAnyBakeIsPlacedStillCompletesAndTheBakesStayInPlay) {
    // The normal course after the tap is about 4.3 s of door, 10 s of baking and 2 s to the
    // reward, roughly 16.3 s, so the 18 s wait covers it.
    Json script = {{"scene", "Level5"},
                   {"frame_time", 1.0 / 60},
                   {"steps", Json::array({{{"wait", 1.0}}, {{"tap", "OvenBtn"}}, {{"wait", 18.0}}})}};
    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& objects = r.report.at("objects");
    EXPECT_EQ(r.report.at("store").at("Level"), 7);
    EXPECT_TRUE(Must(play::Object(objects, "Interface/CompletePanel"), "panel").at("active").get<bool>());
    for (const char* bake : kBakes) {
        const Json& b = Must(play::Object(objects, bake), bake);
        EXPECT_TRUE(Active(b)) << bake;
        // An empty oven run must not use up the bakes: they stay visible and can still be dragged.
        EXPECT_TRUE(ComponentEnabled(b, "Brimlow::Scene_5::DragHandler")) << bake;
    }
    for (const char* place : kPlaces) EXPECT_FALSE(SpriteOn(Must(play::Object(objects, place), place))) << place;
    EXPECT_FALSE(Active(Must(play::Object(objects, "OvenHand"), "OvenHand")));
    std::filesystem::remove_all(r.dataDir);
}

TEST(Level5Replay, ReplayingPaysAgainAndKeepsLaterLevelsOpen) {
    std::ifstream in(play::PlaythroughsDir() / "Level5.json");
    Json script = Json::parse(in);
    // Replaces the starting progress and leaves the scripted steps alone. The stored 9 is above
    // the 7 this level opens, so it must survive.
    script["store"] = {{"Level", 9}, {"Coins", 300}};
    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.report.at("store").at("Level"), 9);
    int coins = r.report.at("store").at("Coins").get<int>();
    // 300 coins to start with plus one reward of 100 to 149.
    EXPECT_GE(coins, 400);
    EXPECT_LE(coins, 449);
    EXPECT_TRUE(play::Object(r.report.at("objects"), "Interface/CompletePanel")->at("active").get<bool>());
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
