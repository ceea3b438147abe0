#pragma once
// The main menu's controller: shows the saved coins, starts the ad service, asks once for
// the privacy policy, flies the menu's pieces into place, and carries the sound switches,
// the rate and privacy-page buttons, the exit panel (also on Escape) and the scene
// changes behind the loading panel.
#include <string>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace Brimlow {

class MainMenuScript : public engine::Component {
public:
    std::vector<engine::ObjRef> sourceObject; // the six pieces that fly in
    std::vector<engine::ObjRef> targetObject; // where piece i comes to rest
    engine::ObjRef policyPanel;               // child 0 is the dialog box
    engine::ObjRef exitPanel;                 // child 0 is the dialog box
    engine::CompRef<engine::Image> musicBtnImage;
    engine::CompRef<engine::Image> soundBtnImage;
    engine::ObjRef loadingPanel;
    engine::CompRef<engine::Text> coinsText;
    // The game's store page and its privacy-policy page, handed to the system by the rate
    // and privacy-page buttons. Only https addresses are handed on.
    std::string storePageUrl;
    std::string privacyPageUrl;

    void CheckExitPanel();
    void SoundSettings_OnClick();
    void MusicSettings_OnClick();
    void RateUsBtn_Onclick();
    void PolicyBtn_OnClick();
    void PolicyAcceptBtn_OnClick();
    void Vist_Web_OnClick();
    void ExitGame();
    void LoadScene(std::string name);

    void OnFirstFrame() override;
    void OnFrame() override;

    static void Describe(engine::ClassBuilder<MainMenuScript>& c);

private:
    engine::Routine WaitForAnim();
    // Opens a closed dialog panel (growing its box to `openScale`) or closes an open one.
    static void TogglePanel(const engine::ObjRef& panel, float openScale);
    static void ClosePanel(engine::SceneObject& panel);
};

} // namespace Brimlow
