// Scene changes behind the loading panel, the progress bar, and the long-lived services
// keeping their first instance.
#include "game_test_support.hpp"
#include "menus/level_selection.hpp"
#include "menus/main_menu.hpp"
#include "shell/ad_service.hpp"
#include "shell/loading_scene.hpp"
#include "shell/sound_manager.hpp"
#include "shell/text_writer.hpp"

using namespace game_testing;
using Brimlow::LoadingScene;
using Brimlow::SoundManager;

namespace {

// Covers leaving a scene, the progress bar shown meanwhile and the services that outlive a scene.
// The static instance handles are shared by the whole program, so several tests check who holds
// them and that they empty along with their world. The leave tests call LoadScene on a controller,
// look at the panel, banner and click effect at once, and then let about three seconds pass for
// the scene to change. The progress tests run the bar's handler alone, without any scene load.
class LoadingTest : public GameTest {
protected:
    engine::SceneObject& Panel() { return Make("LoadingPanel", {}, nullptr, true); }
    // False also when the world has no advert service, so callers need not check for one.
    bool BannerShown() {
        auto* ads = world.FindComponent<Brimlow::LocalAdService>();
        return ads && ads->BannerShown();
    }
};

TEST_F(LoadingTest, DuplicatesOfTheLongLivedServicesRemoveThemselves) {
    world.LoadSceneFile(FixturesDir() / "game/scenes/Services.json", "Services");
    // Kept as plain pointers so that the later checks compare identity: the same object must still
    // be there, not an equal one.
    SoundManager* sound = SoundManager::instance.Get();
    LoadingScene* loading = LoadingScene::instance.Get();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(loading, nullptr);

    world.LoadSceneNow("Empty");
    EXPECT_EQ(SoundManager::instance.Get(), sound);                               // survived the scene change
    world.LoadSceneFile(FixturesDir() / "game/scenes/Services.json", "Services"); // the first scene again
    // The second copy has removed itself by the end of this frame, so the count below finds a
    // single object.
    Run(1);
    EXPECT_EQ(SoundManager::instance.Get(), sound);
    EXPECT_EQ(LoadingScene::instance.Get(), loading);
    int services = 0;
    // The comparison adds 1 for each match and 0 otherwise.
    for (const auto& o : world.Objects()) services += o->Name() == "Services";
    EXPECT_EQ(services, 1);
    EXPECT_NE(world.Find("ServicesMarker"), nullptr); // the rest of the scene is there
}

TEST_F(LoadingTest, InstancesAreEmptyOnceTheirWorldIsGone) {
    {
        // A second world in its own block, so that it is destroyed at the closing brace while the
        // test carries on.
        engine::World other(Registry(), GameConfig());
        other.LoadSceneFile(FixturesDir() / "game/scenes/Services.json", "Services");
        ASSERT_TRUE(SoundManager::instance);
    }
    // The handles must read as empty rather than point to destroyed objects; otherwise the next
    // world's services would take themselves for duplicates.
    EXPECT_FALSE(SoundManager::instance);
    EXPECT_FALSE(LoadingScene::instance);
    // A new world's first services become the instances.
    world.LoadSceneFile(FixturesDir() / "game/scenes/Services.json", "Services");
    EXPECT_EQ(&SoundManager::instance->Object(), world.Find("Services"));
}

TEST_F(LoadingTest, TheLatestTextWriterIsTheInstance) {
    TextWriter* first = nullptr;
    TextWriter* second = nullptr;
    Make("W1", [&](engine::SceneObject& o) { first = o.AddComponent<TextWriter>(); });
    EXPECT_EQ(TextWriter::instance.Get(), first);
    // The opposite of the sound manager's rule: here the newcomer takes over and the earlier one
    // stays alive but is no longer the instance.
    Make("W2", [&](engine::SceneObject& o) { second = o.AddComponent<TextWriter>(); });
    EXPECT_EQ(TextWriter::instance.Get(), second);
}

// Which controllers hide the banner when they leave for which scene.
struct LeaveCase {
    // One way of leaving: the controller's registered class name, the scene it is asked for, and
    // whether the banner must be hidden on the way.
    const char* name;
    const char* controller;
    const char* scene;
    bool hidesBanner;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveTest : public LoadingTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, LoadsThreeSecondsLaterBehindThePanel) {
    const LeaveCase& c = GetParam();
    world.LoadSceneFile(FixturesDir() / "game/scenes/Services.json", "Services");
    // Created inactive, so that finding it active later shows that LoadScene switched it on.
    engine::SceneObject& panel = Make("LoadingPanel", {}, nullptr, false);
    engine::Component* controller = nullptr;
    Make("Controller", [&](engine::SceneObject& o) {
        const engine::ClassInfo* cls = Registry().Find(c.controller);
        ASSERT_NE(cls, nullptr);
        controller = &world.Attach(o, *cls);
        // Looks the field up by name as well, because the assignments below use the C++ member and
        // would not notice a missing registration.
        const engine::FieldInfo* field = cls->FindField("loadingPanel");
        ASSERT_NE(field, nullptr);
        // The controller is held as a plain component, so each cast tries one type and those that
        // do not fit give null and are skipped.
        if (auto* level = dynamic_cast<Brimlow::LevelCompletion*>(controller)) level->loadingPanel = panel.Ref();
        if (auto* menu = dynamic_cast<Brimlow::MainMenuScript*>(controller)) menu->loadingPanel = panel.Ref();
        if (auto* select = dynamic_cast<Brimlow::LevelSelection*>(controller)) select->loadingPanel = panel.Ref();
        if (auto* snap = dynamic_cast<Brimlow::ScrollSanp*>(controller)) snap->loadingPanel = panel.Ref();
    });
    Run(1);
    // The banner must be visible first, or hiding it could not be seen. Clearing the journal next
    // removes this call from the record.
    Brimlow::Ads(world).ShowBanner();
    world.Journal().Clear();

    // As the authored button calls it: by name, with the scene as its argument.
    const engine::MethodInfo* load = controller->Class().FindMethod("LoadScene");
    ASSERT_NE(load, nullptr);
    // The call below passes a string, so the method has to be registered as taking one.
    ASSERT_EQ(load->arg, engine::ArgKind::String);
    load->call(*controller, std::string(c.scene));

    // No frame has run since the call: the panel, the banner and the click effect must all come at
    // once, ahead of the wait.
    EXPECT_TRUE(panel.ActiveSelf());
    EXPECT_EQ(BannerShown(), !c.hidesBanner);
    EXPECT_EQ(AdCalls(), c.hidesBanner ? std::vector<std::string>{"HideBanner"} : std::vector<std::string>{});
    ASSERT_EQ(Effects().size(), 1u);
    EXPECT_EQ(Effects()[0]["index"], 1);
    EXPECT_EQ(Effects()[0]["op"], "PlayEffect");

    // At 2.9 seconds the old scene is still there, and at 3.1 the new one must have replaced it.
    RunFor(2.9);
    EXPECT_EQ(world.SceneName(), "Services");
    RunFor(0.2);
    EXPECT_EQ(world.SceneName(), c.scene);
    // The controller belonged to the old scene and goes with it, although it was the one that
    // started the load.
    EXPECT_EQ(world.Find("Controller"), nullptr);
    EXPECT_NE(world.Find(std::string(c.scene) + "Marker"), nullptr);
    // The banner stays as it was left (it lives on across scenes).
    EXPECT_EQ(BannerShown(), !c.hidesBanner);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

// Hiding the banner depends on both the controller and the target. The selection hides it for
// MiniCar, while the main menu and the carousel leave it on for the same scene.
INSTANTIATE_TEST_SUITE_P(Controllers, LeaveTest,
                         ::testing::Values(LeaveCase{"LevelToMainMenu", "Test::Level", "MainMenu", true},
                                           LeaveCase{"LevelToLevel", "Test::Level", "Level3", false},
                                           LeaveCase{"SelectionToMiniCar", "Brimlow::LevelSelection", "MiniCar", true},
                                           LeaveCase{"SelectionToLevel", "Brimlow::LevelSelection", "Level3", false},
                                           LeaveCase{"SelectionToMainMenu", "Brimlow::LevelSelection", "MainMenu",
                                                     false},
                                           LeaveCase{"MenuToMiniCar", "Brimlow::MainMenuScript", "MiniCar", false},
                                           LeaveCase{"CarouselToMiniCar", "Brimlow::ScrollSanp", "MiniCar", false}),
                         CaseName());

TEST_F(LoadingTest, ASceneWithoutTheServicesStillChangesScene) {
    // Guards the premise: a handle left over from an earlier test would make this one pass for the
    // wrong reason.
    ASSERT_FALSE(LoadingScene::instance);
    ASSERT_FALSE(SoundManager::instance);
    game_testing::TestLevel* level = nullptr;
    Make("Level", [&](engine::SceneObject& o) { level = o.AddComponent<game_testing::TestLevel>(); });
    Run(1);
    level->LoadScene("Level3"); // no loading panel either
    RunFor(3.05);
    EXPECT_EQ(world.SceneName(), "Level3");
}

TEST_F(LoadingTest, DestroyingTheCallerDuringTheWaitCancelsTheLoad) {
    world.LoadSceneFile(FixturesDir() / "game/scenes/Services.json", "Services");
    game_testing::TestLevel* level = nullptr;
    engine::SceneObject& obj =
        Make("Level", [&](engine::SceneObject& o) { level = o.AddComponent<game_testing::TestLevel>(); });
    Run(1);
    level->LoadScene("Level3");
    RunFor(1);
    // One second into the wait of three. The pending load belongs to the level, so it must
    // disappear with the object.
    world.Destroy(obj);
    // This makes four seconds since the call, well past the moment at which the scene would have
    // changed.
    RunFor(3);
    EXPECT_EQ(world.SceneName(), "Services");
}

class ProgressTest : public GameTest {
protected:
    // Hands the bar and the handler back through the reference parameters. The bar sits two levels
    // down, inside Frame, and the handler is given no reference, so it has to find the image
    // itself.
    engine::SceneObject& MakePanel(engine::Image*& bar, Brimlow::LoadingHandler*& handler) {
        engine::SceneObject& panel = Make("Panel", [&](engine::SceneObject& o) {
            handler = o.AddComponent<Brimlow::LoadingHandler>();
            engine::SceneObject& frame = world.CreateObject("Frame", &o);
            bar = world.CreateObject("Bar", &frame).AddComponent<engine::Image>();
            bar->fillAmount = 0;
        });
        return panel;
    }
};

TEST_F(ProgressTest, BarStartsAfterHalfASecondAndIsFullBeforeTheLoad) {
    engine::Image* bar = nullptr;
    Brimlow::LoadingHandler* handler = nullptr;
    MakePanel(bar, handler);
    // Just short of the half second in which the bar must stay empty.
    RunFor(0.45);
    EXPECT_EQ(bar->fillAmount, 0.0f);
    RunFor(0.6); // about 1.05 s shown
    EXPECT_GT(bar->fillAmount, 0.1f);
    EXPECT_LT(bar->fillAmount, 0.5f);
    // The load comes after three seconds, so the bar has to be full slightly before that.
    RunFor(1.9); // about 2.95 s shown
    EXPECT_GE(bar->fillAmount, 1.0f - 1e-4f);
    // The time is added a frame at a time and may pass timeAmt by up to one frame, which as a
    // share of the bar is (1/60) / timeAmt.
    EXPECT_LE(bar->fillAmount, 1.0f + 1.0f / 60 / handler->timeAmt);
}

TEST_F(ProgressTest, APanelShownAgainStartsFromEmpty) {
    engine::Image* bar = nullptr;
    Brimlow::LoadingHandler* handler = nullptr;
    engine::SceneObject& panel = MakePanel(bar, handler);
    RunFor(3);
    // The first showing must have run to its end, otherwise the reset below would prove little.
    ASSERT_GE(handler->time, handler->timeAmt);
    panel.SetActive(false);
    RunFor(1); // calls still pending run out
    panel.SetActive(true);
    // Checked before any frame runs, so the reset must happen on activation itself.
    EXPECT_EQ(handler->time, 0.0f);
    Run(1);
    RunFor(0.7);
    // Only about 0.2 seconds lie beyond the initial half second, so a bar that kept its old value
    // would be far above this limit.
    EXPECT_LT(bar->fillAmount, 0.2f);
    EXPECT_GT(bar->fillAmount, 0.0f);
}

TEST_F(ProgressTest, APanelWithoutABarCountsWithoutFailing) {
    Brimlow::LoadingHandler* handler = nullptr;
    Make("Bare", [&](engine::SceneObject& o) { handler = o.AddComponent<Brimlow::LoadingHandler>(); });
    RunFor(1.5);
    // The time still advances when there is no image to fill, and the missing bar brings no
    // warning.
    EXPECT_GT(handler->time, 0.0f);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

} // namespace
