#pragma once
// Small components that draw the player's eye or time a side effect: a pulsing scale, a
// hint hand moving back and forth, a blinking image, a spin, a sprite that switches itself
// off, an effect that removes itself, an advert shortly after a scene opens, and an empty
// marker.
#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace Brimlow {

// The triangle wave: rises from 0 to `length` in `length` seconds and falls back in the
// next `length` seconds. 0 for a length that is not positive.
float PingPong(float t, float length);

// Swells the object's local scale from its start toward start + requiredExtraScale and
// back, in phase with every other pulse of the same length (it follows the game clock).
class ObjectsScalePingPong : public engine::Component {
public:
    float pingPongTime = 0.3f;
    engine::Vec3 requiredExtraScale{0.5f, 0.5f, 0};
    engine::Vec3 pointA{}; // the local scale before the first frame
    engine::Vec3 pointB{}; // pointA + requiredExtraScale

    void OnFirstFrame() override;
    void OnFrame() override;

    static void Describe(engine::ClassBuilder<ObjectsScalePingPong>& c) {
        c.Field("pingPongTime", &ObjectsScalePingPong::pingPongTime)
            .Field("requiredExtraScale", &ObjectsScalePingPong::requiredExtraScale);
    }

private:
    void Apply();
};

// Moves a hint hand from its start toward start + requiredExtraPos and back.
class HandBackAndForth : public engine::Component {
public:
    float pingPongTime = 0.3f;
    engine::Vec3 requiredExtraPos{0.1f, 0.5f, 0};
    engine::Vec3 pointA{}; // the world position before the first frame
    engine::Vec3 pointB{}; // pointA + requiredExtraPos

    void OnFirstFrame() override;
    void OnFrame() override;

    static void Describe(engine::ClassBuilder<HandBackAndForth>& c) {
        c.Field("pingPongTime", &HandBackAndForth::pingPongTime)
            .Field("requiredExtraPos", &HandBackAndForth::requiredExtraPos);
    }
};

// Blinks the image on its own object: hidden for 1 second, shown for 0.2, and so on.
class PingPongEye : public engine::Component {
public:
    engine::CompRef<engine::Image> image; // looked up before the first frame
    bool isDone = false;                  // stops the blinking at its next step
    int value = 0;                        // 0: the next step hides the image; 1: shows it

    void OnFirstFrame() override;
    engine::Routine PingPongValue();

    static void Describe(engine::ClassBuilder<PingPongEye>& c) {
        c.Field("isDone", &PingPongEye::isDone).Field("value", &PingPongEye::value);
    }
};

// Turns the object about its own y axis.
class Rotator : public engine::Component {
public:
    float speed = 290; // degrees per second

    void OnFrame() override;

    static void Describe(engine::ClassBuilder<Rotator>& c) { c.Field("speed", &Rotator::speed); }
};

// Switches the sprite on its own object off half a second after it is seen on.
class HideLight : public engine::Component {
public:
    void OnFrame() override;
    void WaitForScane();

    static void Describe(engine::ClassBuilder<HideLight>& c) { c.Method("WaitForScane", &HideLight::WaitForScane); }
};

// Deactivates its own object 1.5 seconds after its first frame (one-shot effects).
class HideParticles : public engine::Component {
public:
    void OnFirstFrame() override;
    void Wait();

    static void Describe(engine::ClassBuilder<HideParticles>& c) { c.Method("Wait", &HideParticles::Wait); }
};

// A marker with no behaviour.
class SpotRaycast : public engine::Component {
public:
    static void Describe(engine::ClassBuilder<SpotRaycast>&) {}
};

} // namespace Brimlow

// Shows an interstitial advert 0.3 seconds after the scene opens.
class ShowInterstitial : public engine::Component {
public:
    void OnFirstFrame() override;
    void ShowAd();

    static void Describe(engine::ClassBuilder<ShowInterstitial>& c) { c.Method("ShowAd", &ShowInterstitial::ShowAd); }
};
