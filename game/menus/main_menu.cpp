/*
 * Drives the main menu: OnFirstFrame fills in the coins, starts the ads, sets the policy panel by
 * the stored answer and launches WaitForAnim, which moves the pieces in over the next seconds.
 * Both dialogs go through TogglePanel and ClosePanel, and closing leaves the box at scale zero so
 * that the next opening can grow it. Web addresses pass through OpenPage, which checks them before
 * the platform gets them.
 */
#include "menus/main_menu.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "engine/tween.hpp"
#include "engine/world.hpp"
#include "shell/ad_service.hpp"
#include "shell/loading_scene.hpp"
#include "shell/settings_keys.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow {

namespace {

constexpr int kButtonSound = 1;
// Shared by the automatic opening in OnFirstFrame and by the policy button, so the box ends at the
// same size either way.
constexpr float kPolicyScale = 1.7f;
constexpr float kExitScale = 1.75f;
constexpr float kDialogSeconds = 0.5f;
// Seconds each piece takes to fly to its place.
constexpr std::array<float, 6> kFlyTimes{0.3f, 0.6f, 0.3f, 0.6f, 0.9f, 1.5f};

// Gives null for a panel without children; callers then switch the panel itself on or off and skip
// the scaling.
engine::SceneObject* Dialog(engine::SceneObject& panel) { return panel.ChildCount() > 0 ? &panel.Child(0) : nullptr; }

// An address fit to hand to the system's opener: "https://" (any case), then a host name
// (starting with a letter or digit), with no spaces or control characters anywhere, so
// nothing but a secure web page is ever opened.
bool IsHttpsAddress(const std::string& url) {
    constexpr std::string_view kScheme = "https://";
    // The scheme alone is refused too: at least one character must follow it, which also keeps the
    // index in the host check below within the string.
    if (url.size() <= kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    if (!std::isalnum(static_cast<unsigned char>(url[kScheme.size()]))) return false; // no host name
    return std::none_of(url.begin(), url.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        // The cast to unsigned matters here: with a signed char, bytes from 0x80 up would be
        // negative and count as control characters. As it is they pass, and only 0x00 to 0x20 and
        // 0x7F are refused.
        return c <= ' ' || c == 0x7F;
    });
}

// Hands `url` to the system if it is an https address; anything else is refused with a
// warning naming the menu and the field.
void OpenPage(const MainMenuScript& menu, const std::string& url, const char* field) {
    engine::World& world = menu.GetWorld();
    if (!IsHttpsAddress(url)) {
        world.Log().Warn("Brimlow::MainMenuScript on \"" + menu.Object().Path() + "\": " + field + " \"" + url +
                         "\" is not an https address; not opened");
        return;
    }
    world.GetPlatform().OpenUrl(url);
}

} // namespace

void MainMenuScript::ClosePanel(engine::SceneObject& panel) {
    // The box is shrunk at once, without a tween, because the next opening grows it from whatever
    // scale it has. Left at full size, it would appear without growing.
    if (engine::SceneObject* dialog = Dialog(panel)) dialog->SetLocalScale({0, 0, 0});
    panel.SetActive(false);
}

void MainMenuScript::TogglePanel(const engine::ObjRef& panelRef, float openScale) {
    engine::SceneObject* panel = panelRef.Get();
    if (!panel) return;
    // A panel that is itself active under an inactive parent counts as closed here, so it takes
    // the opening branch.
    if (panel->ActiveInHierarchy()) {
        ClosePanel(*panel);
    } else {
        panel->SetActive(true);
        if (engine::SceneObject* dialog = Dialog(*panel))
            engine::Tween::ScaleTo(*dialog, {openScale, openScale, openScale}, kDialogSeconds);
    }
}

void MainMenuScript::OnFirstFrame() {
    auto& store = GetWorld().Settings();
    if (engine::Text* text = coinsText.Get()) text->text = std::to_string(store.GetInt(Keys::kCoins, 0));
    Ads(GetWorld()).Initialize();
    if (engine::SceneObject* panel = policyPanel.Get()) {
        // Any stored value other than 0 counts as accepted, and a missing entry reads as 0, so a
        // first start opens the panel.
        if (store.GetInt(Keys::kAccept, 0) != 0) {
            ClosePanel(*panel);
        } else {
            panel->SetActive(true);
            if (engine::SceneObject* dialog = Dialog(*panel))
                engine::Tween::ScaleTo(*dialog, {kPolicyScale, kPolicyScale, kPolicyScale}, kDialogSeconds);
        }
    }
    StartRoutine(WaitForAnim());
}

