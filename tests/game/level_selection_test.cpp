// The level selection: locks from "Level", and the snapping carousel.
#include "menus/level_selection.hpp"
#include "engine/ui.hpp"
#include "game_test_support.hpp"

using namespace game_testing;
using engine::Vec3;

namespace {

// Tests the level selection and its carousel on scenes assembled in code. LockTest stores a level
// first and then creates the selection, which reads the settings as it is created and locks the
// buttons beyond that level. CarouselTest lays out buttons around a centre, runs one frame and
// then watches the content slide and the buttons change size frame by frame. In both fixtures the
// selection or carousel is made last, because it needs references to everything else.
struct LockCase {
    const char* name;
    int stored; // -1: a fresh install
    int open;   // buttons left open
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LockTest : public GameTest, public ::testing::WithParamInterface<LockCase> {
protected:
    static constexpr int kButtons = 5;
    // Only the first lockImages buttons get a lock picture, which lets a test have more buttons
    // than pictures. Settings must be written before this call.
    void MakeSelection(int lockImages) {
        for (int i = 0; i < kButtons; ++i)
            Make("Level" + std::to_string(i + 1), [&](engine::SceneObject& o) {
                buttons.push_back(o.AddComponent<engine::Button>());
                if (i < lockImages) {
                    locks.push_back(o.AddComponent<engine::Image>());
                    // Starts switched off, so a lock that is visible later was turned on by the
                    // selection.
                    locks.back()->SetEnabled(false);
                }
            });
        Make("Coins", [&](engine::SceneObject& o) { coins = o.AddComponent<engine::Text>(); });
        Make("Selection", [&](engine::SceneObject& o) {
            auto* selection = o.AddComponent<Brimlow::LevelSelection>();
            for (auto* b : buttons) selection->buttons.push_back(Ref(b));
            for (auto* l : locks) selection->lockImage.push_back(Ref(l));
            selection->coinsText = Ref(coins);
        });
    }
    std::vector<engine::Button*> buttons;
    std::vector<engine::Image*> locks;
    engine::Text* coins = nullptr;
};

TEST_P(LockTest, TheFirstLevelButtonsStayOpenTheRestAreLocked) {
    const LockCase& c = GetParam();
    if (c.stored >= 0) world.Settings().SetInt("Level", c.stored);
    MakeSelection(kButtons); // applied when created, before any frame
    for (int i = 0; i < kButtons; ++i) {
        // Stored level 3 opens the buttons with index 0, 1 and 2. A stored 10 with five buttons
        // opens all of them, without running past the end.
        bool open = i < c.open;
        EXPECT_EQ(buttons[static_cast<size_t>(i)]->interactable, open) << "button " << i;
        EXPECT_EQ(locks[static_cast<size_t>(i)]->Enabled(), !open) << "lock " << i;
    }
    EXPECT_EQ(coins->text, "0");
}

INSTANTIATE_TEST_SUITE_P(Progress, LockTest,
                         ::testing::Values(LockCase{"FreshInstall", -1, 1}, LockCase{"Three", 3, 3},
                                           LockCase{"All", 5, 5}, LockCase{"BeyondTheButtons", 10, 5}),
                         CaseName());

TEST_F(LockTest, FewerLockImagesStillLockTheButtons) {
    world.Settings().SetInt("Coins", 1234);
    world.Settings().SetInt("Level", 2);
    MakeSelection(3);
    // With level 2 the buttons 2, 3 and 4 are locked, but only button 2 has a picture. The other
    // two must be locked all the same.
    for (int i = 0; i < kButtons; ++i) EXPECT_EQ(buttons[static_cast<size_t>(i)]->interactable, i < 2);
    EXPECT_TRUE(locks[2]->Enabled());
    EXPECT_EQ(coins->text, "1234");
    EXPECT_TRUE(world.Log().Warnings().empty());
}

class CarouselTest : public GameTest {
protected:
    // Three buttons 200 apart; their world x as the interface lays them out.
    void MakeCarousel(std::vector<float> worldX) {
        Make("Content", [&](engine::SceneObject& o) { content = o.AddComponent<engine::UiRect>(); });
        Make("Centre", [&](engine::SceneObject& o) { centre = o.AddComponent<engine::UiRect>(); });
        Make("View", [&](engine::SceneObject& o) { view = o.AddComponent<engine::ScrollView>(); });
        for (size_t i = 0; i < worldX.size(); ++i)
            Make("Item" + std::to_string(i), [&](engine::SceneObject& o) {
                o.AddComponent<engine::UiRect>()->SetAnchoredPosition({200.0f * static_cast<float>(i), 0});
                // Set after the anchored position, so that the world x is the one the test asked
                // for. The items are not children of the content, so moving the content leaves
                // their distances to the centre alone.
                o.SetPosition({worldX[i], 0, 0});
                items.push_back(o.AddComponent<engine::Button>());
            });
        Make("Carousel", [&](engine::SceneObject& o) {
            snap = o.AddComponent<Brimlow::ScrollSanp>();
            snap->ScrollPanel = Ref(content);
            snap->_center = Ref(centre);
            snap->_RectPanel = Ref(view);
            for (auto* b : items) snap->_Bttn.push_back(Ref(b));
        });
        // One step of the carousel has already been taken when a test body starts, and the
        // expected values include it.
        Run(1);
    }
    // The velocity must be in place before the event is raised, since the tests expect isRunning
    // to change at once, without a frame in between.
    void Fling(float velocity) {
        view->velocity = {velocity, 0};
        view->onValueChanged.Raise({0.5f, 0});
    }
    float Scale(size_t i) { return items[i]->Object().LocalScale().x; }

