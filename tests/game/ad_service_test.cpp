// The local ad service: its cards, the switch that turns them off, and one record per call
// in the headless runner's report.
#include "shell/ad_service.hpp"
#include "engine/ui.hpp"
#include "game_test_support.hpp"
#include "runner.hpp"

using namespace game_testing;
using Brimlow::LocalAdService;

namespace {

// Calls the ad service directly and checks two results side by side: the objects it puts in the
// world, found by name, and the list of calls it recorded. The fixture fetches the service through
// the game's own access function, so the tests get the same object the game would. The last test
// goes the long way round, running a script headlessly and reading the finished report.
class AdServiceTest : public GameTest {
protected:
    // Ads has to be called first: it makes sure the world has a service, and the lookup is
    // dereferenced without a check.
    LocalAdService& Service() {
        Brimlow::Ads(world);
        return *world.FindComponent<LocalAdService>();
    }
};

TEST_F(AdServiceTest, InterstitialIsAFullScreenCardClosedByItsButton) {
    LocalAdService& ads = Service();
    Run(1);
    ads.ShowInterstitial();
    ASSERT_TRUE(ads.InterstitialShown());
    engine::SceneObject* card = world.Find("AdInterstitial");
    ASSERT_NE(card, nullptr);
    auto* rect = card->GetComponent<engine::UiRect>();
    // Anchors at (0, 0) and (1, 1) tie the card to opposite corners of its parent, so it stretches
    // with the screen.
    EXPECT_EQ(rect->AnchorMin(), (engine::Vec2{0, 0}));
    EXPECT_EQ(rect->AnchorMax(), (engine::Vec2{1, 1}));
    EXPECT_EQ(card->GetComponent<engine::Image>()->sprite.path, Brimlow::AdArt::kCard);
    engine::SceneObject* close = world.Find("AdClose");
    ASSERT_NE(close, nullptr);
    // A tenth of the 720-high design screen, so at least 72 units.
    EXPECT_GE(close->GetComponent<engine::UiRect>()->SizeDelta().y, 720 / 10.0f); // big enough for a small hand
    EXPECT_TRUE(close->GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(ads.InterstitialShown());
    // Closing the card adds no record; the one entry is the call that showed it.
    EXPECT_EQ(AdCalls(), std::vector<std::string>{"ShowInterstitial"});
}

TEST_F(AdServiceTest, BannerIsAStripAtTheTopAndHidingRemovesIt) {
    LocalAdService& ads = Service();
    ads.ShowBanner();
    ASSERT_TRUE(ads.BannerShown());
    auto* strip = world.Find("AdBanner")->GetComponent<engine::UiRect>();
    // Both anchors and the pivot at y = 1 pin the strip's top edge to the screen's, so its height
    // grows downward.
    EXPECT_EQ(strip->AnchorMin().y, 1.0f);
    EXPECT_EQ(strip->AnchorMax().y, 1.0f);
    EXPECT_EQ(strip->Pivot().y, 1.0f);
    EXPECT_EQ(strip->SizeDelta().y, LocalAdService::BannerHeight(720));
    // It stays across scene changes until hidden.
    world.LoadSceneNow("Empty");
    EXPECT_TRUE(ads.BannerShown());
    ads.HideBanner();
    EXPECT_FALSE(ads.BannerShown());
    EXPECT_EQ(world.Find("AdBanner"), nullptr);
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"ShowBanner", "HideBanner"}));
}

TEST(AdBanner, SmartHeightFollowsTheScreen) {
    // The height goes in steps, not in proportion: 720 is 2.25 times 320, but 50 is only about 1.6
    // times 32.
    EXPECT_EQ(LocalAdService::BannerHeight(320), 32);
    EXPECT_EQ(LocalAdService::BannerHeight(720), 50);
    EXPECT_EQ(LocalAdService::BannerHeight(1080), 90);
}

TEST_F(AdServiceTest, AdsOffDrawsNothingButEveryCallIsStillRecorded) {
    // Set before the service is fetched, so the switch is already off when the first call arrives.
    world.Settings().SetInt("AdsOff", 1);
    LocalAdService& ads = Service();
    ads.Initialize();
    ads.ShowInterstitial();
    ads.ShowBanner();
    ads.HideBanner();
    EXPECT_FALSE(ads.InterstitialShown());
    EXPECT_FALSE(ads.BannerShown());
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"Initialize", "ShowInterstitial", "ShowBanner", "HideBanner"}));
}

TEST_F(AdServiceTest, OneServicePerRun) {
    LocalAdService& first = Service();
    engine::SceneObject& extra = Make("SecondAds", [&](engine::SceneObject& o) { o.AddComponent<LocalAdService>(); });
    Run(1);
    // One frame is enough for the newcomer to remove its whole object, not just its component.
    EXPECT_EQ(world.FindByPath("SecondAds"), nullptr);
    (void)extra;
    world.LoadSceneNow("Empty");
    // Compares addresses: the first service must live through the scene change, not be replaced by
    // an equal one. The cast gives both pointers the same type.
    EXPECT_EQ(&Brimlow::Ads(world), static_cast<Brimlow::AdService*>(&first));
}

TEST(AdReport, TheRunnerReportsEachCallOnce) {
    const engine::ComponentRegistry& registry = Brimlow::GameRegistry();
    app::RunOptions options;
    options.assets = FixturesDir() / "game";
    // The script only opens the scene and waits a second, so the recorded call comes from the
    // scene itself.
    nlohmann::json script = {{"scene", "AdOnOpen"}, {"steps", {{{"wait", 1.0}}}}};
    app::RunResult result = app::RunScript(registry, script, options);
    ASSERT_EQ(result.exitCode, 0) << result.error;
    const auto& ads = result.report["ads"];
    ASSERT_EQ(ads.size(), 1u) << ads.dump();
    EXPECT_EQ(ads[0]["call"], "ShowInterstitial");
    bool cardShown = false;
    for (const auto& o : result.report["objects"])
        if (o["name"] == "AdInterstitial") cardShown = o["active"].get<bool>();
    // Stays false both when the card is absent from the report and when it is listed as inactive.
    EXPECT_TRUE(cardShown);
}

} // namespace
