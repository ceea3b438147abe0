#pragma once
// The oven button. Every press anywhere on the screen is picked in the world; a press on
// the object named "OvenBtn" tells the level, hides the button's hint hand and switches
// the button's round collider off, so it works once.
#include <string_view>

#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"

namespace Brimlow::Scene5_ {

class ClickHandler : public engine::Component {
public:
    engine::EventHook<> OnClickBtn; // raised when the oven button is pressed
    engine::ObjRef hand;            // hint hand hidden on that press

    static constexpr std::string_view kButtonName = "OvenBtn";

    void OnFrame() override;
    // The point pick under the pointer.
    void CheckClick();

    static void Describe(engine::ClassBuilder<ClickHandler>& c) {
        c.Field("hand", &ClickHandler::hand).Method("CheckClick", &ClickHandler::CheckClick);
    }
};

} // namespace Brimlow::Scene5_
