// Audio sources keep their state on the unscaled frame clock, with or without a back end
// that makes them heard, so a headless run, a test and a window agree.
#include <gtest/gtest.h>

#include "engine/audio.hpp"
#include "test_support.hpp"

using namespace engine;

namespace {

// Records what the source asks of the sound card.
struct RecordingBackend : AudioBackend {
    std::vector<std::string> calls;
    int next = 0;
    int Play(const AudioClip& clip, float volume, float pitch, bool loop) override {
        calls.push_back("play " + clip.path + " v" + std::to_string(volume).substr(0, 3) + " p" +
                        std::to_string(pitch).substr(0, 3) + (loop ? " loop" : ""));
        return ++next;
    }
    void Stop(int voice) override { calls.push_back("stop " + std::to_string(voice)); }
    void SetVolume(int voice, float v) override {
        calls.push_back("volume " + std::to_string(voice) + " " + std::to_string(v).substr(0, 3));
    }
    void SetPitch(int voice, float p) override {
        calls.push_back("pitch " + std::to_string(voice) + " " + std::to_string(p).substr(0, 3));
    }
};

class Audio : public ::testing::TestWithParam<bool> {
protected:
    World w{testing_support::Registry(), WorldConfig{}};
    RecordingBackend out;
    AudioSource* src = nullptr;
    const AudioClip beep{"sounds/beep.wav", 0.5};
    void SetUp() override {
        if (GetParam()) w.SetAudioBackend(&out);
        src = w.AddComponent<AudioSource>(w.CreateObject("Speaker"));
        w.Frame(0.125);
    }
    void Run(double seconds, double frame = 0.125) { // exact in binary: no drift at the ends
        for (double t = 0; t < seconds - 1e-9; t += frame) w.Frame(frame);
    }
};

} // namespace

TEST_P(Audio, OneShotPlaysUntilItsLengthHasPassedOnTheUnscaledClock) {
    w.SetTimeScale(0); // a paused game still hears its sounds end
    src->PlayOneShot(beep);
    EXPECT_TRUE(src->IsPlaying());
    Run(0.375);
    EXPECT_TRUE(src->IsPlaying());
    Run(0.125);
    EXPECT_FALSE(src->IsPlaying());
}

TEST_P(Audio, OneShotsOverlapAndEachCounts) {
    src->PlayOneShot(beep);
    Run(0.25);
    src->PlayOneShot(beep);
    EXPECT_EQ(src->SoundingOneShots(), 2u);
    Run(0.25);
    EXPECT_EQ(src->SoundingOneShots(), 1u);
    EXPECT_TRUE(src->IsPlaying());
    Run(0.25);
    EXPECT_FALSE(src->IsPlaying());
}

TEST_P(Audio, PitchChangesHowLongAClipLasts) {
    struct Case {
        float pitch;
        double heardFor;
    } cases[] = {{1, 0.5}, {2, 0.25}, {0.5f, 1.0}};
    for (const auto& c : cases) {
        src->SetPitch(c.pitch);
        src->clip = beep;
        src->Play();
        Run(c.heardFor - 0.125);
        EXPECT_TRUE(src->IsPlaying()) << "pitch " << c.pitch;
        Run(0.125);
        EXPECT_FALSE(src->IsPlaying()) << "pitch " << c.pitch;
    }
}

TEST_P(Audio, LoopPlaysUntilStoppedAndPlayRestarts) {
    src->clip = beep;
    src->loop = true;
    src->Play();
    Run(5);
    EXPECT_TRUE(src->IsPlaying());
    src->PlayOneShot(beep);
    src->Stop();
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_EQ(src->SoundingOneShots(), 0u);

    src->loop = false;
    src->Play();
    Run(0.25);
    src->Play(); // from the beginning again
    Run(0.375);
    EXPECT_TRUE(src->IsPlaying());
    Run(0.125);
    EXPECT_FALSE(src->IsPlaying());
}

TEST_P(Audio, PlayOnStartAndDisablingStops) {
    SceneObject& o = w.CreateObject("Engine");
    AudioSource* car = w.AddComponent<AudioSource>(o);
    car->clip = beep;
    car->loop = true;
    car->playOnStart = true;
    EXPECT_FALSE(car->IsPlaying());
    w.Frame(0.1);
    EXPECT_TRUE(car->IsPlaying());
    car->SetEnabled(false);
    EXPECT_FALSE(car->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutBackend, Audio, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Heard" : "Silent"; });

TEST(AudioBackendCalls, SourceTellsTheBackendWhatItPlaysAndStops) {
    World w{testing_support::Registry(), WorldConfig{}};
    RecordingBackend out;
    w.SetAudioBackend(&out);
    AudioSource* src = w.AddComponent<AudioSource>(w.CreateObject("Speaker"));
    src->clip = {"sounds/engine.wav", 1};
    src->loop = true;
    src->Play();
    src->SetPitch(2.5f);
    src->PlayOneShot({"sounds/beep.wav", 0.5});
    src->SetVolume(0);
    src->Stop();
    EXPECT_EQ(out.calls, (std::vector<std::string>{"play sounds/engine.wav v1.0 p1.0 loop", "pitch 1 2.5",
                                                   "play sounds/beep.wav v1.0 p2.5", "volume 1 0.0", "volume 2 0.0",
                                                   "stop 1", "stop 2"}));
}
