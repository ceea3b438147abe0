// Level 8 played end to end: the real scene, the runner, scripted drags and taps.
#include <algorithm>

#include "play.hpp"

namespace {

using play::Json;

using play::Find;

// Looks the object up by path and reads its "active" flag as a bool, so a value of another type
// throws instead of counting as false.
bool Active(const Json& objects, const std::string& path) { return Find(objects, path)["active"].get<bool>(); }

using play::ComponentEnabled;

// Collects the hands in the fixed order of the name list, whatever order the scene has them in.
// Comparing the result with a one-name vector therefore checks two things at once: that hand is
// shown and the other three are not.
std::vector<std::string> ActiveHands(const Json& objects) {
    std::vector<std::string> out;
    for (const char* name : {"FlourHand", "EggHand", "ButtonHand", "LoafHand"})
        if (Active(objects, name)) out.push_back(name);
    return out;
}

// Every loaf carries the same clone name, so this scans the whole list instead of looking up one
// path. Inactive clones count as well. The pointers go into the caller's list and stay valid only
// as long as that report lives unchanged.
std::vector<const Json*> Loaves(const Json& objects) {
    std::vector<const Json*> out;
    for (const auto& o : objects)
        if (o["name"] == "Bread(Clone)") out.push_back(&o);
    return out;
}

// Compares all three coordinates, z included, so a loaf at the right spot but the wrong depth also
// fails.
void ExpectAt(const Json& object, const Json& place) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(object["position"][k].get<double>(), place["position"][k].get<double>(), 1e-4);
}

TEST(Level8, FlourEggAndFiveLoavesOnTheBoardFinishTheLevel) {
    play::Played r = play::Run("Level8.json");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& report = r.report;
    const Json& objects = report["objects"];
    EXPECT_EQ(report["warnings"], Json::array());
    EXPECT_EQ(report["log"], Json::array());

    // Completion: panel, unlock of level 9, one reward shown on the panel, stars.
    play::ExpectCompleted(report, 9);

    // Flour, egg, five button presses, the fanfare.
    EXPECT_EQ(play::EffectIndices(report), (std::vector<int>{7, 11, 1, 1, 1, 1, 1, 18}));
    const Json& effects = report["effects"];
    // Checks every effect but the last. Writing i + 1 < size() keeps an empty list from wrapping
    // the unsigned count. With the eight effects above, i runs from 0 to 6 and the fanfare at 7 is
    // left for the next line.
    for (size_t i = 0; i + 1 < effects.size(); ++i) EXPECT_EQ(effects[i]["op"], "PlayEffect");
    EXPECT_EQ(effects.back()["op"], "PlayEffectComplete");

    // Both ingredients went into the machine, every loaf reached the board, the button is open.
    EXPECT_FALSE(Active(objects, "Floor"));
    EXPECT_FALSE(Active(objects, "Egg"));
    // The dragged clones are gone at the end. What lies on the board is ServedLoaf, a separate
    // scene object that is checked next.
    EXPECT_TRUE(Loaves(objects).empty());
    EXPECT_TRUE(Active(objects, "WoodBoard/ServedLoaf"));
    EXPECT_TRUE(ComponentEnabled(objects, "BreadMachine/MachineBtn", "CircleCollider"));
    EXPECT_EQ(ActiveHands(objects), std::vector<std::string>{});

    // The hint chain along the way.
    const Json& snaps = report["snapshots"];
    EXPECT_EQ(ActiveHands(snaps["start"]["objects"]), std::vector<std::string>{"FlourHand"});
    const Json& flourIn = snaps["flour_in"]["objects"];
    EXPECT_EQ(ActiveHands(flourIn), std::vector<std::string>{"EggHand"});
    // With only the flour in, the button's collider is still off. It has to be on by the "ready"
    // snapshot below, after the egg.
    EXPECT_FALSE(ComponentEnabled(flourIn, "BreadMachine/MachineBtn", "CircleCollider"));
    EXPECT_TRUE(ComponentEnabled(flourIn, "Floor", "AnimationController")) << "the machine started the pouring";
    const Json& eggIn = snaps["egg_in"]["objects"];
    EXPECT_EQ(ActiveHands(eggIn), std::vector<std::string>{"ButtonHand"});
    // Looks at the sprite, not the active flag: at this moment the egg is already hidden, while
    // the end of the run also expects the object to be inactive.
    EXPECT_FALSE(Find(eggIn, "Egg")["sprite"]["enabled"].get<bool>()) << "the egg went into the machine";
    EXPECT_TRUE(ComponentEnabled(snaps["ready"]["objects"], "BreadMachine/MachineBtn", "CircleCollider"));
    const Json& firstLoaf = snaps["first_loaf"]["objects"];
    EXPECT_EQ(ActiveHands(firstLoaf), std::vector<std::string>{"LoafHand"});
    // This check must be fatal, because front() on an empty vector in the next line is undefined.
    ASSERT_EQ(Loaves(firstLoaf).size(), 1u);
    ExpectAt(*Loaves(firstLoaf).front(), Find(firstLoaf, "BreadPos"));
    const Json& delivered = snaps["first_delivery"]["objects"];
    EXPECT_TRUE(Loaves(delivered).empty());
    EXPECT_TRUE(Active(delivered, "WoodBoard/ServedLoaf"));
    // The hint for the loaf is gone after the first delivery and is not replaced by another hand.
    EXPECT_EQ(ActiveHands(delivered), std::vector<std::string>{});
    const Json& fifth = snaps["fifth_delivered"]["objects"];
    EXPECT_EQ(ActiveHands(fifth), std::vector<std::string>{}) << "no hint after the fifth loaf";
    EXPECT_FALSE(Active(fifth, "Interface/CompletePanel"));
    // Reached only if no fatal assertion returned earlier, so the data directory of a run that
    // failed that way stays on disk.
    std::filesystem::remove_all(r.dataDir);
}

