#pragma once
// Adverts as the game asks for them: initialise, an interstitial, the banner at the top in
// the smart size, and hiding the banner. `AdService` is what the game calls; the local
// service draws our own cards: the interstitial is a full-screen card the player closes
// with a large button, the banner a strip along the top. Every call is also handed to the
// platform's ad hook, which the headless runner records in the "ads" section of the
// journal. With "AdsOff" set to anything but 0 in the settings store nothing is drawn.
#include <string>

#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

namespace engine {
class World;
class SceneObject;
} // namespace engine

namespace Brimlow {

class AdService {
public:
    virtual ~AdService() = default;
    virtual void Initialize() = 0;
    virtual void ShowInterstitial() = 0;
    // The banner along the top of the screen, sized for the screen's height.
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
};

// The art the local service draws; paths below the assets folder.
struct AdArt {
    static constexpr const char* kCard = "art/ui/ad-card.svg";
    static constexpr const char* kClose = "art/ui/button-close.svg";
    static constexpr const char* kBanner = "art/ui/ad-banner.svg";
};

// The local service: a component on its own scene object that survives scene loads, with
// the card and the banner as interface objects below it.
class LocalAdService : public engine::Component, public AdService {
public:
    // Drawn above every other interface.
    static constexpr int kSortingOrder = 1000;
    // Pixels of the close button's square.
    static constexpr float kCloseButtonSize = 160;

    void Initialize() override;
    void ShowInterstitial() override;
    void ShowBanner() override;
    void HideBanner() override;
    // The card's close button.
    void CloseInterstitial();

    bool InterstitialShown() const;
    bool BannerShown() const;
    // The banner's height in design pixels for a screen of `screenHeight` pixels.
    static float BannerHeight(float screenHeight);

    void OnCreate() override;

    static void Describe(engine::ClassBuilder<LocalAdService>& c) {
        c.Method("CloseInterstitial", &LocalAdService::CloseInterstitial);
    }

private:
    bool AdsOff() const;
    void Build();
    engine::SceneObject& Panel(const std::string& name, engine::SceneObject& parent, const char* art);

    engine::ObjRef card_;
    engine::ObjRef banner_;
};

// The ad service of the running game: the first component that offers one, else a new
// local service (made once, then kept across scenes).
AdService& Ads(engine::World& world);

} // namespace Brimlow
