/*
 * Handles the end of a level. CompletePanel pays a random reward into the stored coins, lights
 * stars and starts the effects, then leaves the panel and an optional advert to WaitForParticles
 * after a delay. Each call pays again, so it belongs once per completion. Unlocking is a separate
 * call.
 */
#include "shell/level_completion.hpp"

#include <climits>

#include "engine/world.hpp"
#include "shell/ad_service.hpp"
#include "shell/loading_scene.hpp"
#include "shell/settings_keys.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow {

void LevelCompletion::UnlockLevel(engine::World& world, int currentLevel) {
    auto& store = world.Settings();
    // The stored level only rises: with 7 stored, passing 3 changes nothing. A missing entry
    // counts as 1.
    if (store.GetInt(Keys::kLevel, 1) < currentLevel) store.SetInt(Keys::kLevel, currentLevel);
}

void LevelCompletion::UnlockLevel(int currentLevel) { UnlockLevel(GetWorld(), currentLevel); }

void LevelCompletion::CompletePanel() {
    engine::World& world = GetWorld();
    auto& store = world.Settings();
    int reward = world.Rng().Range(kRewardMin, kRewardEnd);
    int coins = store.GetInt(Keys::kCoins, 0);
    // A total at the top of the range stays there instead of wrapping to a negative number.
    store.SetInt(Keys::kCoins, coins > INT_MAX - reward ? INT_MAX : coins + reward);
    if (engine::Text* text = coinsText.Get()) text->text = std::to_string(store.GetInt(Keys::kCoins, 0));

    int stars = world.Rng().Range(kStarsMin, kStarsEnd);
    // Stars light from the front of the array, and a count beyond its size is cut short.
    for (size_t i = 0; i < static_cast<size_t>(stars) && i < startArray.size(); ++i)
        if (engine::SceneObject* star = startArray[i].Get()) star->SetActive(true);

    if (engine::ParticleSystem* particles = completeParticles.Get()) particles->Play();
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(kCompleteEffect);
    CallLater("WaitForParticles", waitForParticlesDelay_);
}

void LevelCompletion::WaitForParticles() {
    if (engine::SceneObject* panel = completePanel.Get()) panel->SetActive(true);
    if (interstitialWithPanel_) Ads(GetWorld()).ShowInterstitial();
}

void LevelCompletion::LoadScene(std::string name) {
    LoadingScene::StartLoading(*this, name, loadingPanel);
    // The local service's banner survives scene loads, so it would otherwise stay up over the
    // menu.
    if (name == "MainMenu") Ads(GetWorld()).HideBanner();
}

} // namespace Brimlow
