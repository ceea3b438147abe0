// Level 10 played end to end on the real scene: the dough dropped short and back, then onto
// the spot; six toppings onto the base; the pizza carried into the oven; the door, the bake
// and the complete panel with every level open.
#include <cmath>
#include <fstream>

#include "play.hpp"

namespace {

using play::Json;

const std::vector<std::string> kToppings = {"Cheese", "Tomato", "Mushroom", "Olive", "Pepper", "Sausage"};

using play::ComponentEnabled;

void ExpectAt(const Json& object, float x, float y, float eps = 1e-3f) {
    EXPECT_NEAR(object["position"][0].get<float>(), x, eps) << object["path"];
    EXPECT_NEAR(object["position"][1].get<float>(), y, eps) << object["path"];
}

int Order(const Json& object) { return object["sprite"]["order"].get<int>(); }
float Alpha(const Json& object) { return object["sprite"]["color"][3].get<float>(); }

class Level10Play : public play::PlayedOnce<Level10Play> {
public:
    static constexpr const char* kScript = "Level10.json";
    static const Json& Topping(const std::string& snapshot, const std::string& name) {
        return At(snapshot, "Pizza/BreadTarget/" + name);
    }
};

TEST_F(Level10Play, EndsOnTheCompletePanelWithEveryLevelOpenAndTheRewardPaid) {
    ASSERT_EQ(played->exitCode, 0) << played->error;
    EXPECT_EQ(Report().value("warnings", Json::array()), Json::array());
    EXPECT_EQ(Report()["log"], Json::array()); // this level writes no debug lines
    play::ExpectCompleted(Report(), 10);
}

TEST_F(Level10Play, TheSoundsFollowThePlayInOrder) {
    const Json& effects = Report()["effects"];
    std::vector<std::string> steps;
    size_t ticks = 0, playedTicks = 0;
    double firstTick = -1, lastTick = -1, oven = -1, ding = -1, chime = -1, fanfare = -1;
    for (const auto& e : effects) {
        int index = e["index"];
        double t = e["time"];
        if (index == 14) {
            // Asked for every frame; it sounds again each time the last tick has ended.
            EXPECT_EQ(e["op"], "PlayEffect");
            playedTicks += e["played"].get<bool>();
            if (firstTick < 0) firstTick = t;
            lastTick = t;
            ++ticks;
            continue;
        }
        EXPECT_TRUE(e["played"].get<bool>()) << index << " at " << t;
        steps.push_back(std::to_string(index) + " " + e["op"].get<std::string>());
        if (index == 3 && e["op"] == "PlayEffect") oven = t;
        if (index == 15) ding = t;
        if (index == 3 && ding >= 0) chime = t;
        if (index == 18) fanfare = t;
    }
    // The dough, six toppings, the oven spot, the ding, the chime and the fanfare.
    std::vector<std::string> expected(7, "3 PlayEffectComplete");
    expected.insert(expected.end(), {"3 PlayEffect", "15 PlayEffect", "3 PlayEffectComplete", "18 PlayEffectComplete"});
    EXPECT_EQ(steps, expected);
    // A tick every frame of the ten-second bake, which starts once the door has closed.
    EXPECT_GE(ticks, 600u);
    EXPECT_LE(ticks, 602u);
    EXPECT_GT(playedTicks, 1u);
    EXPECT_LT(playedTicks, ticks);
    EXPECT_NEAR(firstTick - oven, 171.0 / 40.0, 0.05);
    EXPECT_NEAR(lastTick - firstTick, 10.0, 0.05);
    EXPECT_LT(lastTick, ding);
    EXPECT_NEAR(chime - ding, 1.0, 0.02);
    EXPECT_NEAR(fanfare - chime, 4.0, 0.02);
}

TEST_F(Level10Play, TheDoughDroppedShortGlidesBackThenBecomesTheBase) {
    EXPECT_TRUE(At("start", "DoughHand")["active_self"].get<bool>());
    EXPECT_FALSE(At("start", "ToppingHand")["active_self"].get<bool>());
    EXPECT_FALSE(At("start", "Pizza/BreadTarget")["sprite"]["enabled"].get<bool>());
    EXPECT_FALSE(ComponentEnabled(At("start", "Pizza"), "Brimlow::Scene_10::DragHandler"));
    EXPECT_FALSE(ComponentEnabled(At("start", "Pizza"), "AnimationController"));
    EXPECT_FALSE(ComponentEnabled(At("start", "Interface/BakeTimer"), "Text"));
    EXPECT_EQ(Alpha(At("start", "BakedPizza")), 0.0f);

    EXPECT_TRUE(At("dough_dropped", "Bread")["active_self"].get<bool>());
    EXPECT_NEAR(At("dough_dropped", "Bread")["position"][0].get<float>(), -3.2f, 0.1f);
    ExpectAt(At("dough_back", "Bread"), -6.2f, 0.1f);
    EXPECT_TRUE(At("dough_back", "DoughHand")["active_self"].get<bool>());
    EXPECT_GT(Report()["effects"][0]["time"].get<double>(), Report()["snapshots"]["dough_back"]["time"].get<double>());

    EXPECT_FALSE(At("base", "Bread")["active_self"].get<bool>());
    EXPECT_TRUE(At("base", "Pizza/BreadTarget")["sprite"]["enabled"].get<bool>());
    EXPECT_FALSE(At("base", "DoughHand")["active_self"].get<bool>());
    EXPECT_TRUE(At("base", "ToppingHand")["active_self"].get<bool>());
}

TEST_F(Level10Play, EachToppingStaysOnTheBaseOneLayerAboveTheLast) {
    const Json& first = Topping("one", "Cheese");
    EXPECT_EQ(Order(first), 7);
    EXPECT_FALSE(ComponentEnabled(first, "Brimlow::Scene_10::DragHandler"));
    ExpectAt(first, -1.25f, -0.35f, 0.05f);
    EXPECT_FALSE(At("one", "ToppingHand")["active_self"].get<bool>());
    EXPECT_EQ(Order(At("one", "Tomato")), 6); // still on the board

    for (size_t i = 0; i < kToppings.size(); ++i) EXPECT_EQ(Order(Topping("six", kToppings[i])), 7 + int(i));
    EXPECT_EQ(Report()["store"]["Layer"], 12);
}

TEST_F(Level10Play, ThePizzaBecomesDraggableAtTheFifthToppingAndBakesInTheOven) {
    EXPECT_FALSE(ComponentEnabled(At("four", "Pizza"), "Brimlow::Scene_10::DragHandler"));
    EXPECT_TRUE(ComponentEnabled(At("five", "Pizza"), "Brimlow::Scene_10::DragHandler"));
    EXPECT_TRUE(ComponentEnabled(At("five", "Pizza"), "AnimationController"));

    // In the oven: on the spot, shrunk, drawn behind the door, no longer dragged or wobbling.
    const Json& pizza = At("door", "Pizza");
    const Json& spot = At("door", "FinalPizza");
    ExpectAt(pizza, spot["position"][0], spot["position"][1]);
    float scale = pizza["scale"][0];
    EXPECT_GE(scale, 0.79f);
    EXPECT_LE(scale, 0.88f);
    EXPECT_EQ(Order(pizza), 1);
    for (const char* cls : {"PolygonCollider", "AnimationController", "Brimlow::Scene_10::DragHandler"})
        EXPECT_FALSE(ComponentEnabled(pizza, cls)) << cls;
    for (const std::string& name : kToppings) { // carried in on the base
        const Json& topping = Topping("door", name);
        float dx = topping["position"][0].get<float>() - pizza["position"][0].get<float>();
        float dy = topping["position"][1].get<float>() - pizza["position"][1].get<float>();
        EXPECT_LT(std::hypot(dx, dy), 1.5f) << name;
    }
    // The door is turning shut; the bake has not begun.
    float door = At("door", "DoorHinge")["rotation"][1];
    EXPECT_GT(door, 1.0f);
    EXPECT_LT(door, 170.0f);
    EXPECT_FALSE(ComponentEnabled(At("door", "Interface/BakeTimer"), "Text"));

    // Baking: the percentage shown, the bar and the baked pizza keeping pace.
    const Json& timer = At("baking", "Interface/BakeTimer");
    EXPECT_TRUE(ComponentEnabled(timer, "Text"));
    std::string text = timer["text"];
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), " %");
    int shown = std::stoi(text);
    EXPECT_GT(shown, 1);
    EXPECT_LT(shown, 99);
    float fill = At("baking", "Interface/BakeBar/Fill")["fill"];
    EXPECT_NEAR(fill, Alpha(At("baking", "BakedPizza")), 1e-4f);
    EXPECT_EQ(shown, int(std::ceil(fill * 100 - 1e-3f)));

    // Baked: a hundred percent, the timer and bar put away, the baked pizza fully shown.
    EXPECT_EQ(At("baked", "Interface/BakeTimer")["text"], "100 %");
    EXPECT_FALSE(ComponentEnabled(At("baked", "Interface/BakeTimer"), "Text"));
    EXPECT_FALSE(ComponentEnabled(At("baked", "Interface/BakeBar/Fill"), "Image"));
    EXPECT_EQ(Alpha(At("baked", "BakedPizza")), 1.0f);
    EXPECT_FALSE(At("baked", "Interface/CompletePanel")["active"].get<bool>());
}

