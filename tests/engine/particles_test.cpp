// Particle systems: bursts, emission over time, lifetimes, motion and repeatable runs.
#include <gtest/gtest.h>

#include "engine/particles.hpp"
#include "test_support.hpp"

using namespace engine;

namespace {

constexpr double kStep = 0.25; // exact in binary, so ages land on lifetimes

// Each test gets a fresh World, so no particles or random state carry over from one test to the
// next.
struct Particles : ::testing::Test {
    World world{testing_support::Registry(), WorldConfig{}};
    // The burst, lifetime and window set here are what the counts and times in the tests rest on.
    // Tests change fields on the returned system before calling Play, since the burst comes out
    // inside that call.
    ParticleSystem& Make(SceneObject* parent = nullptr) {
        SceneObject& o = world.CreateObject("Smoke", parent);
        o.SetPosition({1, 2, 0});
        auto& ps = *o.AddComponent<ParticleSystem>();
        ps.burst = 12;
        ps.lifetime = 1;
        ps.duration = 0.5f;
        return ps;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Frame(kStep);
    }
};

TEST_F(Particles, PlayEmitsTheBurstAtTheObject) {
    ParticleSystem& ps = Make();
    EXPECT_FALSE(ps.IsPlaying());
    ps.Play();
    ASSERT_EQ(ps.Particles().size(), 12u);
    EXPECT_TRUE(ps.IsPlaying());
    for (auto& p : ps.Particles()) {
        EXPECT_EQ(p.position, (Vec3{1, 2, 0}));
        EXPECT_NEAR(p.velocity.Length(), ps.speed, 1e-4);
        EXPECT_EQ(p.size, ps.startSize);
    }
}

TEST_F(Particles, ParticlesLiveTheirLifetimeAndPlayingEndsWithTheLast) {
    ParticleSystem& ps = Make();
    ps.Play();
    Run(2); // emission window (0.5 s) over, particles still alive
    EXPECT_TRUE(ps.IsPlaying());
    Run(1);
    ASSERT_EQ(ps.Particles().size(), 12u);
    // Three steps of 0.25 s make an age of 0.75 in a life of 1 s: size goes from 0.3 towards 0.1
    // and reaches 0.15, while alpha falls from 1 to 0.25.
    EXPECT_NEAR(ps.Particles()[0].size, 0.3f + (0.1f - 0.3f) * 0.75f, 1e-5);
    EXPECT_NEAR(ps.Particles()[0].color.a, 0.25f, 1e-5);
    Run(1); // 1 s: every particle has lived its life
    EXPECT_TRUE(ps.Particles().empty());
    EXPECT_FALSE(ps.IsPlaying());
}

TEST_F(Particles, RateEmitsOverTheWindowAndStopEndsIt) {
    ParticleSystem& ps = Make();
    ps.burst = 0;
    ps.rate = 8;
    // Longer than the 2.25 s this test runs, so no particle dies and the counts show emission
    // alone.
    ps.lifetime = 5;
    ps.duration = 1;
    ps.Play();
    EXPECT_TRUE(ps.Particles().empty());
    Run(2);
    // 8 per second over 0.5 s gives 4.
    EXPECT_EQ(ps.Particles().size(), 4u);
    Run(4); // the window ends at 1 s
    EXPECT_EQ(ps.Particles().size(), 8u);

    ps.looping = true;
    ps.Play();
    Run(1);
    // Playing again keeps the 8 live particles and opens a new window, which adds 8 * 0.25 = 2.
    EXPECT_EQ(ps.Particles().size(), 10u);
    ps.Stop();
    Run(2);
    EXPECT_EQ(ps.Particles().size(), 10u);
    EXPECT_TRUE(ps.IsPlaying()); // still alive, no longer emitting
}

TEST_F(Particles, LoopingWindowRepeatsItsBurst) {
    ParticleSystem& ps = Make();
    ps.burst = 3;
    ps.lifetime = 10;
    ps.looping = true;
    ps.Play();
    Run(4); // windows of 0.5 s: two more bursts
    // 3 from Play, 3 at 0.5 s and 3 at 1 s; the restart that falls exactly on the last frame
    // counts too.
    EXPECT_EQ(ps.Particles().size(), 9u);
}

TEST_F(Particles, SpeedDirectionAndGravityMoveThem) {
    ParticleSystem& ps = Make();
    ps.burst = 1;
    ps.spread = 0;
    ps.direction = 90;
    ps.speed = 2;
    ps.gravity = 4;
    ps.Play();
    Run(2);
    const auto& p = ps.Particles().at(0);
    // Stepped per frame: velocity 2 - 1 = 1 then 0; positions 2 + 0.25 + 0.
    EXPECT_NEAR(p.position.x, 1.0f, 1e-5);
    // Gravity changes the velocity before the position moves; the other order would end at 2 + 0.5
    // + 0.25 = 2.75.
    EXPECT_NEAR(p.position.y, 2.25f, 1e-5);
    EXPECT_NEAR(p.velocity.y, 0.0f, 1e-5);
}

TEST_F(Particles, PlayOnStartAndInactiveObjects) {
    SceneObject& parent = world.CreateObject("Oven");
    ParticleSystem& ps = Make(&parent);
    parent.SetActive(false);
    ps.Play();
    // Play has no effect while a parent is inactive, even though the object itself was not
    // switched off.
    EXPECT_FALSE(ps.IsPlaying());

    ParticleSystem& auto_ = Make();
    auto_.playOnStart = true;
    // The flag acts in the first frame, not when the component is added, so it can still be set
    // after Make.
    EXPECT_FALSE(auto_.IsPlaying());
    Run(1);
    EXPECT_TRUE(auto_.IsPlaying());
    EXPECT_EQ(auto_.Particles().size(), 12u);
}

TEST_F(Particles, SameSeedGivesTheSameParticles) {
    auto run = [](uint32_t seed) {
        World w{testing_support::Registry(), WorldConfig{{}, {1280, 720}, seed}};
        auto& ps = *w.CreateObject("Smoke").AddComponent<ParticleSystem>();
        ps.Play();
        w.Frame(kStep);
        std::vector<float> xs;
        for (auto& p : ps.Particles()) xs.push_back(p.position.x);
        return xs;
    };
    EXPECT_EQ(run(7), run(7));
    // Also fails if nothing is emitted, as two empty lists would be equal.
    EXPECT_NE(run(7), run(8));
}

} // namespace
