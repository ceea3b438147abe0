#pragma once
// The level-selection screen: applies the saved progress when created (the buttons past
// "Level" are locked), shows the coins, and leaves through the loading routine.
// `ScrollSanp` is a horizontal carousel that snaps the button nearest a centre marker into
// the middle and enlarges it while shrinking the others.
#include <string>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"

namespace Brimlow {

class LevelSelection : public engine::Component {
public:
    std::vector<engine::CompRef<engine::Button>> buttons;  // element i opens the (i+1)-th level
    std::vector<engine::CompRef<engine::Image>> lockImage; // drawn over buttons element i
    engine::ObjRef loadingPanel;
    engine::CompRef<engine::Text> coinsText;

    // Bound to the level buttons; leaving for "MiniCar" hides the banner at once.
    void LoadScene(std::string name);

    void OnCreate() override;

    static void Describe(engine::ClassBuilder<LevelSelection>& c) {
        c.Field("buttons", &LevelSelection::buttons)
            .Field("lockImage", &LevelSelection::lockImage)
            .Field("loadingPanel", &LevelSelection::loadingPanel)
            .Field("coinsText", &LevelSelection::coinsText)
            .Method("LoadScene", &LevelSelection::LoadScene);
    }
};

class ScrollSanp : public engine::Component {
public:
    engine::ObjRef loadingPanel;
    engine::CompRef<engine::UiRect> ScrollPanel;        // the moving content; only its anchored x changes
    std::vector<engine::CompRef<engine::Button>> _Bttn; // left to right, evenly spaced
    engine::CompRef<engine::UiRect> _center;            // its anchored x is the reference point
    engine::CompRef<engine::ScrollView> _RectPanel;     // its horizontal velocity is read
    std::vector<float> _distance;                       // each button's distance from the centre
    int bttnDistance = 0;                               // spacing of the buttons
    int minButtonNum = 0;                               // the button nearest the centre
    bool isRunning = false;                             // scrolling fast; no snapping meanwhile
    engine::Vec3 scale{0.01f, 0.01f, 0.01f};            // base amount of the per-frame scale step

    // Faster than this (pixels per second) the carousel scrolls freely.
    static constexpr float kFreeScrollSpeed = 250;

    void Onvaluechange();
    void LoadScene(std::string name);
    void SetCurrentPlayer(int index);

    void OnFirstFrame() override;
    void OnFrame() override;

    static void Describe(engine::ClassBuilder<ScrollSanp>& c) {
        c.Field("loadingPanel", &ScrollSanp::loadingPanel)
            .Field("ScrollPanel", &ScrollSanp::ScrollPanel)
            .Field("_Bttn", &ScrollSanp::_Bttn)
            .Field("_center", &ScrollSanp::_center)
            .Field("_RectPanel", &ScrollSanp::_RectPanel)
            .Field("scale", &ScrollSanp::scale)
            .Method("Onvaluechange", &ScrollSanp::Onvaluechange)
            .Method("LoadScene", &ScrollSanp::LoadScene)
            .Method("SetCurrentPlayer", &ScrollSanp::SetCurrentPlayer);
    }

private:
    void ScaleStep(size_t centred, float dt);
    static float AnchoredX(const engine::Button& button);
};

} // namespace Brimlow
