// Level 2 played end to end from a fresh install: two flour bags onto the cart, the lift
// driven from the steering wheel, the weighing, and the complete panel opening level 3.
#include <fstream>

#include "play.hpp"

namespace {

using play::Json;

// Plays the flour level from scripts and checks the JSON report each run leaves: snapshots of the
// scene's objects, the sound effects, the debug log and the stored progress. The small helpers
// look up an object by path in one snapshot and return a single value. The Level2Play tests read
// the report of the scripted playthrough without playing anything themselves. The plain tests
// build or alter a script, run it inline, and delete the data folder it left once they have read
// the results.
const Json& Snapshot(const Json& report, const std::string& name) { return report["snapshots"][name]["objects"]; }

using play::Find;

bool SpriteShown(const Json& objects, const std::string& path) { return Find(objects, path)["sprite"]["enabled"]; }
bool Active(const Json& objects, const std::string& path) { return Find(objects, path)["active"]; }
float X(const Json& objects, const std::string& path) { return Find(objects, path)["position"][0]; }

using play::ComponentEnabled;

// Returns the playthrough as editable JSON, so that a test can preset the store before running the
// same steps.
Json ReadPlaythrough() {
    std::ifstream in(play::PlaythroughsDir() / "Level2.json");
    return Json::parse(in);
}

// The class hands itself to its base as a template argument, which lets the base reach the public
// script name below.
class Level2Play : public play::PlayedOnce<Level2Play> {
public:
    static constexpr const char* kScript = "Level2.json";
};

TEST_F(Level2Play, RunsToTheCompletePanelAndOpensLevel3) {
    ASSERT_EQ(played->exitCode, 0) << played->error;
    // A report with no "warnings" entry counts as an empty list, so both forms pass.
    EXPECT_EQ(Report().value("warnings", Json::array()), Json::array());
    play::ExpectCompleted(Report(), 3, "active");
    EXPECT_EQ(Report()["store"]["count"], 0); // the count starts over once the level is done
}

TEST_F(Level2Play, CountsEachArrivalOnTheDebugLogAndPlaysOnlyTheCompleteEffect) {
    // Each arrival logs the new count, so the two entries also prove that neither bag was counted
    // twice.
    EXPECT_EQ(Report()["log"], Json::array({"1", "2"}));
    // The level's own code plays nothing; the completion plays effect 18, overlapping.
    ASSERT_EQ(play::EffectIndices(Report()), std::vector<int>{18});
    // The assertion above ends the test unless there is exactly one effect, so index 0 exists
    // here.
    EXPECT_EQ(Report()["effects"][0]["op"], "PlayEffectComplete");
}

TEST_F(Level2Play, TheFirstBagLiesOnTheCartAndTheViewGoesToTheLift) {
    // Inside a fixture test a bare name is looked up in the class and its bases first; the leading
    // :: goes straight to the helper at the top.
    const Json& s = ::Snapshot(Report(), "first-arrival");
    // An arrival shows as a swap of sprites: the dragged bag is hidden and a bag belonging to the
    // cart appears.
    EXPECT_FALSE(SpriteShown(s, "FlourBag1"));
    EXPECT_TRUE(SpriteShown(s, "wooden cart/FloorBag"));
    EXPECT_FALSE(Active(s, "BagHand1"));
    EXPECT_TRUE(Active(s, "Interface/Steering"));
    EXPECT_TRUE(Active(s, "Interface/Steering/SteeringHand"));
    EXPECT_FALSE(Active(s, "Interface/CompletePanel"));
    EXPECT_NEAR(X(::Snapshot(Report(), "lift-view"), "Main Camera"), -3.72f, 1e-3f);
}

TEST_F(Level2Play, TheLiftTakesTheBagOffTheCartAndTheScaleWeighsIt) {
    const Json& lifting = ::Snapshot(Report(), "lifting");
    EXPECT_FALSE(Active(lifting, "Interface/Steering")); // pressed
    // The bag passes from cart to fork to scale by the same kind of swap, so at each stage the
    // previous holder's sprite must be off.
    EXPECT_FALSE(SpriteShown(lifting, "wooden cart/FloorBag"));
    EXPECT_TRUE(SpriteShown(lifting, "Lift/Fork/FloorBag (1)"));
    EXPECT_GT(X(lifting, "Lift"), -6.1f); // the lift has driven over to the cart

    const Json& weighed = ::Snapshot(Report(), "weighed");
    EXPECT_TRUE(SpriteShown(weighed, "Scale/FinalBag"));
    EXPECT_FALSE(SpriteShown(weighed, "Lift/Fork/FloorBag (1)"));
    EXPECT_FALSE(SpriteShown(weighed, "FinalBag2"));
    EXPECT_NEAR(X(weighed, "Scale"), 4.83f, 1e-3f);
    EXPECT_NEAR(X(weighed, "Main Camera"), 9.6f, 1e-3f);
    EXPECT_FALSE(ComponentEnabled(weighed, "Main Camera", "Brimlow::ScrollingScript"));
    EXPECT_FALSE(ComponentEnabled(weighed, "Scale", "AnimationController"));
    EXPECT_TRUE(Active(weighed, "BagHand2"));
    // Only a difference from the starting angle is required, so the test does not depend on how
    // far the needle turns.
    EXPECT_NE(Find(weighed, "Scale/Needle")["rotation"][2],
              Find(::Snapshot(Report(), "start"), "Scale/Needle")["rotation"][2]);
}

TEST_F(Level2Play, TheSecondBagGoesOnTheCartAndThePanelFollowsTwoSecondsLater) {
    const Json& s = ::Snapshot(Report(), "second-arrival");
    EXPECT_FALSE(SpriteShown(s, "FlourBag2"));
    EXPECT_TRUE(SpriteShown(s, "wooden cart/FloorBag"));
    EXPECT_FALSE(Active(s, "BagHand2"));
    EXPECT_TRUE(Active(s, "Interface/Steering"));
    EXPECT_FALSE(Active(s, "Interface/CompletePanel"));
    EXPECT_TRUE(Active(::Snapshot(Report(), "panel"), "Interface/CompletePanel"));
    double effectTime = Report()["effects"][0]["time"];
    // Together the two times fix the order: the effect, then the snapshot with the panel still
    // closed, then the open panel more than two seconds after the effect.
    EXPECT_LT(effectTime, Report()["snapshots"]["second-arrival"]["time"].get<double>());
    EXPECT_GT(Report()["snapshots"]["panel"]["time"].get<double>(), effectTime + 2.0);
}

TEST(Level2, TheSecondBagCannotBeTakenFirstAndDraggingTheBackdropPansWhileDraggingABagDoesNot) {
    // The steps run in order, and the second bag is tried before the first has reached the cart.
    // Both drags end at plain coordinates instead of a named object.
    play::Played r = play::RunInline({{"scene", "Level2"},
                                      {"steps",
                                       {{{"wait", 0.5}},
                                        {{"drag", "FlourBag2"}, {"to", Json::array({8.0, -3.0})}, {"seconds", 0.5}},
                                        {{"snapshot", "second-first"}},
                                        {{"wait", 0.5}},
                                        {{"drag", "FlourBag1"}, {"to", Json::array({9.0, -2.5})}, {"seconds", 0.5}},
                                        {{"snapshot", "bag-dragged"}}}}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const Json& first = Snapshot(r.report, "second-first");
    EXPECT_NEAR(X(first, "FlourBag2"), 9.6f, 1e-3f); // stayed: its collider is still off
    // The press landed on the backdrop: the view followed the finger up to its right limit.
    EXPECT_NEAR(X(first, "Main Camera"), 16 - 5 * 1280.0f / 720.0f + 0.2f, 1e-3f);
    // The limit above works out at 16 - 8.889 + 0.2, about 7.311. The second drag is measured from
    // where the first one left the camera, not from the start of the level.
    float cameraBefore = X(first, "Main Camera");
    const Json& dragged = Snapshot(r.report, "bag-dragged");
    EXPECT_NEAR(X(dragged, "FlourBag1"), 9.0f, 0.05f);
    EXPECT_NEAR(X(dragged, "Main Camera"), cameraBefore, 1e-3f); // a "MoveAble" bag does not pan
    // Arrivals write to the log, so an empty one shows that neither drag counted as a delivery.
    EXPECT_TRUE(r.report["log"].empty());
    std::filesystem::remove_all(r.dataDir);
}

TEST(Level2, AHalfDoneCountIsKeptButEveryStartOfTheLevelBeginsItAgain) {
    // This run stops half a second after one delivery, which leaves a count of 1 in the store for
    // the next run to find.
    play::Played half = play::RunInline(
        {{"scene", "Level2"},
         {"steps",
          {{{"wait", 0.5}}, {{"drag", "FlourBag1"}, {"to", "wooden cart"}, {"seconds", 0.5}}, {{"wait", 0.5}}}}});
    ASSERT_EQ(half.exitCode, 0) << half.error;
    EXPECT_EQ(half.report["store"]["count"], 1);

    // The game is started again with the same saved progress.
    play::Played again = play::RunInline(
        {{"scene", "Level2"},
         {"steps",
          {{{"frames", 2}}, {{"drag", "FlourBag1"}, {"to", "wooden cart"}, {"seconds", 0.5}}, {{"wait", 3.0}}}}},
        half.dataDir);
    ASSERT_EQ(again.exitCode, 0) << again.error;
    // Had the stored 1 been carried on, this arrival would have logged "2" and completed the
    // level.
    EXPECT_EQ(again.report["log"], Json::array({"1"})); // a first arrival, not the second
    EXPECT_EQ(again.report["store"]["count"], 1);
    // The key is absent, not merely low: nothing has been completed in this data folder.
    EXPECT_FALSE(again.report["store"].contains("Level"));
    // The 3.0 s wait is longer than the two seconds the panel takes to follow a last arrival, so a
    // closed panel means the level is still unfinished.
    EXPECT_FALSE(Active(again.report["objects"], "Interface/CompletePanel"));
    // Both runs used this one folder, so it can only go after the second has been checked.
    std::filesystem::remove_all(half.dataDir);
}

TEST(Level2, ReplayingPaysAgainAndKeepsAHigherLevel) {
    Json script = ReadPlaythrough();
    // Finishing would open level 3, so a stored 6 shows whether the higher value survives.
    script["store"] = {{"Level", 6}, {"Coins", 500}};
    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.report["store"]["Level"], 6);
    int coins = r.report["store"]["Coins"];
    // The reward lies between 100 and 149 coins, which on top of the preset 500 gives 600 to 649.
    EXPECT_GE(coins, 600);
    EXPECT_LE(coins, 649);
    EXPECT_TRUE(Active(r.report["objects"], "Interface/CompletePanel"));
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
