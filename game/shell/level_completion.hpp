#pragma once
// The common end of every cooking level, shared by the ten level controllers: the unlock
// rule, the reward of 100 to 149 coins, one to three stars, the complete effect and
// particles, and the complete panel shown a moment later. Each level's `GameManager`
// derives from it, names its delay (and whether an interstitial comes with the panel) in
// its constructor, and adds the fields and methods below to its own Describe:
//
//   static void Describe(engine::ClassBuilder<GameManager>& c) {
//       DescribeCompletion(c);
//       c.Field("hand", &GameManager::hand) ...;
//   }
#include <string>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"

namespace engine {
class World;
}

namespace Brimlow {

class LevelCompletion : public engine::Component {
public:
    engine::CompRef<engine::ParticleSystem> completeParticles;
    engine::ObjRef completePanel;            // inactive until the end of the flow
    engine::ObjRef loadingPanel;             // this level's loading panel
    std::vector<engine::ObjRef> startArray;  // the star objects; element i is the (i+1)-th star
    engine::CompRef<engine::Text> coinsText; // the coin total after the reward

    // The reward range (upper bound excluded) and the star range.
    static constexpr int kRewardMin = 100, kRewardEnd = 150;
    static constexpr int kStarsMin = 1, kStarsEnd = 4;
    static constexpr int kCompleteEffect = 18;

    // Bound to the panel's buttons: the loading routine for `name`; leaving for
    // "MainMenu" hides the banner at once.
    void LoadScene(std::string name);

    // The unlock rule: "Level" becomes `currentLevel` when it is smaller; never lowered.
    static void UnlockLevel(engine::World& world, int currentLevel);

protected:
    // `waitForParticlesDelay`: seconds from CompletePanel to the shown panel (1.5 or 2).
    explicit LevelCompletion(double waitForParticlesDelay, bool interstitialWithPanel = false)
        : waitForParticlesDelay_(waitForParticlesDelay), interstitialWithPanel_(interstitialWithPanel) {}

    void UnlockLevel(int currentLevel);
    // Pays the reward, lights the stars, plays the effect and particles, and schedules
    // "WaitForParticles". Also reached as the delayed call "CompletePanel".
    void CompletePanel();
    // Shows the complete panel (and, where the level asks for it, an interstitial).
    void WaitForParticles();

    template <typename T>
    static void DescribeCompletion(engine::ClassBuilder<T>& c) {
        c.Field("completeParticles", &LevelCompletion::completeParticles)
            .Field("completePanel", &LevelCompletion::completePanel)
            .Field("loadingPanel", &LevelCompletion::loadingPanel)
            .Field("startArray", &LevelCompletion::startArray)
            .Field("coinsText", &LevelCompletion::coinsText)
            .Method("CompletePanel", &LevelCompletion::CompletePanel)
            .Method("WaitForParticles", &LevelCompletion::WaitForParticles)
            .Method("LoadScene", &LevelCompletion::LoadScene);
    }

private:
    double waitForParticlesDelay_;
    bool interstitialWithPanel_;
};

} // namespace Brimlow
