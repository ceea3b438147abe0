#pragma once
// The two on-screen steering buttons of the car mini-game. Each raises its hook when the
// pointer goes down on it (left 1, right -1) and with 0 when it comes up again.
#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/registry.hpp"
#include "engine/ui.hpp"

class ClickLeft : public engine::Component, public engine::PointerDownHandler, public engine::PointerUpHandler {
public:
    engine::EventHook<int> OnPressedLeft; // 1 while pressed, 0 on release

    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;

    static void Describe(engine::ClassBuilder<ClickLeft>&) {}
};

class ClickRight : public engine::Component, public engine::PointerDownHandler, public engine::PointerUpHandler {
public:
    engine::EventHook<int> OnPressedRight; // -1 while pressed, 0 on release

    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;

    static void Describe(engine::ClassBuilder<ClickRight>&) {}
};
