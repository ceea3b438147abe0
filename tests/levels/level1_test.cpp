// Level 1 played end to end from a fresh install: the real checkout scene, real physics and
// scripted drags, from the first product to the complete panel.
#include <set>

#include "play.hpp"

namespace {

using play::Json;

using play::ComponentEnabled;
using play::Pos;
using play::PositionOf;

class Level1Play : public play::PlayedOnce<Level1Play> {
public:
    static constexpr const char* kScript = "Level1.json";
};

TEST_F(Level1Play, PlaysToTheCompletePanelAndOpensLevelTwo) {
    ASSERT_EQ(played->exitCode, 0) << played->error;
    EXPECT_EQ(Report().at("warnings"), Json::array());
    EXPECT_EQ(Report().at("scenes").size(), 1u);
    EXPECT_FALSE(At("before-panel", "Interface/CompletePanel").at("active").get<bool>());
    EXPECT_TRUE(At("panel", "Interface/CompletePanel").at("active").get<bool>());
    play::ExpectCompleted(Report(), 2, "active");
    // Level 1 writes nothing to the game's debug log.
    EXPECT_EQ(Report().at("log"), Json::array());
}

TEST_F(Level1Play, TheEffectsFollowThePlay) {
    // Apart from the settling sound (asked for in every frame of a product's settling), the
    // effects come in the order of play: the two glides home, then for each product its scan
    // beep and its tray sound, and last the reward.
    std::vector<std::pair<int, std::string>> events;
    for (const auto& e : Report().at("effects")) {
        int index = e.at("index").get<int>();
        std::string op = e.at("op").get<std::string>();
        if (index == 3 && op == "PlayEffect") continue;
        events.emplace_back(index, op);
    }
    ASSERT_EQ(events.size(), 2u + 4 * 2 + 1);
    EXPECT_EQ(events[0], std::make_pair(13, std::string("PlayEffect")));
    EXPECT_EQ(events[1], std::make_pair(13, std::string("PlayEffect")));
    for (size_t product = 0; product < 4; ++product) {
        // The scanner and the tray area are touched in the same step; either may come first.
        std::set<std::pair<int, std::string>> pair{events[2 + 2 * product], events[3 + 2 * product]};
        EXPECT_EQ(pair, (std::set<std::pair<int, std::string>>{{16, "PlayEffect"}, {3, "PlayEffectComplete"}}))
            << "product " << product;
    }
    EXPECT_EQ(events.back(), std::make_pair(18, std::string("PlayEffectComplete")));
    int settling = 0;
    for (const auto& e : Report().at("effects")) settling += e.at("index") == 3 && e.at("op") == "PlayEffect";
    EXPECT_GT(settling, 0);
}

TEST_F(Level1Play, TheDisplayShowsTheLastProductAndTheTotal) {
    EXPECT_EQ(Final("Interface/ProductText").at("text"), "Product Name: Milk\n Product Price: 4");
    EXPECT_EQ(Final("Interface/TotalPriceText").at("text"), "Total Amount: 14");
    EXPECT_EQ(Final("Main Camera/ProductPicture").at("sprite").at("sprite"), "art/level1/milk.svg");
    EXPECT_EQ(At("three-scanned", "Interface/TotalPriceText").at("text"), "Total Amount: 10");
}

TEST_F(Level1Play, HeldBelowTheCounterEdgeTheBreadStayedAboveIt) {
    Pos bread = PositionOf(At("held-low", "Bread"));
    EXPECT_GT(bread.y, -1.7f);
    EXPECT_NEAR(bread.y, -1.5f, 1e-3f); // the last point above the line
}

TEST_F(Level1Play, EveryProductRestsOnTheTrayDone) {
    Pos rest = PositionOf(Final("tray/Rest"));
    for (const char* name : {"Apple", "Bread", "Cheese", "Milk"}) {
        const Json& p = Final(name);
        Pos at = PositionOf(p);
        EXPECT_NEAR(at.y, rest.y, 1e-4f) << name;
        EXPECT_GE(at.x, rest.x - 1.0f - 1e-4f) << name;
        EXPECT_LE(at.x, rest.x + 1.0f + 1e-4f) << name;
        EXPECT_EQ(p.at("sprite").at("order"), 0) << name;
        EXPECT_FALSE(ComponentEnabled(p, "Brimlow::Item")) << name;
        EXPECT_FALSE(ComponentEnabled(p, "Brimlow::Scene_1::DragHandler")) << name;
        EXPECT_FALSE(ComponentEnabled(p, "Brimlow::ObjectsScalePingPong")) << name;
    }
    // The hints are gone and the scan light went out again.
    EXPECT_FALSE(Final("HandStart").at("sprite").at("enabled").get<bool>());
    EXPECT_FALSE(Final("HandScanner").at("sprite").at("enabled").get<bool>());
    EXPECT_FALSE(Final("scanner/Light").at("sprite").at("enabled").get<bool>());
}

TEST_F(Level1Play, TheCashPaidAndTheViewPannedToTheCartWithTheBags) {
    Pos cash = PositionOf(Final("Cash"));
    Pos spot = PositionOf(Final("CashSpot"));
    EXPECT_EQ(cash.x, spot.x);
    EXPECT_EQ(cash.y, spot.y);
    Pos camera = PositionOf(Final("Main Camera"));
    Pos cameraBefore = PositionOf(At("three-scanned", "Main Camera"));
    EXPECT_EQ(camera.x, 8.0f);
    EXPECT_EQ(camera.y, cameraBefore.y);
    EXPECT_EQ(camera.z, cameraBefore.z);
    EXPECT_LT(cameraBefore.x, 8.0f);
    Pos cart = PositionOf(Final("CartSpot"));
    for (int i = 1; i <= 4; ++i) {
        Pos bag = PositionOf(Final("Bag" + std::to_string(i)));
        EXPECT_EQ(bag.y, cart.y);
        EXPECT_GE(bag.x, cart.x - 1.0f - 1e-4f);
        EXPECT_LE(bag.x, cart.x + 1.5f + 1e-4f);
    }
}

TEST(Level1Replay, ReplayingPaysAgainAndKeepsLaterLevelsOpen) {
    std::ifstream in(play::PlaythroughsDir() / "Level1.json");
    Json script = Json::parse(in);
    script["store"] = {{"Level", 7}, {"Coins", 500}};
    play::Played r = play::RunInline(script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.report.at("store").at("Level"), 7);
    int coins = r.report.at("store").at("Coins").get<int>();
    EXPECT_GE(coins, 600);
    EXPECT_LE(coins, 649);
    EXPECT_TRUE(play::Object(r.report.at("objects"), "Interface/CompletePanel")->at("active").get<bool>());
    std::filesystem::remove_all(r.dataDir);
}

} // namespace
