// Level 9 played end to end on the real scene: the onion dropped off the board and back, the
// chilli cut, the onion cut, the pieces settled in the tray, then the complete panel with
// level 10 open.
#include "play.hpp"

namespace {

using play::Json;

// The inside of the tray, between its walls and above its floor, in world units.
constexpr float kTrayLeft = 4.4f, kTrayRight = 8.2f, kTrayFloor = -1.6f, kTrayTop = 0.6f;

using play::Find;

// Reads the object's own flag, unlike the "active" value that the panel checks below use.
bool ActiveSelf(const Json& objects, const std::string& path) { return Find(objects, path)["active_self"]; }

// The pieces share one clone name, so they are found by a scan, inactive ones included. The
// returned pointers refer into the given list, which must outlive them.
std::vector<const Json*> Pieces(const Json& objects, const std::string& name) {
    std::vector<const Json*> out;
    for (const auto& o : objects)
        if (o["name"] == name) out.push_back(&o);
    return out;
}

// Compares x and y only and leaves the depth out. The object's path is added to a failure, since
// one test may check several objects.
void ExpectAt(const Json& object, float x, float y, float eps = 1e-3f) {
    EXPECT_NEAR(object["position"][0].get<float>(), x, eps) << object["path"];
    EXPECT_NEAR(object["position"][1].get<float>(), y, eps) << object["path"];
}

// The class passes itself to its base, which is how the base can reach kScript. The tests read the
// run through the base's played, Report(), Snapshot() and Objects().
class Level9Play : public play::PlayedOnce<Level9Play> {
public:
    static constexpr const char* kScript = "Level9.json";
};

TEST_F(Level9Play, EndsOnTheCompletePanelWithLevelTenOpenAndTheRewardPaid) {
    ASSERT_EQ(played->exitCode, 0) << played->error;
    // A report with no "warnings" entry counts as one with an empty list.
    EXPECT_EQ(Report().value("warnings", Json::array()), Json::array());
    play::ExpectCompleted(Report(), 10);
}

TEST_F(Level9Play, EachCutChimesThenChopsAndTheLogCountsThem) {
    const Json& effects = Report()["effects"];
    // Fatal, because the lines below index up to effects[4]. Each cut gives the pair 3, 8, and the
    // closing 18 is the reward.
    ASSERT_EQ(play::EffectIndices(Report()), (std::vector<int>{3, 8, 3, 8, 18}));
    const std::vector<std::string> ops = {"PlayEffectComplete", "PlayEffect", "PlayEffectComplete", "PlayEffect",
                                          "PlayEffectComplete"};
    for (size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(effects[i]["op"], ops[i]) << i;
        EXPECT_TRUE(effects[i]["played"].get<bool>()) << i;
    }
    // The reward comes four seconds after the second cut (within a frame).
    EXPECT_NEAR(effects[4]["time"].get<double>() - effects[2]["time"].get<double>(), 4.0, 0.02);
    // Two plain strings in braces make a JSON array, not a key and its value. The outer
    // parentheses keep the comma from splitting the macro's arguments.
    EXPECT_EQ(Report()["log"], (Json{"1", "2"}));
}

TEST_F(Level9Play, TheOnionDroppedOffTheBoardWentBackAndLostItsHand) {
    const Json& dropped = Snapshot("dropped");
    // The wider tolerance of 0.02 is for this resting place after the drop. The later "back"
    // position is held to the default of 0.001.
    ExpectAt(Find(dropped, "Onion"), -1.0f, 2.5f, 0.02f);
    EXPECT_FALSE(ActiveSelf(dropped, "OnionHand"));
    // Only the onion's own hint goes away when it is picked up; the untouched chilli keeps its
    // hand.
    EXPECT_TRUE(ActiveSelf(dropped, "ChilliHand"));
    EXPECT_TRUE(Pieces(dropped, "OnionRing(Clone)").empty());

    const Json& back = Snapshot("back");
    ExpectAt(Find(back, "Onion"), -3.4f, -1.1f);
    EXPECT_TRUE(ActiveSelf(back, "Onion"));
}

TEST_F(Level9Play, TheChilliBecameFivePiecesThatSettledInTheTray) {
    const Json& cut = Snapshot("chilli");
    EXPECT_FALSE(ActiveSelf(cut, "Chilli"));
    EXPECT_FALSE(ActiveSelf(cut, "ChilliHand"));
    EXPECT_TRUE(ActiveSelf(cut, "BoardHand"));
    // Counts the pieces right after the cut, so the position loop below has a known number to work
    // on.
    EXPECT_EQ(Pieces(cut, "ChilliPiece(Clone)").size(), 5u);

    const Json& settled = Snapshot("chilliSettled");
    for (const Json* piece : Pieces(settled, "ChilliPiece(Clone)")) {
        // The full path shows that the pieces now hang under the tray's front part, not at the top
        // level of the scene.
        EXPECT_EQ((*piece)["path"], "Tray/Tray_Front/ChilliPiece(Clone)");
        float x = (*piece)["position"][0], y = (*piece)["position"][1];
        EXPECT_GT(x, kTrayLeft);
        EXPECT_LT(x, kTrayRight);
        EXPECT_GT(y, kTrayFloor);
        EXPECT_LT(y, kTrayTop);
    }
}

TEST_F(Level9Play, BothVegetablesAreCutAndEveryPieceLiesInTheTray) {
    EXPECT_FALSE(ActiveSelf(Snapshot("onion"), "BoardHand"));
    // The second cut alone does not bring up the panel: in the "cut" snapshot it is still closed,
    // because the reward follows four seconds later.
    EXPECT_FALSE(Find(Snapshot("cut"), "Interface/CompletePanel")["active"].get<bool>());

    for (const char* vegetable : {"Chilli", "Onion"}) EXPECT_FALSE(ActiveSelf(Objects(), vegetable)) << vegetable;
    for (const char* hand : {"ChilliHand", "OnionHand", "BoardHand"}) EXPECT_FALSE(ActiveSelf(Objects(), hand)) << hand;
    auto chilli = Pieces(Objects(), "ChilliPiece(Clone)");
    auto onion = Pieces(Objects(), "OnionRing(Clone)");
    EXPECT_EQ(chilli.size(), 5u);
    EXPECT_EQ(onion.size(), 5u);
    // Joins the two lists of pointers so that one loop checks all ten pieces. Both point into the
    // same report, so nothing is copied but the pointers.
    chilli.insert(chilli.end(), onion.begin(), onion.end());
    for (const Json* piece : chilli) {
        float x = (*piece)["position"][0], y = (*piece)["position"][1];
        EXPECT_GT(x, kTrayLeft) << (*piece)["name"];
        EXPECT_LT(x, kTrayRight) << (*piece)["name"];
        EXPECT_GT(y, kTrayFloor) << (*piece)["name"];
        EXPECT_LT(y, kTrayTop) << (*piece)["name"];
    }
}

// The other order on the real scene: onion first, the chilli finishes the level.
TEST(Level9Order, OnionFirstThenChilliAlsoFinishes) {
    // The last wait of 6.5 s covers the cut and the four seconds before the reward, with time to
    // spare for the panel to open.
    play::Played r = play::RunInline({{"scene", "Level9"},
                                      {"steps",
                                       {{{"wait", 0.5}},
                                        {{"drag", "Onion"}, {"to", "CuttingStation"}, {"seconds", 0.8}},
                                        {{"wait", 1.0}},
                                        {{"drag", "Chilli"}, {"to", "CuttingStation"}, {"seconds", 0.8}},
                                        {{"wait", 6.5}}}}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // The same indices as in the scripted run, where the chilli is cut first: the effects do not
    // depend on which vegetable comes first.
    EXPECT_EQ(play::EffectIndices(r.report), (std::vector<int>{3, 8, 3, 8, 18}));
    EXPECT_EQ(r.report["store"]["Level"], 10);
    EXPECT_TRUE(Find(r.report["objects"], "Interface/CompletePanel")["active"].get<bool>());
    EXPECT_EQ(Pieces(r.report["objects"], "OnionRing(Clone)").size(), 5u);
    EXPECT_EQ(Pieces(r.report["objects"], "ChilliPiece(Clone)").size(), 5u);
    std::filesystem::remove_all(r.dataDir);
}

// One vegetable alone never finishes the level, however long the wait.
TEST(Level9Order, OneVegetableLeavesTheLevelOpen) {
    // Eight seconds is twice the delay between the second cut and the reward, so a panel set off
    // by a single cut would be open by the end.
    play::Played r = play::RunInline(
        {{"scene", "Level9"},
         {"steps",
          {{{"wait", 0.5}}, {{"drag", "Chilli"}, {"to", "CuttingStation"}, {"seconds", 0.8}}, {{"wait", 8.0}}}}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(play::EffectIndices(r.report), (std::vector<int>{3, 8}));
    // The script gives no starting store, so the missing key shows that no unlock was written at
    // all.
    EXPECT_FALSE(r.report["store"].contains("Level"));
    EXPECT_FALSE(Find(r.report["objects"], "Interface/CompletePanel")["active"].get<bool>());
    // The board hint and the onion's hand both stay, since there is still a vegetable to cut.
    EXPECT_TRUE(ActiveSelf(r.report["objects"], "BoardHand"));
    EXPECT_TRUE(ActiveSelf(r.report["objects"], "OnionHand"));
    std::filesystem::remove_all(r.dataDir);
}

// Playing it again from the same progress pays again and keeps level 10 open.
TEST_F(Level9Play, ReplayPaysAgainAndKeepsTheUnlock) {
    int first = Report()["store"]["Coins"];
    // Starts on the data directory of the first run, so coins and level carry over. That is why
    // the reward is checked as a difference and not as a total.
    play::Played again = play::Run("Level9.json", played->dataDir);
    ASSERT_EQ(again.exitCode, 0) << again.error;
    EXPECT_EQ(again.report["store"]["Level"], 10);
    int total = again.report["store"]["Coins"];
    // Each completion pays 100 to 149 coins. A difference of 0 would mean that the replay paid
    // nothing, and 200 or more that it paid twice.
    EXPECT_GE(total - first, 100);
    EXPECT_LE(total - first, 149);
}

} // namespace
