// The main menu: coins, the privacy policy on the first run, the exit panel on Escape, the
// buttons that hand addresses to the system, and the fly-in of its pieces.
#include "menus/main_menu.hpp"
#include "engine/tween.hpp"
#include "game_test_support.hpp"
#include "shell/ad_service.hpp"
#include "shell/sound_manager.hpp"

using namespace game_testing;
using engine::Vec3;

namespace {

// Fixture that puts a menu together from bare objects plus the shared services scene. A test seeds
// the settings, calls MakeMenu, which also runs the first frame, and then drives the menu through
// its button handlers or the Escape key. Results are read back from the settings, the journal of
// effects and ad calls, the platform object, and the objects kept in the fields below.
class MainMenuTest : public GameTest {
protected:
    // A dialog panel: the overlay, with the dialog box as its first child.
    engine::SceneObject& Panel(const std::string& name) {
        engine::SceneObject& panel = Make(name, {}, nullptr, false);
        // The dialog starts at zero scale. Tests watch this child, not the overlay, to see an
        // opening panel grow to 1.7 or 1.75 and a closed one return to zero.
        world.CreateObject(name + "Dialog", &panel).SetLocalScale({0, 0, 0});
        return panel;
    }
    // Settings such as "Coins" and "accept" must be set before this call, because the first frame
    // runs inside it and the menu has reacted to them by the time it returns. Call it once per
    // test: the pieces and targets are appended, not replaced.
    Brimlow::MainMenuScript& MakeMenu() {
        // Loaded before the menu object is made. BannerShown and the interstitial check use the ad
        // service found in the world without a null check, so they depend on it being there.
        world.LoadSceneFile(FixturesDir() / "game/scenes/Services.json", "Services");
        policy = &Panel("PolicyPanel");
        exit = &Panel("ExitPanel");
        // Piece i starts at (-20, i) and its target stands at (i, 2): piece 3 has to travel from
        // (-20, 3) to (3, 2). Every target has its own x, so a piece that flew to the wrong one
        // would fail the test.
        for (int i = 0; i < 6; ++i) {
            pieces.push_back(&Make("Piece" + std::to_string(i), [&](engine::SceneObject& o) {
                o.SetPosition({-20.0f, static_cast<float>(i), 0});
            }));
            targets.push_back(&Make("Target" + std::to_string(i), [&](engine::SceneObject& o) {
                o.SetPosition({static_cast<float>(i), 2.0f, 0});
            }));
        }
        Make("Coins", [&](engine::SceneObject& o) { coins = o.AddComponent<engine::Text>(); });
        Brimlow::MainMenuScript* menu = nullptr;
        Make("Menu", [&](engine::SceneObject& o) {
            menu = o.AddComponent<Brimlow::MainMenuScript>();
            menu->policyPanel = policy->Ref();
            menu->exitPanel = exit->Ref();
            menu->coinsText = Ref(coins);
            // The two lists are paired by index, so both must be filled in the same order.
            for (auto* p : pieces) menu->sourceObject.push_back(p->Ref());
            for (auto* t : targets) menu->targetObject.push_back(t->Ref());
        });
        // The script's references have to be in place before this frame, which is the first one
        // the menu lives through.
        Run(1);
        return *menu;
    }
    // One call counts as one press: the exit panel stays open during the 0.6 seconds that follow
    // the first call in the Escape test.
    void Escape() {
        engine::InputState in;
        in.keysDown = engine::InputState::Bit(engine::Key::Escape);
        world.SetInput(in);
        Run(1);
    }
    // Lists the sound indices in the order they were played. Journal entries with another
    // operation, such as starting the music, are left out.
    std::vector<int> ButtonSounds() {
        std::vector<int> out;
        for (const auto& e : Effects())
            if (e["op"] == "PlayEffect") out.push_back(e["index"].get<int>());
        return out;
    }
    bool BannerShown() { return world.FindComponent<Brimlow::LocalAdService>()->BannerShown(); }

