/*
 * Turns pointer presses on the two buttons into direction numbers, which PlayerController stores
 * as directionX; the latest event wins, so a release of either button means straight ahead.
 */
#include "minicar/steering_buttons.hpp"

void ClickLeft::OnPointerDown(const engine::PointerEventData&) {
    if (OnPressedLeft.HasSubscribers()) OnPressedLeft.Raise(1);
}

void ClickLeft::OnPointerUp(const engine::PointerEventData&) {
    if (OnPressedLeft.HasSubscribers()) OnPressedLeft.Raise(0);
}

void ClickRight::OnPointerDown(const engine::PointerEventData&) {
    if (OnPressedRight.HasSubscribers()) OnPressedRight.Raise(-1);
}

void ClickRight::OnPointerUp(const engine::PointerEventData&) {
    if (OnPressedRight.HasSubscribers()) OnPressedRight.Raise(0);
}