TEST(Level8, ADroppedLoafGoesBackExtraLoavesPayOnceAndThePanelKeepsTapsFromTheMachine) {
    Json steps = Json::array();
    steps.push_back({{"wait", 0.5}});
    steps.push_back({{"drag", "Floor"}, {"to", "BreadMachine"}, {"seconds", 0.5}});
    steps.push_back({{"wait", 2.0}});
    steps.push_back({{"drag", "Egg"}, {"to", "BreadMachine"}, {"seconds", 0.5}});
    steps.push_back({{"wait", 2.0}});
    // A loaf let go away from the board glides back to the machine.
    steps.push_back({{"tap", "MachineBtn"}});
    steps.push_back({{"wait", 0.5}});
    // The loaf is created during the run, so it is picked by its clone name. The target is a bare
    // world position away from the board.
    steps.push_back({{"drag", {{"name", "Bread(Clone)"}}}, {"to", {-4.0, 2.5}}, {"seconds", 0.5}});
    steps.push_back({{"wait", 1.5}});
    steps.push_back({{"snapshot", "dropped"}});
    // Seven loaves, two more than needed, quickly one after another.
    for (int i = 0; i < 7; ++i) {
        // The first round needs no tap, because the loaf dropped above is still waiting at the
        // machine. That makes one tap before the loop and six inside it, seven loaves in all,
        // which is the count of effect 1 expected below.
        if (i > 0) steps.push_back({{"tap", "MachineBtn"}});
        steps.push_back({{"wait", 0.5}});
        steps.push_back({{"drag", {{"name", "Bread(Clone)"}}}, {"to", "WoodBoard"}, {"seconds", 0.4}});
        steps.push_back({{"wait", 0.3}});
    }
    // Gives the complete panel time to appear before the press, which has to land on the panel
    // while the button lies beneath it.
    steps.push_back({{"wait", 8.0}});
    steps.push_back({{"press", {1.525, -0.88}}}); // on the panel, over the machine's button
    steps.push_back({{"release", true}});
    steps.push_back({{"wait", 1.0}});
    // Starting at level 10 shows that finishing level 8 does not lower the stored value. The 500
    // coins are the base for the reward check: one reward of 100 to 149 gives 600 to 649, while a
    // second one would reach at least 700.
    Json script = {{"scene", "Level8"}, {"store", {{"Level", 10}, {"Coins", 500}}}, {"steps", steps}};

    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& objects = r.report["objects"];
    EXPECT_EQ(r.report["warnings"], Json::array());

    const Json& dropped = r.report["snapshots"]["dropped"]["objects"];
    ASSERT_EQ(Loaves(dropped).size(), 1u);
    ExpectAt(*Loaves(dropped).front(), Find(dropped, "BreadPos"));

    EXPECT_TRUE(Active(objects, "Interface/CompletePanel"));
    EXPECT_EQ(r.report["store"]["Level"], 10) << "an unlocked level stays unlocked";
    int coins = r.report["store"]["Coins"].get<int>();
    EXPECT_GE(coins, 600);
    EXPECT_LE(coins, 649);
    std::vector<int> effects = play::EffectIndices(r.report);
    // Five loaves finish the level and two more follow, yet the fanfare may sound only once.
    EXPECT_EQ(std::count(effects.begin(), effects.end(), 18), 1);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), 1), 7) << "the tap on the panel made no loaf";
    EXPECT_TRUE(Loaves(objects).empty());
    std::filesystem::remove_all(r.dataDir);
}

TEST(Level8, FlourHeldInTheMachineUntilItHasPouredStillMovesTheHintOn) {
    Json steps = Json::array();
    steps.push_back({{"wait", 0.5}});
    steps.push_back({{"press", "Floor"}});
    steps.push_back({{"move", {-3.0, 0.0}}});
    // The second move brings the flour over the machine with the press still held, so the pouring
    // has to start without a release.
    steps.push_back({{"move", {0.4, 0.3}}});
    steps.push_back({{"wait", 2.5}}); // still held: the flour pours and is gone
    steps.push_back({{"snapshot", "poured"}});
    steps.push_back({{"release", true}});
    // Lets the release take effect before the final state is read. The hint must still be the
    // egg's, neither lost nor moved on twice.
    steps.push_back({{"frames", 2}});
    Json script = {{"scene", "Level8"}, {"steps", steps}};

    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& poured = r.report["snapshots"]["poured"]["objects"];
    EXPECT_FALSE(Active(poured, "Floor"));
    EXPECT_EQ(ActiveHands(poured), std::vector<std::string>{"EggHand"});
    EXPECT_EQ(ActiveHands(r.report["objects"]), std::vector<std::string>{"EggHand"});
    EXPECT_EQ(play::EffectIndices(r.report), std::vector<int>{7});
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
