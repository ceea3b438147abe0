// The common end of a level: the unlock rule, the reward, the stars and the panel.
#include <limits>
#include <set>

#include "engine/particles.hpp"
#include "game_test_support.hpp"
#include "shell/ad_service.hpp"
#include "shell/sound_manager.hpp"

using namespace game_testing;

namespace {

// Checks the unlock rule by itself and then the whole end of a level. The unlock cases write a
// stored level, call UnlockLevel and read the settings back. The completion tests build a small
// scene with MakeLevel, call CompletePanel and compare coins, stars, effects and adverts. The
// reward is paid during the call, whereas the panel follows after a delay, so tests of the panel
// must let time run. Settings live in the world and carry over from one call to the next within a
// test.
struct UnlockCase {
    const char* name;
    int stored; // -1: nothing stored (a fresh install)
    int value;
    int expected;
};
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class UnlockTest : public GameTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTest, LevelOnlyGrows) {
    const UnlockCase& c = GetParam();
    // For -1 the key stays absent, which is not the same as a stored 0.
    if (c.stored >= 0) world.Settings().SetInt("Level", c.stored);
    Brimlow::LevelCompletion::UnlockLevel(world, c.value);
    // The default of 1 matters: in FreshInstallFirstValue nothing needs to be stored, and the read
    // still gives 1.
    EXPECT_EQ(world.Settings().GetInt("Level", 1), c.expected); // as the game reads it
}

INSTANTIATE_TEST_SUITE_P(Values, UnlockTest,
                         ::testing::Values(UnlockCase{"FreshInstall", -1, 2, 2},
                                           UnlockCase{"FreshInstallFirstValue", -1, 1, 1},
                                           UnlockCase{"Larger", 3, 4, 4}, UnlockCase{"Equal", 4, 4, 4},
                                           UnlockCase{"LevelSixAfterSeven", 7, 6, 7}, UnlockCase{"Replay", 10, 2, 10}),
                         CaseName());

// A fresh install already counts as level 1, so neither 1 nor 0 is growth and the key must not
// appear.
TEST_F(UnlockTest, FreshInstallWithALowerValueStoresNothing) {
    Brimlow::LevelCompletion::UnlockLevel(world, 1);
    Brimlow::LevelCompletion::UnlockLevel(world, 0);
    EXPECT_FALSE(world.Settings().HasKey("Level"));
}

class CompletionTest : public GameTest {
protected:
    // A template, so that the same scene can hold a level with or without an advert. The panel and
    // the stars start inactive, which makes any that are active later the work of the level.
    template <typename Level>
    Level& MakeLevel() {
        Level* level = nullptr;
        panel = &Make("CompletePanel", {}, nullptr, false);
        Make("Coins", [&](engine::SceneObject& o) { coins = o.AddComponent<engine::Text>(); });
        Make("Particles", [&](engine::SceneObject& o) { particles = o.AddComponent<engine::ParticleSystem>(); });
        stars.clear();
        for (int i = 0; i < 3; ++i) stars.push_back(&Make("Star" + std::to_string(i), {}, nullptr, false));
        Make("GameManager", [&](engine::SceneObject& o) {
            level = o.template AddComponent<Level>();
            // The references are filled in while the object is being made, before the frame below
            // gives the level its first update.
            level->completePanel = panel->Ref();
            level->coinsText = Ref(coins);
            level->completeParticles = Ref(particles);
            for (auto* s : stars) level->startArray.push_back(s->Ref());
        });
        Run(1);
        return *level;
    }
    // Also checks that there are no gaps. With stars 0 and 2 active, the second one found has i =
    // 2 while lit is 1, and the expectation fails.
    int LitStars() {
        int lit = 0;
        for (size_t i = 0; i < stars.size(); ++i) {
            if (!stars[i]->ActiveSelf()) continue;
            EXPECT_EQ(static_cast<int>(i), lit) << "stars light from the first";
            ++lit;
        }
        return lit;
    }

    // These point at objects owned by the world and are set by MakeLevel; a test that does not
    // call it finds them null and the star list empty.
    engine::SceneObject* panel = nullptr;
    engine::Text* coins = nullptr;
    engine::ParticleSystem* particles = nullptr;
    std::vector<engine::SceneObject*> stars;
};