    engine::SceneObject* policy = nullptr;
    engine::SceneObject* exit = nullptr;
    std::vector<engine::SceneObject*> pieces, targets;
    engine::Text* coins = nullptr;
};

TEST_F(MainMenuTest, FirstRunShowsThePolicyAndAcceptingStoresItAndShowsTheBanner) {
    world.Settings().SetInt("Coins", 345);
    Brimlow::MainMenuScript& menu = MakeMenu();
    EXPECT_EQ(coins->text, "345");
    EXPECT_TRUE(policy->ActiveSelf());
    // The banner has to wait for the acceptance, so at this point the ad service has only been
    // initialized.
    EXPECT_EQ(AdCalls(), std::vector<std::string>{"Initialize"});
    // Gives the opening animation time to reach its final scale.
    RunFor(0.6);
    EXPECT_EQ(policy->Child(0).LocalScale(), (Vec3{1.7f, 1.7f, 1.7f}));

    // The accept button, as the scene binds it: by name.
    menu.Class().FindMethod("PolicyAcceptBtn_OnClick")->call(menu, {});
    EXPECT_EQ(world.Settings().GetInt("accept", 0), 1);
    EXPECT_FALSE(policy->ActiveSelf());
    EXPECT_EQ(policy->Child(0).LocalScale(), (Vec3{0, 0, 0}));
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"Initialize", "ShowBanner"}));
    EXPECT_TRUE(BannerShown());
    EXPECT_EQ(ButtonSounds(), std::vector<int>{1});
    EXPECT_EQ(world.Settings().GetInt("Coins", 0), 345); // the menu never changes the coins
}

TEST_F(MainMenuTest, LaterRunKeepsThePolicyHiddenAndShowsNoBanner) {
    world.Settings().SetInt("accept", 7); // any value but 0 counts as accepted
    MakeMenu();
    EXPECT_FALSE(policy->ActiveSelf());
    EXPECT_EQ(policy->Child(0).LocalScale(), (Vec3{0, 0, 0}));
    // Two seconds leave room for a delayed banner call to show up in the list.
    RunFor(2);
    EXPECT_EQ(AdCalls(), std::vector<std::string>{"Initialize"});
}

// Accepting must close the panel, not toggle it: here the panel is already hidden, and a toggle
// would open it.
TEST_F(MainMenuTest, AcceptingWithThePanelClosedStillShowsTheBanner) {
    world.Settings().SetInt("accept", 1);
    Brimlow::MainMenuScript& menu = MakeMenu();
    menu.PolicyAcceptBtn_OnClick();
    EXPECT_FALSE(policy->ActiveSelf());
    EXPECT_TRUE(BannerShown());
}

TEST_F(MainMenuTest, EscapeOpensAndClosesTheExitPanelEachTimeWithSoundAndAdvert) {
    MakeMenu();
    // Drops the start-up entries, so that the lists below hold only what the two presses caused.
    world.Journal().Clear();
    Escape();
    EXPECT_TRUE(exit->ActiveSelf());
    RunFor(0.6);
    EXPECT_EQ(exit->Child(0).LocalScale(), (Vec3{1.75f, 1.75f, 1.75f}));
    Escape();
    EXPECT_FALSE(exit->ActiveSelf());
    EXPECT_EQ(exit->Child(0).LocalScale(), (Vec3{0, 0, 0}));
    // Closing counts like opening: each press adds one sound here and one interstitial below.
    EXPECT_EQ(ButtonSounds(), (std::vector<int>{1, 1}));
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"ShowInterstitial", "ShowInterstitial"}));
    EXPECT_TRUE(world.FindComponent<Brimlow::LocalAdService>()->InterstitialShown());
}

TEST_F(MainMenuTest, PolicyButtonTogglesWithoutAnAdvert) {
    // With a stored acceptance the panel starts hidden, so the first click opens it. On a first
    // run it would already be open and the two expectations would be reversed.
    world.Settings().SetInt("accept", 1);
    Brimlow::MainMenuScript& menu = MakeMenu();
    world.Journal().Clear();
    menu.PolicyBtn_OnClick();
    EXPECT_TRUE(policy->ActiveSelf());
    menu.PolicyBtn_OnClick();
    EXPECT_FALSE(policy->ActiveSelf());
    EXPECT_TRUE(AdCalls().empty());
    EXPECT_EQ(ButtonSounds(), (std::vector<int>{1, 1}));
}

