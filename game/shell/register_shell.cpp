/*
 * Fills the registry passed in with the DragType values and the shell's component types, each
 * paired with a fixed string, and keeps no state of its own.
 */
#include "shell/register_shell.hpp"

#include "shell/ad_service.hpp"
#include "shell/drag.hpp"
#include "shell/hint_components.hpp"
#include "shell/loading_scene.hpp"
#include "shell/sound_manager.hpp"
#include "shell/text_writer.hpp"

namespace Brimlow {

void RegisterShell(engine::ComponentRegistry& registry) {
    // The strings are independent of the C++ identifiers: renaming an enumerator or class does not
    // change them, and changing a string breaks scene files that use it.
    registry.Enum<DragType>({{"BACK_TO_START", static_cast<int>(DragType::BACK_TO_START)},
                             {"ONLY_DRAGABLE", static_cast<int>(DragType::ONLY_DRAGABLE)}});
    registry.Add<SoundManager>("Brimlow::SoundManager");
    registry.Add<LoadingScene>("Brimlow::LoadingScene");
    registry.Add<LoadingHandler>("Brimlow::LoadingHandler");
    registry.Add<Drag::MainDragSprite>("Brimlow::Drag::MainDragSprite");
    registry.Add<DragOld::MainDragHandler>("Brimlow::DragOld::MainDragHandler");
    registry.Add<ObjectsScalePingPong>("Brimlow::ObjectsScalePingPong");
    registry.Add<HandBackAndForth>("Brimlow::HandBackAndForth");
    registry.Add<PingPongEye>("Brimlow::PingPongEye");
    registry.Add<Rotator>("Brimlow::Rotator");
    registry.Add<HideLight>("Brimlow::HideLight");
    registry.Add<HideParticles>("Brimlow::HideParticles");
    // This class and TextWriter live in the global namespace, so their strings carry no Brimlow
    // prefix.
    registry.Add<::ShowInterstitial>("ShowInterstitial");
    registry.Add<SpotRaycast>("Brimlow::SpotRaycast");
    registry.Add<::TextWriter>("TextWriter");
    registry.Add<LocalAdService>("Brimlow::LocalAdService");
}

} // namespace Brimlow