TEST_F(CompletionTest, RewardIs100To149StarsOneToThreeAndTheTotalIsShown) {
    TestLevel& level = MakeLevel<TestLevel>();
    std::set<int> rewards;
    std::set<int> starCounts;
    int total = 500;
    world.Settings().SetInt("Coins", total);
    // If the 50 possible rewards are equally likely, a given one is missed in 400 rounds with a
    // chance of (49/50)^400, about 0.03 percent. That makes it reasonable to demand both ends of
    // the range below.
    for (int round = 0; round < 400; ++round) {
        // Stars left over from the previous round would be counted again, so they are switched off
        // first.
        for (auto* s : stars) s->SetActive(false);
        level.CompletePanel();
        int now = world.Settings().GetInt("Coins", 0);
        // The reward is not returned, so it is taken from the totals: going from 500 to 630 means
        // 130.
        int reward = now - total;
        total = now;
        ASSERT_GE(reward, 100);
        ASSERT_LE(reward, 149);
        rewards.insert(reward);
        EXPECT_EQ(coins->text, std::to_string(total)); // the new total, not the reward
        int lit = LitStars();
        ASSERT_GE(lit, 1);
        ASSERT_LE(lit, 3);
        starCounts.insert(lit);
    }
    // The whole ranges come up, not a shifted or narrower one.
    EXPECT_EQ(*rewards.begin(), 100);
    EXPECT_EQ(*rewards.rbegin(), 149);
    EXPECT_EQ(starCounts, (std::set<int>{1, 2, 3}));
}

TEST_F(CompletionTest, EffectAndParticlesAtOnceThePanelAfterItsDelay) {
    world.LoadSceneFile(FixturesDir() / "game/scenes/Services.json", "Services");
    TestLevel& level = MakeLevel<TestLevel>();
    // Drops whatever loading the scene recorded, so that the single effect expected below is the
    // completion's.
    world.Journal().Clear();
    level.CallLater("CompletePanel", 0); // as levels reach it by name
    Run(1);
    ASSERT_EQ(Effects().size(), 1u);
    EXPECT_EQ(Effects()[0]["index"], 18);
    EXPECT_EQ(Effects()[0]["op"], "PlayEffectComplete");
    EXPECT_TRUE(particles->IsPlaying());
    EXPECT_FALSE(panel->ActiveSelf());
    RunFor(1.4);
    EXPECT_FALSE(panel->ActiveSelf());
    // The panel appears between about 1.4 and 1.55 seconds after the call, plus the one frame
    // already run.
    RunFor(0.15);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(AdCalls().empty()); // no advert with this level's panel
}

TEST_F(CompletionTest, ALevelThatAsksForItShowsAnInterstitialWithThePanel) {
    TestLevelWithAdvert& level = MakeLevel<TestLevelWithAdvert>();
    level.CompletePanel();
    // This level waits longer: the panel is still hidden at 1.9 seconds and must be there at 2.05.
    // The advert has to come with it and not with the reward.
    RunFor(1.9);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_TRUE(AdCalls().empty());
    RunFor(0.15);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(AdCalls(), std::vector<std::string>{"ShowInterstitial"});
    EXPECT_TRUE(world.FindComponent<Brimlow::LocalAdService>()->InterstitialShown());
}

TEST_F(CompletionTest, ReplayPaysAgainAndTheTotalSaturates) {
    TestLevel& level = MakeLevel<TestLevel>();
    level.UnlockLevel(3);
    level.CompletePanel();
    int first = world.Settings().GetInt("Coins", 0);
    level.UnlockLevel(3);
    level.CompletePanel();
    // Unlocking the same level again changes nothing, but the second completion still pays a full
    // reward of at least 100.
    EXPECT_GE(world.Settings().GetInt("Coins", 0) - first, 100);
    EXPECT_EQ(world.Settings().GetInt("Level", 0), 3);

    // Only 50 below the largest int, while the smallest reward is 100, so any draw would overflow.
    // The total must stop at the maximum, as signed overflow is undefined in C++.
    world.Settings().SetInt("Coins", std::numeric_limits<int>::max() - 50);
    level.CompletePanel();
    EXPECT_EQ(world.Settings().GetInt("Coins", 0), std::numeric_limits<int>::max());
    EXPECT_EQ(coins->text, std::to_string(std::numeric_limits<int>::max()));
}

TEST_F(CompletionTest, MissingStarsAndPanelAreSkipped) {
    TestLevel* level = nullptr;
    // No reference is set on this level: no panel, stars, text or particles.
    Make("GameManager", [&](engine::SceneObject& o) { level = o.AddComponent<TestLevel>(); });
    Run(1);
    level->CompletePanel();
    // Long enough for the delayed panel step to run as well, since that is where a missing panel
    // would be touched.
    RunFor(2);
    EXPECT_GE(world.Settings().GetInt("Coins", 0), 100);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

} // namespace