engine::Routine MainMenuScript::WaitForAnim() {
    co_await engine::WaitSeconds(0.5);
    // The shortest of the three lists sets the count, so a scene with fewer pieces or targets just
    // flies fewer, and extra entries are ignored.
    for (size_t i = 0; i < kFlyTimes.size() && i < sourceObject.size() && i < targetObject.size(); ++i) {
        engine::SceneObject* piece = sourceObject[i].Get();
        engine::SceneObject* target = targetObject[i].Get();
        if (!piece || !target) continue;
        engine::Tween::MoveTo(
            *piece,
            {{"position", target->Position()}, {"time", kFlyTimes[i]}, {"easeType", engine::EaseType::easeInOutBack}});
    }
    co_await engine::WaitSeconds(1.0);
    if (sourceObject.size() > 5)
        if (engine::SceneObject* piece = sourceObject[5].Get())
            engine::Tween::ScaleBy(*piece, {{"x", 0.8f},
                                            {"y", 0.8f},
                                            {"easeType", engine::EaseType::easeInOutBounce},
                                            {"looptype", engine::LoopType::pingPong}});
}

void MainMenuScript::OnFrame() {
    if (GetWorld().Input().KeyDown(engine::Key::Escape)) CheckExitPanel();
}

// Serves both the button and the Escape key. The interstitial is requested on closing the panel as
// well as on opening it, since the toggle does not report which one happened.
void MainMenuScript::CheckExitPanel() {
    PlayEffectIfAny(kButtonSound);
    TogglePanel(exitPanel, kExitScale);
    Ads(GetWorld()).ShowInterstitial();
}

void MainMenuScript::SoundSettings_OnClick() {
    if (SoundManager* sound = SoundManager::instance.Get()) sound->SoundSettingBtn_OnClick(soundBtnImage.Get());
}

void MainMenuScript::MusicSettings_OnClick() {
    if (SoundManager* sound = SoundManager::instance.Get()) sound->MusicSettingBtn_OnClick(musicBtnImage.Get());
}

void MainMenuScript::RateUsBtn_Onclick() {
    PlayEffectIfAny(kButtonSound);
    OpenPage(*this, storePageUrl, "storePageUrl");
}

void MainMenuScript::PolicyBtn_OnClick() {
    PlayEffectIfAny(kButtonSound);
    TogglePanel(policyPanel, kPolicyScale);
}

void MainMenuScript::PolicyAcceptBtn_OnClick() {
    // This is the value OnFirstFrame reads, so once it is stored the panel no longer opens by
    // itself at the start.
    GetWorld().Settings().SetInt(Keys::kAccept, 1);
    PlayEffectIfAny(kButtonSound);
    // Closes only an open panel instead of toggling, so a call while it is hidden cannot open it.
    if (engine::SceneObject* panel = policyPanel.Get(); panel && panel->ActiveInHierarchy()) ClosePanel(*panel);
    Ads(GetWorld()).ShowBanner();
}

void MainMenuScript::Vist_Web_OnClick() {
    PlayEffectIfAny(kButtonSound);
    OpenPage(*this, privacyPageUrl, "privacyPageUrl");
}

void MainMenuScript::ExitGame() {
    PlayEffectIfAny(kButtonSound);
    GetWorld().GetPlatform().Quit();
}

void MainMenuScript::LoadScene(std::string name) { LoadingScene::StartLoading(*this, name, loadingPanel); }

void MainMenuScript::Describe(engine::ClassBuilder<MainMenuScript>& c) {
    // These strings tie scene data and button bindings to the members; a name changed here must be
    // changed in the scenes as well.
    c.Field("sourceObject", &MainMenuScript::sourceObject)
        .Field("targetObject", &MainMenuScript::targetObject)
        .Field("policyPanel", &MainMenuScript::policyPanel)
        .Field("exitPanel", &MainMenuScript::exitPanel)
        .Field("musicBtnImage", &MainMenuScript::musicBtnImage)
        .Field("soundBtnImage", &MainMenuScript::soundBtnImage)
        .Field("loadingPanel", &MainMenuScript::loadingPanel)
        .Field("coinsText", &MainMenuScript::coinsText)
        .Field("storePageUrl", &MainMenuScript::storePageUrl)
        .Field("privacyPageUrl", &MainMenuScript::privacyPageUrl)
        .Method("CheckExitPanel", &MainMenuScript::CheckExitPanel)
        .Method("SoundSettings_OnClick", &MainMenuScript::SoundSettings_OnClick)
        .Method("MusicSettings_OnClick", &MainMenuScript::MusicSettings_OnClick)
        .Method("RateUsBtn_Onclick", &MainMenuScript::RateUsBtn_Onclick)
        .Method("PolicyBtn_OnClick", &MainMenuScript::PolicyBtn_OnClick)
        .Method("PolicyAcceptBtn_OnClick", &MainMenuScript::PolicyAcceptBtn_OnClick)
        .Method("Vist_Web_OnClick", &MainMenuScript::Vist_Web_OnClick)
        .Method("ExitGame", &MainMenuScript::ExitGame)
        .Method("LoadScene", &MainMenuScript::LoadScene);
}

} // namespace Brimlow
