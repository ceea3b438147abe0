/*
 * Locks the level buttons beyond the saved progress, and runs a carousel that is worked out anew
 * every frame. OnFirstFrame measures the button spacing; OnFrame then finds the nearest button,
 * resizes them all through ScaleStep and slides the panel. Onvaluechange sets isRunning, which
 * holds back that slide while the scroll view moves fast.
 */
#include "menus/level_selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/world.hpp"
#include "shell/ad_service.hpp"
#include "shell/loading_scene.hpp"
#include "shell/settings_keys.hpp"

namespace Brimlow {

void LevelSelection::OnCreate() {
    auto& store = GetWorld().Settings();
    if (engine::Text* text = coinsText.Get()) text->text = std::to_string(store.GetInt(Keys::kCoins, 0));
    int open = store.GetInt(Keys::kLevel, 1);
    // A saved level of 3 leaves elements 0 to 2 open and locks from element 3 on. The max stops a
    // negative value from becoming a huge index, which would lock nothing.
    for (size_t i = static_cast<size_t>(std::max(open, 0)); i < buttons.size(); ++i) {
        if (engine::Button* button = buttons[i].Get()) button->interactable = false;
        // A button without its lock image is still locked, only not drawn so.
        if (i < lockImage.size())
            if (engine::Image* lock = lockImage[i].Get()) lock->SetEnabled(true);
    }
}

void LevelSelection::LoadScene(std::string name) {
    LoadingScene::StartLoading(*this, name, loadingPanel);
    if (name == "MiniCar") Ads(GetWorld()).HideBanner();
}

float ScrollSanp::AnchoredX(const engine::Button& button) {
    auto* rect = button.GetComponent<engine::UiRect>();
    return rect ? rect->AnchoredPosition().x : button.Object().LocalPosition().x;
}

void ScrollSanp::OnFirstFrame() {
    _distance.assign(_Bttn.size(), 0.0f);
    bttnDistance = 0;
    if (_Bttn.size() >= 2 && _Bttn[0] && _Bttn[1])
        bttnDistance = static_cast<int>(std::fabs(AnchoredX(*_Bttn[1]) - AnchoredX(*_Bttn[0])));
    // The scroll view reports its moves through its value-changed hook.
    if (engine::ScrollView* view = _RectPanel.Get())
        view->onValueChanged.Subscribe(*this, [this](engine::Vec2) { Onvaluechange(); });
}

void ScrollSanp::OnFrame() {
    if (_Bttn.empty()) return;
    _distance.resize(_Bttn.size());
    engine::UiRect* centre = _center.Get();
    float centreX = centre ? centre->AnchoredPosition().x : 0;
    for (size_t i = 0; i < _Bttn.size(); ++i) {
        engine::Button* button = _Bttn[i].Get();
        // A missing button counts as infinitely far, so it cannot be nearest while another one
        // exists.
        _distance[i] =
            button ? std::fabs(centreX - button->Object().Position().x) : std::numeric_limits<float>::infinity();
    }
    float nearest = *std::min_element(_distance.begin(), _distance.end());
    float dt = GetWorld().Time().Delta();
    for (size_t i = 0; i < _distance.size(); ++i) {
        // The exact comparison works because nearest was copied from this same list. On a tie each
        // match gets its scale step and the last one is kept.
        if (_distance[i] != nearest) continue;
        minButtonNum = static_cast<int>(i);
        ScaleStep(i, dt);
    }
    if (!isRunning)
        if (engine::UiRect* panel = ScrollPanel.Get()) {
            engine::Vec2 at = panel->AnchoredPosition();
            // With a spacing of 300 and button 2 nearest the target is -600. The min caps the step
            // at the full distance once a frame lasts 0.2 seconds, so the panel cannot overshoot.
            float target = -static_cast<float>(bttnDistance) * static_cast<float>(minButtonNum);
            panel->SetAnchoredPosition({at.x + (target - at.x) * std::min(1.0f, 5 * dt), at.y});
        }
}

void ScrollSanp::ScaleStep(size_t centred, float dt) {
    float f = std::min(1.0f, 0.5f * dt);
    for (size_t i = 0; i < _Bttn.size(); ++i) {
        engine::Button* button = _Bttn[i].Get();
        if (!button) continue;
        engine::SceneObject& obj = button->Object();
        engine::Vec3 s = obj.LocalScale();
        // At size 1, scale 0.01 and f 0.01 the step is 0.01 + 0.99 * 0.01 = 0.0199. The limits
        // below are tested before the step, so the final size may pass them slightly.
        engine::Vec3 step = scale + (s - scale) * f;
        if (i == centred && s.x <= 1.2f)
            obj.SetLocalScale(s + step);
        else if (i != centred && s.x >= 0.9f)
            obj.SetLocalScale(s - step);
    }
}

void ScrollSanp::Onvaluechange() {
    if (engine::ScrollView* view = _RectPanel.Get()) isRunning = std::fabs(view->velocity.x) > kFreeScrollSpeed;
}

void ScrollSanp::LoadScene(std::string name) { LoadingScene::StartLoading(*this, name, loadingPanel); }

void ScrollSanp::SetCurrentPlayer(int index) { GetWorld().Settings().SetInt(Keys::kCurrentPlayer, index); }

} // namespace Brimlow