    engine::UiRect* content = nullptr;
    engine::UiRect* centre = nullptr;
    engine::ScrollView* view = nullptr;
    std::vector<engine::Button*> items;
    Brimlow::ScrollSanp* snap = nullptr;
};

TEST_F(CarouselTest, NearestButtonSnapsToTheCentreAndGrowsWhileTheOthersShrink) {
    MakeCarousel({-150, 50, 250});
    EXPECT_EQ(snap->bttnDistance, 200);
    // The centre is at x = 0, so the distances are 150, 50 and 250 and item 1 wins. Its target is
    // -200, and the first frame covers 5/60 of the way, to about -16.67.
    EXPECT_EQ(snap->minButtonNum, 1);
    // One frame of easing: a fifth of a twelfth of the way per frame at 60 frames a second.
    EXPECT_NEAR(content->AnchoredPosition().x, -200.0f * 5.0f / 60.0f, 1e-3f);
    // Five seconds of easing leave a remainder far below the tolerance.
    Run(300);
    EXPECT_NEAR(content->AnchoredPosition().x, -200.0f, 1e-2f);
    EXPECT_EQ(content->AnchoredPosition().y, 0.0f);
    EXPECT_GT(Scale(1), 1.2f);
    EXPECT_LT(Scale(1), 1.25f); // it stops soon after passing the limit
    // The other two shrink in the same manner and stop just below 0.9.
    for (size_t i : {0u, 2u}) {
        EXPECT_LT(Scale(i), 0.9f);
        EXPECT_GT(Scale(i), 0.85f);
    }
}

TEST_F(CarouselTest, AFastFlingScrollsFreelyUntilItSlowsDown) {
    MakeCarousel({-150, 50, 250});
    // A value that is not a snapping target, so any pull towards a button would show.
    content->SetAnchoredPosition({37, content->AnchoredPosition().y});
    Fling(-300);
    EXPECT_TRUE(snap->isRunning);
    Run(20);
    EXPECT_EQ(content->AnchoredPosition().x, 37.0f); // no snapping meanwhile
    Fling(250);                                      // 250 is no longer fast
    EXPECT_FALSE(snap->isRunning);
    Run(1);
    // Snapping is back: one frame moves the content a twelfth of the way from 37 to -200, to about
    // 17.25.
    EXPECT_LT(content->AnchoredPosition().x, 37.0f);
}

TEST_F(CarouselTest, TiedButtonsAllGetTheStepAndTheLastIsKept) {
    MakeCarousel({-100, 100, 300});
    // Items 0 and 1 are both 100 away from the centre, and the later index is kept.
    EXPECT_EQ(snap->minButtonNum, 1);
    // Both tied buttons were stepped as centred once and as not centred once.
    float f = 0.5f / 60.0f;
    float grown = 1 + (0.01f + (1 - 0.01f) * f);
    // Item 0 grows and then shrinks: 1 becomes 1.01825 and then about 0.99985. The small loss
    // remains because the second step is worked out from the larger size.
    float afterBoth = grown - (0.01f + (grown - 0.01f) * f);
    EXPECT_NEAR(Scale(0), afterBoth, 1e-5f);
    // Item 1 takes the same steps in reverse: down to 0.98175, then back up to about 0.99985.
    EXPECT_NEAR(Scale(1), 1 - (0.01f + (1 - 0.01f) * f) + (0.01f + ((1 - (0.01f + (1 - 0.01f) * f)) - 0.01f) * f),
                1e-5f);
}

TEST_F(CarouselTest, ASingleButtonHasNoSpacingAndStaysPut) {
    MakeCarousel({40});
    // There is no second button to measure against, so the spacing is 0 and so is the only target.
    // The content goes back to 0 from wherever it is put.
    EXPECT_EQ(snap->bttnDistance, 0);
    content->SetAnchoredPosition({90, content->AnchoredPosition().y});
    Run(200);
    EXPECT_NEAR(content->AnchoredPosition().x, 0.0f, 1e-2f);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

TEST_F(CarouselTest, ChoosingAPlayerStoresItsIndex) {
    MakeCarousel({-150, 50, 250});
    // Called through the class's method table with an int argument, so the test also covers that
    // the method is registered under this name.
    snap->Class().FindMethod("SetCurrentPlayer")->call(*snap, 2);
    EXPECT_EQ(world.Settings().GetInt("CurrentPlayer", -1), 2);
}

} // namespace