TEST_F(MainMenuTest, RatePrivacyAndExitButtons) {
    Brimlow::MainMenuScript& menu = MakeMenu();
    // The addresses are set after the menu's first frame, so the handlers must read the fields at
    // the moment of the click.
    menu.storePageUrl = "https://brimlow-kitchen.example/store";
    menu.privacyPageUrl = "https://brimlow-kitchen.example/privacy";
    world.Journal().Clear();
    menu.RateUsBtn_Onclick();
    menu.Vist_Web_OnClick();
    EXPECT_EQ(platform.urls, (std::vector<std::string>{menu.storePageUrl, menu.privacyPageUrl}));
    // Checked before ExitGame, to show that the two address buttons do not end the program.
    EXPECT_FALSE(platform.quit);
    menu.ExitGame();
    EXPECT_TRUE(platform.quit);
    EXPECT_EQ(ButtonSounds(), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(world.Log().Warnings().empty());
}

// Only secure web addresses of the authored fields reach the system's opener; anything else
// is refused with a warning that names the field, and the button still sounds.
struct AddressCase {
    // Label for the case. GoogleTest wants such names unique within the suite and made of letters,
    // digits and underscores.
    std::string name;
    std::string url;
    bool opened;
};

class MenuAddresses : public MainMenuTest, public ::testing::WithParamInterface<AddressCase> {};

// Both fields get the same address, so each case checks the store button and the privacy button
// together, and every expected list has two entries.
TEST_P(MenuAddresses, OnlyHttpsAddressesAreHandedOn) {
    Brimlow::MainMenuScript& menu = MakeMenu();
    menu.storePageUrl = GetParam().url;
    menu.privacyPageUrl = GetParam().url;
    world.Journal().Clear();
    // The refused cases produce warnings on purpose. They are still recorded in the log, where the
    // checks below read them.
    world.Log().SetEcho(false);
    menu.RateUsBtn_Onclick();
    menu.Vist_Web_OnClick();
    EXPECT_EQ(ButtonSounds(), (std::vector<int>{1, 1}));
    if (GetParam().opened) {
        EXPECT_EQ(platform.urls, (std::vector<std::string>{GetParam().url, GetParam().url}));
        EXPECT_TRUE(world.Log().Warnings().empty());
    } else {
        EXPECT_TRUE(platform.urls.empty());
        const auto& warnings = world.Log().Warnings();
        // An assertion, because the next lines index both entries. Their order follows the order
        // of the clicks.
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_NE(warnings[0].find("storePageUrl"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[1].find("privacyPageUrl"), std::string::npos) << warnings[1];
    }
}

// The accepted cases show that the scheme may be in capitals and that a query and fragment are
// allowed. The refused ones fix the limits: the scheme must stand at the very start, a host must
// follow it (a port alone, as in ":443", is not enough), and a user part, a space or a line break
// rules the address out.
INSTANTIATE_TEST_SUITE_P(
    Menu, MenuAddresses,
    ::testing::Values(AddressCase{"OurStorePage", "https://brimlow-kitchen.example/store", true},
                      AddressCase{"SchemeInCapitals", "HTTPS://brimlow-kitchen.example/privacy", true},
                      AddressCase{"WithQuery", "https://brimlow-kitchen.example/store?from=menu#top", true},
                      AddressCase{"Empty", "", false},
                      AddressCase{"PlainHttp", "http://brimlow-kitchen.example", false},
                      AddressCase{"SchemeOnly", "https://", false}, AddressCase{"NoHost", "https:///etc/passwd", false},
                      AddressCase{"PortWithoutHost", "https://:443/store", false},
                      AddressCase{"UserPart", "https://@brimlow-kitchen.example", false},
                      AddressCase{"LocalFile", "file:///home/player/settings.db", false},
                      AddressCase{"Script", "javascript:alert(1)", false},
                      AddressCase{"NoScheme", "brimlow-kitchen.example/store", false},
                      AddressCase{"LeadingSpace", " https://brimlow-kitchen.example", false},
                      AddressCase{"InnerSpace", "https://brimlow kitchen.example", false},
                      AddressCase{"NewLine", "https://brimlow-kitchen.example/\n--option", false},
                      AddressCase{"SchemeInside", "xhttps://brimlow-kitchen.example", false}),
    CaseName{});

TEST_F(MainMenuTest, PiecesFlyToTheirMarksAndTheLastOnePulses) {
    MakeMenu();
    RunFor(0.4);
    EXPECT_EQ(pieces[0]->Position(), (Vec3{-20, 0, 0})); // the fly-in waits half a second
    // About 2.1 seconds have passed in all, enough for the half-second wait and the flights of all
    // six pieces.
    RunFor(1.7);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(pieces[i]->Position().x, targets[i]->Position().x, 1e-4f) << "piece " << i;
        EXPECT_NEAR(pieces[i]->Position().y, targets[i]->Position().y, 1e-4f) << "piece " << i;
    }
    EXPECT_TRUE(engine::Tween::IsRunning(*pieces[5])); // the pulse goes on for good
}

TEST_F(MainMenuTest, SwitchButtonsGoThroughTheSoundManager) {
    Brimlow::MainMenuScript& menu = MakeMenu();
    menu.MusicSettings_OnClick();
    menu.SoundSettings_OnClick();
    // The fallback of 1 differs from the expected 0, so this passes only if the click really
    // stored a value. The same holds for the sound below.
    EXPECT_EQ(world.Settings().GetInt("MusicOn", 1), 0);
    EXPECT_EQ(world.Settings().GetInt("SoundOn", 1), 0);
    EXPECT_TRUE(world.Log().Warnings().empty());
}

} // namespace
