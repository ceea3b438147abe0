#pragma once
// Particle systems: a burst at play and/or emission over time, each particle with a
// lifetime, a speed in a direction within a spread, gravity, and size and colour blended
// from start to end over its life. Simulated on the scaled game clock in the per-frame
// step with the world's random numbers; the front end draws the live particles.
#include <vector>

#include "engine/assets.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

namespace engine {

class ParticleSystem : public Component {
public:
    Sprite sprite;        // empty: a soft round dot
    int burst = 20;       // particles emitted at once by Play
    float rate = 0;       // particles per second while emitting
    float duration = 1;   // seconds of emission after Play
    bool looping = false; // emission starts again after `duration`
    bool playOnStart = false;
    float lifetime = 1;   // seconds
    float speed = 3;      // world units per second
    float direction = 90; // degrees, 90 = up
    float spread = 360;   // degrees around `direction`
    float gravity = 0;    // world units per second squared, downward
    float startSize = 0.3f, endSize = 0.1f;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
    int sortingLayer = 0, sortingOrder = 100;

    struct Particle {
        Vec3 position; // world
        Vec3 velocity;
        float age = 0;
        float life = 1;
        float size = 0;
        Color color{};
    };

    // Emits the burst and starts the emission window; does nothing while the component is
    // disabled or its object inactive.
    void Play();
    void Stop();            // stops emitting; live particles finish their life
    bool IsPlaying() const; // emitting or any particle alive
    const std::vector<Particle>& Particles() const { return particles_; }

    void OnFirstFrame() override;
    void OnFrame() override;

    static void Describe(ClassBuilder<ParticleSystem>& c);

private:
    void Emit(int count);

    std::vector<Particle> particles_;
    bool emitting_ = false;
    float emitTime_ = 0;
    float emitDebt_ = 0;
};

} // namespace engine