// The same data folder played again: the layers go on from where they stopped, the reward is
// paid again and level 10 stays open.
TEST_F(Level10Play, ASecondPlayGoesOnWithTheLayerCountAndPaysAgain) {
    int first = Report()["store"]["Coins"];
    play::Played again = play::Run(kScript, played->dataDir);
    ASSERT_EQ(again.exitCode, 0) << again.error;
    EXPECT_EQ(again.report["store"]["Layer"], 18);
    for (size_t i = 0; i < kToppings.size(); ++i) {
        const Json& topping =
            play::Must(play::Object(again.report["objects"], "Pizza/BreadTarget/" + kToppings[i]), kToppings[i]);
        EXPECT_EQ(Order(topping), 13 + int(i)) << kToppings[i];
    }
    EXPECT_EQ(again.report["store"]["Level"], 10);
    int total = again.report["store"]["Coins"];
    EXPECT_GE(total - first, 100);
    EXPECT_LE(total - first, 149);
}

// A store already past this level keeps its value; the panel's way on is the level selection.
TEST(Level10Progress, FinishingNeverLowersAHigherLevelAndNextGoesToTheLevelSelection) {
    std::ifstream in(play::PlaythroughsDir() / "Level10.json");
    Json script = Json::parse(in);
    script["store"] = {{"Level", 12}, {"Coins", 500}};
    script["steps"].push_back({{"snapshot", "panel"}});
    script["steps"].push_back({{"button", {{"calls", "LoadScene"}, {"arg", "LevelSelection"}}}});
    script["steps"].push_back({{"wait", 3.5}});
    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.report["store"]["Level"], 12);
    int coins = r.report["store"]["Coins"];
    EXPECT_GE(coins, 600);
    EXPECT_LE(coins, 649);
    const Json& panel = play::Must(play::Object(r.report["snapshots"]["panel"]["objects"], "Interface/CompletePanel"),
                                   "Interface/CompletePanel");
    EXPECT_TRUE(panel["active"].get<bool>());
    EXPECT_EQ(r.report["scenes"].back()["name"], "LevelSelection");
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
