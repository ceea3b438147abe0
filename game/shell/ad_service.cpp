/*
 * Supplies adverts on demand: Ads returns the AdService component it finds in the world, or puts a
 * LocalAdService on a new object. That service builds its banner and card once, both inactive, and
 * keeps handles to them; the show, hide and close calls then only switch these objects on and off.
 * A handle that is empty makes its call draw nothing. The ads-off setting is read at each show
 * call, so changing it affects the next advert and leaves one already on screen alone.
 */
#include "shell/ad_service.hpp"

#include "engine/builtin.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "shell/settings_keys.hpp"

namespace Brimlow {

namespace {

// Anchors at opposite corners with no extra size make the rectangle fill its parent, whatever the
// parent's size.
void Stretch(engine::UiRect& rect) {
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
}

} // namespace

float LocalAdService::BannerHeight(float screenHeight) {
    // The smart size: a slimmer strip on short screens.
    if (screenHeight <= 400) return 32;
    // The limits are inclusive: a height of 400 gives 32, 720 gives 50 and 721 gives 90.
    if (screenHeight <= 720) return 50;
    return 90;
}

void LocalAdService::OnCreate() {
    // One service per run: a second one (say, authored into a scene) removes itself.
    for (const auto& o : GetWorld().Objects()) {
        // A service already marked for destruction does not count; giving way to it would leave
        // the game with none.
        if (o.get() == &Object() || o->MarkedForDestruction()) continue;
        if (o->GetComponent<LocalAdService>()) {
            GetWorld().Destroy(Object());
            return;
        }
    }
    // Only the service that stays gets this far, so a duplicate builds no panels of its own.
    GetWorld().KeepAcrossScenes(Object());
    Build();
}

// The object is switched off before its parts are added, so a panel stays hidden until something
// activates it. The rectangle is left for the caller to place.
engine::SceneObject& LocalAdService::Panel(const std::string& name, engine::SceneObject& parent, const char* art) {
    engine::World& world = GetWorld();
    engine::SceneObject& obj = world.CreateObject(name, &parent);
    obj.SetActive(false);
    obj.AddComponent<engine::UiRect>();
    auto* image = obj.AddComponent<engine::Image>();
    image->sprite = engine::Sprite{art};
    return obj;
}

void LocalAdService::Build() {
    engine::SceneObject& root = Object();
    if (!root.GetComponent<engine::InterfaceRoot>())
        root.AddComponent<engine::InterfaceRoot>()->SetSortingOrder(kSortingOrder);
    if (!root.GetComponent<engine::UiRect>()) Stretch(*root.AddComponent<engine::UiRect>());

    engine::SceneObject& banner = Panel("AdBanner", root, AdArt::kBanner);
    auto* strip = banner.GetComponent<engine::UiRect>();
    // The anchors span the full width at the top edge, so the size delta adds 0 to the width and
    // its second value is the height. The pivot at the top makes the strip hang down from the
    // edge.
    strip->SetAnchors({0, 1}, {1, 1});
    strip->SetPivot({0.5f, 1});
    strip->SetAnchoredPosition({0, 0});
    strip->SetSizeDelta({0, BannerHeight(GetWorld().ScreenSize().y)});
    banner_ = banner.Ref();

    engine::SceneObject& card = Panel("AdInterstitial", root, AdArt::kCard);
    Stretch(*card.GetComponent<engine::UiRect>());
    engine::SceneObject& close = Panel("AdClose", card, AdArt::kClose);
    close.SetActive(true); // shown with the card
    auto* corner = close.GetComponent<engine::UiRect>();
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    // With the pivot in its own top right corner, the 160 pixel square covers 24 to 184 pixels in
    // from the right and top edges of the card.
    corner->SetAnchoredPosition({-24, -24});
    corner->SetSizeDelta({kCloseButtonSize, kCloseButtonSize});
    auto* button = close.AddComponent<engine::Button>();
    engine::BoundCall call;
    call.target = RefAs<engine::Component>();
    // The method is looked up by its registered name, so this string must match the one in
    // Describe.
    call.method = Class().FindMethod("CloseInterstitial");
    button->onClick.push_back(call);
    card_ = card.Ref();
}

bool LocalAdService::AdsOff() const { return GetWorld().Settings().GetInt(Keys::kAdsOff, 0) != 0; }

void LocalAdService::Initialize() { GetWorld().GetPlatform().AdInitialize(); }

void LocalAdService::ShowInterstitial() {
    // The platform hook is called before the setting is checked, so it receives the request even
    // when nothing is drawn.
    GetWorld().GetPlatform().AdShowInterstitial();
    if (AdsOff()) return;
    if (engine::SceneObject* card = card_.Get()) card->SetActive(true);
}

void LocalAdService::ShowBanner() {
    GetWorld().GetPlatform().AdShowBanner();
    if (AdsOff()) return;
    if (engine::SceneObject* banner = banner_.Get()) {
        // The strip follows the screen it is shown on.
        banner->GetComponent<engine::UiRect>()->SetSizeDelta({0, BannerHeight(GetWorld().ScreenSize().y)});
        banner->SetActive(true);
    }
}

// Skips the ads-off check on purpose of order: a banner shown before the setting changed can still
// be taken down.
void LocalAdService::HideBanner() {
    GetWorld().GetPlatform().AdHideBanner();
    if (engine::SceneObject* banner = banner_.Get()) banner->SetActive(false);
}

void LocalAdService::CloseInterstitial() {
    if (engine::SceneObject* card = card_.Get()) card->SetActive(false);
}

bool LocalAdService::InterstitialShown() const {
    engine::SceneObject* card = card_.Get();
    return card && card->ActiveSelf();
}

bool LocalAdService::BannerShown() const {
    engine::SceneObject* banner = banner_.Get();
    return banner && banner->ActiveSelf();
}

AdService& Ads(engine::World& world) {
    if (auto* service = world.FindComponent<AdService>()) return *service;
    engine::SceneObject& obj = world.CreateObject("AdService");
    return *obj.AddComponent<LocalAdService>();
}

} // namespace Brimlow
