// The SDL_mixer back end, on SDL's dummy audio driver (no sound device is touched): one
// channel per voice, pitch by resampling, pause, and faults said once while the game
// stays silent.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "mixer_audio.hpp"

namespace {

using frontend::MixerAudio;
using frontend::ResampleForPitch;

// ---------------------------------------------------------------- resampling

struct ResampleCase {
    const char* name;
    std::vector<int16_t> in;
    int channels;
    double pitch;
    bool wrap;
    std::vector<int16_t> out;
};

struct Resample : ::testing::TestWithParam<ResampleCase> {};

TEST_P(Resample, MakesTheClipLastItsLengthOverThePitch) {
    const ResampleCase& c = GetParam();
    EXPECT_EQ(ResampleForPitch(c.in, c.channels, c.pitch, c.wrap), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Resample,
    ::testing::Values(ResampleCase{"Same", {0, 10, 20, 30}, 1, 1.0, false, {0, 10, 20, 30}},
                      ResampleCase{"Twice", {0, 10, 20, 30, 40, 50}, 1, 2.0, false, {0, 20, 40}},
                      ResampleCase{"Half", {0, 10, 20}, 1, 0.5, false, {0, 5, 10, 15, 20, 20}},
                      ResampleCase{"HalfLoop", {0, 10, 20}, 1, 0.5, true, {0, 5, 10, 15, 20, 10}},
                      ResampleCase{"Stereo", {0, 100, 10, 110, 20, 120, 30, 130}, 2, 2.0, false, {0, 100, 20, 120}},
                      ResampleCase{"Empty", {}, 1, 2.0, false, {}},
                      ResampleCase{"NoPitch", {1, 2}, 1, 0.0, false, {1, 2}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ResampleLength, PitchedUpLoopOfTheCarEngine) {
    std::vector<int16_t> loop(88200 * 2); // two seconds of stereo at 44100
    for (size_t i = 0; i < loop.size(); ++i) loop[i] = static_cast<int16_t>(i % 1000);
    EXPECT_EQ(ResampleForPitch(loop, 2, 2.5, true).size(), 35280u * 2);
}

// ---------------------------------------------------------------- the mixer

struct TempAssets {
    std::filesystem::path dir;
    TempAssets() {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir =
            std::filesystem::temp_directory_path() / ("brimlow-mixer-" + std::to_string(getpid()) + "-" + info->name());
        std::filesystem::create_directories(dir / "sounds");
    }
    ~TempAssets() { std::filesystem::remove_all(dir); }
    void Write(const std::string& rel, const std::string& bytes) const {
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
};

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// One second of a quiet 440 Hz tone, mono 16-bit at 22050 Hz.
std::string ToneWav() {
    std::string data;
    for (int i = 0; i < 22050; ++i) {
        auto v = static_cast<int16_t>(std::lround(3000 * std::sin(2 * 3.14159265358979 * 440 * i / 22050.0)));
        data += Le(static_cast<uint16_t>(v), 2);
    }
    std::string fmt = "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(22050, 4) + Le(44100, 4) + Le(2, 2) + Le(16, 2);
    return "RIFF" + Le(static_cast<uint32_t>(4 + fmt.size() + 8 + data.size()), 4) + "WAVE" + fmt + "data" +
           Le(static_cast<uint32_t>(data.size()), 4) + data;
}

const engine::AudioClip kTone{"sounds/tone.wav", 1.0};

struct Mixer : ::testing::Test {
    TempAssets assets;
    std::vector<std::string> lines;
    std::unique_ptr<MixerAudio> mixer;

    void Open(const char* driver) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        mixer = std::make_unique<MixerAudio>(assets.dir, [this](const std::string& l) { lines.push_back(l); });
    }
    void SetUp() override {
        assets.Write("sounds/tone.wav", ToneWav());
        Open("dummy");
        ASSERT_TRUE(mixer->Ready()) << (lines.empty() ? "" : lines[0]);
    }
    void TearDown() override { mixer.reset(); }
    Uint32 ChunkBytes(int voice) const { return Mix_GetChunk(mixer->ChannelOf(voice))->alen; }
};

TEST_F(Mixer, WithoutADeviceTheGameRunsSilent) {
    mixer.reset();
    lines.clear();
    Open("no-such-driver");
    EXPECT_FALSE(mixer->Ready());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no audio device"), std::string::npos) << lines[0];
    int v = mixer->Play(kTone, 1, 1, true);
    EXPECT_EQ(v, 0);
    mixer->SetVolume(v, 0.5f);
    mixer->SetPitch(v, 2);
    mixer->SetPaused(true);
    mixer->Stop(v);
    EXPECT_EQ(mixer->ChannelOf(v), -1);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Mixer, MissingAndDamagedFilesAreSaidOnceAndStaySilent) {
    assets.Write("sounds/broken.wav", "RIFF....WAVEjunk");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mixer->Play({"sounds/gone.wav", 1}, 1, 1, false), 0);
        EXPECT_EQ(mixer->Play({"sounds/broken.wav", 1}, 1, 2, false), 0);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find((assets.dir / "sounds/gone.wav").string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("missing"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find((assets.dir / "sounds/broken.wav").string()), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("cannot be read"), std::string::npos) << lines[1];
    EXPECT_GT(mixer->Play(kTone, 1, 1, true), 0); // the good one still plays
}

TEST_F(Mixer, EveryVoiceHasAChannelOfItsOwn) {
    std::vector<int> voices;
    for (int i = 0; i < 40; ++i) voices.push_back(mixer->Play(kTone, 1, 1, true)); // more than the first 32
    std::set<int> channels;
    for (int v : voices) {
        ASSERT_GT(v, 0);
        channels.insert(mixer->ChannelOf(v));
    }
    EXPECT_EQ(channels.size(), voices.size());
    EXPECT_EQ(channels.count(-1), 0u);
    int ch = mixer->ChannelOf(voices[3]);
    mixer->Stop(voices[3]);
    EXPECT_EQ(mixer->ChannelOf(voices[3]), -1);
    EXPECT_EQ(Mix_Playing(ch), 0);
    EXPECT_NE(mixer->ChannelOf(voices[4]), -1);
    // The freed channel goes to the next voice; the stopped voice's number does not reach it.
    int next = mixer->Play(kTone, 1, 1, true);
    EXPECT_EQ(mixer->ChannelOf(next), ch);
    mixer->Stop(voices[3]);
    EXPECT_EQ(mixer->ChannelOf(next), ch);
    EXPECT_NE(Mix_Playing(ch), 0);
}

TEST_F(Mixer, VolumeIsTheChannelsVolume) {
    int v = mixer->Play(kTone, 0.25f, 1, true);
    EXPECT_EQ(Mix_Volume(mixer->ChannelOf(v), -1), 32);
    mixer->SetVolume(v, 0);
    EXPECT_EQ(Mix_Volume(mixer->ChannelOf(v), -1), 0);
    mixer->SetVolume(v, 7);
    EXPECT_EQ(Mix_Volume(mixer->ChannelOf(v), -1), MIX_MAX_VOLUME);
}

TEST_F(Mixer, PitchPlaysAResampledCopy) {
    int plain = mixer->Play(kTone, 1, 1, true);
    int high = mixer->Play(kTone, 1, 2, true);
    int devChannels = 0;
    Mix_QuerySpec(nullptr, nullptr, &devChannels);
    int frame = 2 * devChannels; // 16-bit samples
    Uint32 frames = ChunkBytes(plain) / static_cast<Uint32>(frame);
    EXPECT_EQ(ChunkBytes(high) / static_cast<Uint32>(frame), static_cast<Uint32>(std::lround(frames / 2.0)));
    // A pitch change goes on on the same channel with the copy for the new pitch.
    int ch = mixer->ChannelOf(plain);
    mixer->SetPitch(plain, 2.5f);
    EXPECT_EQ(mixer->ChannelOf(plain), ch);
    EXPECT_EQ(ChunkBytes(plain) / static_cast<Uint32>(frame), static_cast<Uint32>(std::lround(frames / 2.5)));
}

TEST_F(Mixer, PauseHoldsEveryVoiceAndThoseStartedWhileHeld) {
    int before = mixer->Play(kTone, 1, 1, true);
    mixer->SetPaused(true);
    int during = mixer->Play(kTone, 1, 1, true);
    EXPECT_NE(Mix_Paused(mixer->ChannelOf(before)), 0);
    EXPECT_NE(Mix_Paused(mixer->ChannelOf(during)), 0);
    mixer->SetPitch(before, 2); // a retuned voice stays held too
    EXPECT_NE(Mix_Paused(mixer->ChannelOf(before)), 0);
    mixer->SetPaused(false);
    EXPECT_EQ(Mix_Paused(mixer->ChannelOf(before)), 0);
    EXPECT_EQ(Mix_Paused(mixer->ChannelOf(during)), 0);
}

} // namespace
