/*
 * Simulates a sprite particle emitter. Play opens an emission window and fires the burst; each
 * OnFrame then ages, moves and blends the live particles, drops the expired ones and emits new
 * ones at the set rate. Emission comes last, so a new particle keeps its start state until the
 * next frame. Stop ends emission only, and live particles play out.
 */
#include "engine/particles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/world.hpp"

namespace engine {

namespace {

constexpr float kAgeEpsilon = 1e-5f; // absorbs rounding in summed frame times

Color Blend(Color a, Color b, float f) {
    return {Lerp(a.r, b.r, f), Lerp(a.g, b.g, f), Lerp(a.b, b.b, f), Lerp(a.a, b.a, f)};
}

} // namespace

void ParticleSystem::Describe(ClassBuilder<ParticleSystem>& c) {
    c.Field("sprite", &ParticleSystem::sprite)
        .Field("burst", &ParticleSystem::burst)
        .Field("rate", &ParticleSystem::rate)
        .Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnStart", &ParticleSystem::playOnStart)
        .Field("lifetime", &ParticleSystem::lifetime)
        .Field("speed", &ParticleSystem::speed)
        .Field("direction", &ParticleSystem::direction)
        .Field("spread", &ParticleSystem::spread)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("sortingLayer", &ParticleSystem::sortingLayer)
        .Field("sortingOrder", &ParticleSystem::sortingOrder);
}

void ParticleSystem::Emit(int count) {
    // Written as a negation so that a NaN lifetime is rejected along with zero and negative ones.
    if (count <= 0 || !(lifetime > 0)) return;
    Random& rng = GetWorld().Rng();
    Vec3 origin = Object().Position();
    for (int i = 0; i < count; ++i) {
        // The spread is centred on the direction, in degrees: direction 90 with spread 30 gives
        // angles from 75 to 105.
        float angle = (direction + rng.Range(-spread / 2, spread / 2)) * kDegToRad;
        Particle p;
        p.position = origin;
        p.velocity = Vec3{std::cos(angle), std::sin(angle), 0} * speed;
        p.life = lifetime;
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

// Calling this while already playing restarts the window and adds another burst; particles still
// alive are kept.
void ParticleSystem::Play() {
    // Like everything else on an inactive object, a system there stays still.
    if (!ActiveAndEnabled()) return;
    emitting_ = true;
    emitTime_ = 0;
    emitDebt_ = 0;
    Emit(burst);
}

void ParticleSystem::Stop() { emitting_ = false; }

// Stays true after emission ends until the last particle expires.
bool ParticleSystem::IsPlaying() const { return emitting_ || !particles_.empty(); }

void ParticleSystem::OnFirstFrame() {
    if (playOnStart) Play();
}

void ParticleSystem::OnFrame() {
    const float dt = GetWorld().Time().Delta();
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so this frame's gravity already affects this frame's
        // move.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        float f = p.life > 0 ? p.age / p.life : 1;
        p.size = Lerp(startSize, endSize, f);
        p.color = Blend(startColor, endColor, f);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age + kAgeEpsilon >= p.life; });

    if (!emitting_) return;
    emitTime_ += dt;
    float emitting = dt;
    if (emitTime_ + kAgeEpsilon >= duration) {
        // The part of this frame inside the emission window; a looping system starts a new
        // window, with its burst, right away.
        emitting = std::max(0.0f, dt - (emitTime_ - std::max(duration, 0.0f)));
        if (looping && duration > 0) {
            emitTime_ = std::fmod(emitTime_, duration);
            emitting = dt;
            Emit(burst);
        } else {
            emitting_ = false;
        }
    }
    // Fractions of a particle carry over between frames: rate 25 over 0.1 s adds 2.5, so 2 are
    // emitted and 0.5 waits. A negative rate counts as zero.
    emitDebt_ += std::max(rate, 0.0f) * emitting;
    int whole = static_cast<int>(std::floor(emitDebt_ + kAgeEpsilon));
    if (whole > 0) {
        emitDebt_ -= static_cast<float>(whole);
        Emit(whole);
    }
}

} // namespace engine
