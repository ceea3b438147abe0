/*
 * Runs small timed effects. The pulse and the hand work out their state each frame from the game
 * clock through PingPong, so no error builds up; the blink is a routine that waits between steps.
 * The remaining delays use CallLater with a method name, which must match the name registered in
 * Describe.
 */
#include "shell/hint_components.hpp"

#include <cmath>

#include "engine/world.hpp"
#include "shell/ad_service.hpp"

namespace Brimlow {

float PingPong(float t, float length) {
    // The negated test also catches a NaN length, and a zero length never reaches fmod.
    if (!(length > 0)) return 0;
    float m = std::fmod(t, 2 * length);
    // fmod keeps the sign of t, so a negative time is moved up into the period.
    if (m < 0) m += 2 * length;
    // With length 0.3, t = 0.2 gives 0.3 - 0.1 = 0.2 rising, and t = 0.5 gives 0.3 - 0.2 = 0.1
    // falling.
    return length - std::fabs(m - length);
}

namespace {

float GameTime(const engine::Component& c) { return c.GetWorld().Time().Time(); }

} // namespace

void ObjectsScalePingPong::OnFirstFrame() {
    pointA = Object().LocalScale();
    pointB = pointA + requiredExtraScale;
    Apply();
}

void ObjectsScalePingPong::OnFrame() { Apply(); }

void ObjectsScalePingPong::Apply() {
    // The wave peaks at pingPongTime, which therefore sets the reach as well as the pace: at 0.3
    // an extra scale of 0.5 adds at most 0.15.
    Object().SetLocalScale(engine::Lerp(pointA, pointB, PingPong(GameTime(*this), pingPongTime)));
}

void HandBackAndForth::OnFirstFrame() {
    pointA = Object().Position();
    pointB = pointA + requiredExtraPos;
}

void HandBackAndForth::OnFrame() {
    Object().SetPosition(engine::Lerp(pointA, pointB, PingPong(GameTime(*this), pingPongTime)));
}

void PingPongEye::OnFirstFrame() {
    if (auto* own = GetComponent<engine::Image>()) image = own->RefAs<engine::Image>();
    StartRoutine(PingPongValue());
}

engine::Routine PingPongEye::PingPongValue() {
    // The flag is read only after a wait ends, and the image stays as the last step left it.
    while (!isDone) {
        if (value <= 0) {
            if (engine::Image* img = image.Get()) img->SetEnabled(false);
            value = 1;
            co_await engine::WaitSeconds(1.0);
        } else {
            if (engine::Image* img = image.Get()) img->SetEnabled(true);
            value = 0;
            co_await engine::WaitSeconds(0.2);
        }
    }
}

void Rotator::OnFrame() { Object().RotateOwn({0, speed * GetWorld().Time().Delta(), 0}); }

void HideLight::OnFrame() {
    auto* sprite = GetComponent<engine::SpriteRenderer>();
    if (sprite && sprite->Enabled()) CallLater("WaitForScane", 0.5);
}

void HideLight::WaitForScane() {
    if (auto* sprite = GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(false);
}

void HideParticles::OnFirstFrame() { CallLater("Wait", 1.5); }

void HideParticles::Wait() { Object().SetActive(false); }

} // namespace Brimlow

void ShowInterstitial::OnFirstFrame() { CallLater("ShowAd", 0.3); }

void ShowInterstitial::ShowAd() { Brimlow::Ads(GetWorld()).ShowInterstitial(); }
