// The SDL_mixer back end, on SDL's dummy audio driver (no sound device is touched): one
// channel per voice, pitch by resampling, pause, long clips on the music stream, and
// faults (no sound library, no device, bad files) said once while the game stays silent.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "mixer_audio.hpp"
#include "mixer_library.hpp"

namespace {

using frontend::MixerAudio;
using frontend::ResampleForPitch;

// ---------------------------------------------------------------- resampling

struct ResampleCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    // Samples of all channels interleaved, so a stereo frame is two neighbouring values.
    std::vector<int16_t> in;
    int channels;
    double pitch;
    // Set for loops: what follows the last frame is then the first one. Halfway past the final 20
    // of {0, 10, 20} comes 10, blended towards 0, where a clip that ends holds 20.
    bool wrap;
    std::vector<int16_t> out;
};

struct Resample : ::testing::TestWithParam<ResampleCase> {};

// Output frame i is read at position i times the pitch, blending neighbours. Three frames at pitch
// 0.5 give six, at 0, 0.5, 1 and so on up to 2.5. Stereo steps by whole frames, so left and right
// do not mix, and a pitch of 0 leaves the clip as it was.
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

// ---------------------------------------------------------------- fading out

struct FadeCase {
    const char* name;
    std::vector<int16_t> in;
    int channels;
    std::vector<int16_t> out;
};

struct Fade : ::testing::TestWithParam<FadeCase> {};

// Of n frames, frame i keeps (n - 1 - i) / (n - 1) of its volume: four frames of 300 become 300,
// 200, 100 and 0. A single frame has no line to follow and becomes silence. All channels of a
// frame share one factor.
TEST_P(Fade, GoesFromFullVolumeToSilenceInAStraightLine) {
    const FadeCase& c = GetParam();
    // The fade works in place and the table's entry is const, hence the copy.
    std::vector<int16_t> samples = c.in;
    frontend::FadeToSilence(samples, c.channels);
    EXPECT_EQ(samples, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fade,
    ::testing::Values(FadeCase{"Mono", {300, 300, 300, 300}, 1, {300, 200, 100, 0}},
                      FadeCase{"Stereo", {-800, 800, -800, 800, -800, 800}, 2, {-800, 800, -400, 400, 0, 0}},
                      FadeCase{"OneFrameIsTheLast", {1000, -1000}, 2, {0, 0}}, FadeCase{"Empty", {}, 2, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ResampleLength, PitchedUpLoopOfTheCarEngine) {
    std::vector<int16_t> loop(88200 * 2); // two seconds of stereo at 44100
    for (size_t i = 0; i < loop.size(); ++i) loop[i] = static_cast<int16_t>(i % 1000);
    // 88200 frames over 2.5 is 35280 frames, of two samples each. Only the length is checked, so
    // the ramp above is mere filler.
    EXPECT_EQ(ResampleForPitch(loop, 2, 2.5, true).size(), 35280u * 2);
}

// ---------------------------------------------------------------- the mixer

struct TempAssets {
    std::filesystem::path dir;
    // Named after the process and the running test, so tests run side by side do not share a
    // folder. It has to be made while a test runs, since there is no current test to name
    // otherwise.
    TempAssets() {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir =
            std::filesystem::temp_directory_path() / ("brimlow-mixer-" + std::to_string(getpid()) + "-" + info->name());
        // The one subfolder made here; Write does not create others, so clips have to lie in it.
        std::filesystem::create_directories(dir / "sounds");
    }
    ~TempAssets() { std::filesystem::remove_all(dir); }
    // Replaces a file that is already there, which the damaged clip's test relies on.
    void Write(const std::string& rel, const std::string& bytes) const {
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
};

// The lowest byte goes first, as WAV files want it: Le(16, 4) is 16, 0, 0, 0. At most four bytes
// can be asked for, because the value has 32 bits.
std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// `seconds` of a quiet 440 Hz tone, 16-bit at `rate` (mono unless `channels` says).
std::string ToneWav(double seconds = 1, uint32_t rate = 22050, uint16_t channels = 1) {
    std::string data;
    auto frames = static_cast<int>(std::lround(rate * seconds));
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(3000 * std::sin(2 * 3.14159265358979 * 440 * i / rate)));
        // The same value goes to each channel of the frame.
        for (int c = 0; c < channels; ++c) data += Le(static_cast<uint16_t>(v), 2);
    }
    uint32_t frameBytes = 2u * channels;
    // The format chunk: a length of 16, format 1 for plain PCM, channels, rate, bytes per second,
    // bytes per frame and 16 bits per sample.
    std::string fmt = "fmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * frameBytes, 4) +
                      Le(frameBytes, 2) + Le(16, 2);
    // The RIFF length counts what follows it: 4 for the WAVE mark, 24 for the format chunk, 8 for
    // the data chunk's head and the data. One second of mono at 22050 has 44100 bytes of data, so
    // it says 44136.
    return "RIFF" + Le(static_cast<uint32_t>(4 + fmt.size() + 8 + data.size()), 4) + "WAVE" + fmt + "data" +
           Le(static_cast<uint32_t>(data.size()), 4) + data;
}

const engine::AudioClip kTone{"sounds/tone.wav", 1.0};

struct Mixer : ::testing::Test {
    TempAssets assets;
    // What the mixer reports, in order. Its callback writes here, so this has to outlive the
    // mixer; as members go in reverse order, it is declared first.
    std::vector<std::string> lines;
    std::unique_ptr<MixerAudio> mixer;

    // The driver is set before the mixer is made, since SDL takes it from the environment when
    // audio opens. Tests that open again reset the old mixer first: the assignment alone would
    // make the new one while the old still holds the device.
    void Open(const char* driver, const std::string& library = frontend::MixerLibrary::kFileName) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        mixer = std::make_unique<MixerAudio>(
            assets.dir, [this](const std::string& l) { lines.push_back(l); }, library);
    }
    void SetUp() override {
        assets.Write("sounds/tone.wav", ToneWav());
        Open("dummy");
        // Asking for Ready settles whether the device opened, so tests start with a working mixer.
        // Those about the time before that open another and do not ask.
        ASSERT_TRUE(mixer->Ready()) << (lines.empty() ? "" : lines[0]);
    }
    void TearDown() override { mixer.reset(); }
    // Length in bytes of the samples on the voice's channel. The voice must have a channel: for a
    // streamed or waiting one there is no chunk to look into.
    Uint32 ChunkBytes(int voice) const { return Mix_GetChunk(mixer->ChannelOf(voice))->alen; }
};

TEST_F(Mixer, WithoutADeviceTheGameRunsSilent) {
    mixer.reset();
    lines.clear();
    Open("no-such-driver");
    // The answer is known from here on, so the Play below can refuse at once with 0.
    EXPECT_FALSE(mixer->Ready());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no audio device"), std::string::npos) << lines[0];
    int v = mixer->Play(kTone, 1, 1, true);
    EXPECT_EQ(v, 0);
    // Voice 0 stands for no sound, and the calls that follow must accept it without effect and
    // without another line.
    mixer->SetVolume(v, 0.5f);
    mixer->SetPitch(v, 2);
    mixer->SetPaused(true);
    mixer->Stop(v);
    EXPECT_EQ(mixer->ChannelOf(v), -1);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Mixer, WithoutTheSoundLibraryTheGameRunsSilentAndSaysWhichLibrary) {
    mixer.reset();
    lines.clear();
    Open("dummy", "libbrimlow-no-such-mixer.so.0");
    // Either answer is allowed here, a waiting voice or 0, so only its lack of a channel is
    // checked.
    int v = mixer->Play(kTone, 1, 1, true); // asked for before the loader has found out
    mixer->WaitForLoads();
    EXPECT_FALSE(mixer->Ready());
    EXPECT_EQ(mixer->ChannelOf(v), -1);
    EXPECT_EQ(mixer->Play(kTone, 1, 1, false), 0);
    mixer->SetPaused(true);
    mixer->Stop(v);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sound library \"libbrimlow-no-such-mixer.so.0\" cannot be loaded"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("without sound"), std::string::npos) << lines[0];
}

TEST_F(Mixer, NothingLoadsUntilAskedToAndWhatWaitedStartsThen) {
    mixer.reset();
    lines.clear();
    // A library that does not exist makes any attempt to load visible, as it would leave a line.
    Open("dummy", "libbrimlow-no-such-mixer.so.0"); // its fault is said once the loader has tried it
    int v = mixer->Play(kTone, 1, 1, true);
    ASSERT_GT(v, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A plain Update does not set the loading off; it takes Update(true), further down.
    mixer->Update();
    EXPECT_TRUE(lines.empty()) << lines[0];
    mixer.reset(); // closed before it was asked: nothing was tried
    EXPECT_TRUE(lines.empty()) << lines[0];
    // With the library there, a voice asked for before loading starts once it is asked.
    Open("dummy");
    v = mixer->Play(kTone, 0.5f, 1, true);
    mixer->Update(true);
    mixer->WaitForLoads();
    int ch = mixer->ChannelOf(v);
    ASSERT_GE(ch, 0);
    // Half of SDL_mixer's full volume of 128, so what was asked before loading is kept. Passing -1
    // only reads the volume.
    EXPECT_EQ(Mix_Volume(ch, -1), 64);
}

TEST(MixerLibrary, FindsEveryFunctionInTheInstalledLibraryAndSaysWhyWhenAbsent) {
    frontend::MixerLibrary installed;
    EXPECT_TRUE(installed.Loaded()) << installed.Fault();
    frontend::MixerLibrary absent("libbrimlow-no-such-mixer.so.0");
    EXPECT_FALSE(absent.Loaded());
    EXPECT_NE(absent.Fault().find("libbrimlow-no-such-mixer.so.0"), std::string::npos) << absent.Fault();
    // The table of functions stays null when the library is absent, so callers have to look at
    // Loaded first.
    EXPECT_EQ(absent.Functions().PlayMusic, nullptr);
}

TEST(StoppableFile, ReadsUntilStoppedAndAClipReadThroughItIsGivenUp) {
    TempAssets assets;
    assets.Write("sounds/tone.wav", ToneWav());
    std::string path = (assets.dir / "sounds/tone.wav").string();
    // The file keeps looking at this flag after it is opened, so the flag has to live as long as
    // the file does.
    std::atomic<bool> stop{false};
    SDL_RWops* rw = frontend::OpenStoppableFile(path, stop);
    ASSERT_NE(rw, nullptr) << SDL_GetError();
    char head[4] = {};
    EXPECT_EQ(SDL_RWread(rw, head, 1, 4), 4u);
    EXPECT_EQ(std::string(head, 4), "RIFF");
    stop = true;
    // Once stopped, a read gives nothing and leaves an error text, which a decoder takes for a
    // failed read.
    EXPECT_EQ(SDL_RWread(rw, head, 1, 4), 0u);
    EXPECT_STREQ(SDL_GetError(), "the sound is closing");
    EXPECT_EQ(SDL_RWclose(rw), 0);
    // The same file read whole by the mixer's reader: given up once stopped.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // SDL_mixer converts a clip to the device's format as it loads it, so audio has to be open
    // before the two reads below.
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512), 0) << Mix_GetError();
    stop = false;
    // The 1 hands the file over: the reader closes it whether or not it succeeds.
    Mix_Chunk* read = Mix_LoadWAV_RW(frontend::OpenStoppableFile(path, stop), 1);
    EXPECT_NE(read, nullptr) << Mix_GetError();
    Mix_FreeChunk(read);
    stop = true;
    EXPECT_EQ(Mix_LoadWAV_RW(frontend::OpenStoppableFile(path, stop), 1), nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_EQ(frontend::OpenStoppableFile((assets.dir / "gone.wav").string(), stop), nullptr);
}

TEST_F(Mixer, MissingAndDamagedFilesAreSaidOnceAndStaySilent) {
    // The marks of a WAV file are there but no usable chunks, so it is found and then fails to be
    // read, unlike the missing one.
    assets.Write("sounds/broken.wav", "RIFF....WAVEjunk");
    // Six requests may leave only two lines: a file's fault is remembered after the first try.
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
    // A set drops repeats, so equal sizes mean that no two voices share a channel. The check for
    // -1 is still needed, as a single voice without a channel would not change the size.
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
    // The stale number is stopped a second time while its old channel is in use by another voice,
    // which must go on playing.
    mixer->Stop(voices[3]);
    EXPECT_EQ(mixer->ChannelOf(next), ch);
    EXPECT_NE(Mix_Playing(ch), 0);
}

TEST_F(Mixer, VolumeIsTheChannelsVolume) {
    int v = mixer->Play(kTone, 0.25f, 1, true);
    // A quarter of 128.
    EXPECT_EQ(Mix_Volume(mixer->ChannelOf(v), -1), 32);
    mixer->SetVolume(v, 0);
    EXPECT_EQ(Mix_Volume(mixer->ChannelOf(v), -1), 0);
    // Values over 1 are held to the full volume.
    mixer->SetVolume(v, 7);
    EXPECT_EQ(Mix_Volume(mixer->ChannelOf(v), -1), MIX_MAX_VOLUME);
}

TEST_F(Mixer, PitchPlaysAResampledCopy) {
    int plain = mixer->Play(kTone, 1, 1, true);
    int high = mixer->Play(kTone, 1, 2, true);
    int devChannels = 0;
    Mix_QuerySpec(nullptr, nullptr, &devChannels);
    // Counted with the device's channels, not the clip's: the mono tone is converted when loaded.
    int frame = 2 * devChannels; // 16-bit samples
    Uint32 frames = ChunkBytes(plain) / static_cast<Uint32>(frame);
    EXPECT_EQ(ChunkBytes(high) / static_cast<Uint32>(frame), static_cast<Uint32>(std::lround(frames / 2.0)));
    // A pitch change goes on on the same channel with the copy for the new pitch.
    int ch = mixer->ChannelOf(plain);
    // Only the samples are exchanged. A loop at 2.5 lasts 1 / 2.5 of the plain one, counted in
    // frames from the length taken before the change.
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
    // A new copy is started on the channel here, and without being held again it would sound in
    // the middle of a pause.
    mixer->SetPitch(before, 2); // a retuned voice stays held too
    EXPECT_NE(Mix_Paused(mixer->ChannelOf(before)), 0);
    mixer->SetPaused(false);
    EXPECT_EQ(Mix_Paused(mixer->ChannelOf(before)), 0);
    EXPECT_EQ(Mix_Paused(mixer->ChannelOf(during)), 0);
}

// ---------------------------------------------------------------- the loader thread

// Twelve seconds of tone: more than is read on the spot, so the loader thread reads it.
const engine::AudioClip kLong{"sounds/long.wav", 12.0};

struct LongClip : Mixer {
    // The file is written before the base opens the mixer. At 12 times 22050 samples of two bytes
    // it has 529200 bytes of sound; the assertion keeps the tests honest should the limit for
    // reading on the spot grow.
    void SetUp() override {
        assets.Write("sounds/long.wav", ToneWav(12));
        ASSERT_GT(std::filesystem::file_size(assets.dir / kLong.path), MixerAudio::kLoadOnTheSpotBytes);
        Mixer::SetUp();
    }
};

TEST_F(LongClip, ALoopWaitsForTheLoaderThenStartsWithWhatWasAskedMeanwhile) {
    int v = mixer->Play(kLong, 1, 1, true);
    ASSERT_GT(v, 0);
    EXPECT_EQ(mixer->ChannelOf(v), -1); // not read yet: no channel is taken
    // The voice has no channel to change yet, so volume and pitch are kept with it and applied
    // when it starts.
    mixer->SetVolume(v, 0.25f);
    mixer->SetPitch(v, 2);
    mixer->WaitForLoads();
    int ch = mixer->ChannelOf(v);
    // At pitch 2 the clip needs a resampled copy, so it gets a channel and not the music stream.
    ASSERT_GE(ch, 0);
    EXPECT_NE(Mix_Playing(ch), 0);
    EXPECT_EQ(Mix_Volume(ch, -1), 32);
    int devChannels = 0;
    Mix_QuerySpec(nullptr, nullptr, &devChannels);
    auto frame = static_cast<Uint32>(2 * devChannels); // 16-bit samples
    int plain = mixer->Play(kLong, 1, 1, true);        // read by now: it starts at once
    ASSERT_GE(mixer->ChannelOf(plain), 0);
    // The plain voice gives the length at pitch 1, and the retuned one has to have half its
    // frames.
    EXPECT_EQ(ChunkBytes(v) / frame, static_cast<Uint32>(std::lround(ChunkBytes(plain) / frame / 2.0))); // pitch 2
    EXPECT_TRUE(lines.empty()) << lines[0];
}

TEST_F(LongClip, OneShotsStartHeldWhenReadWhileTheSoundIsHeld) {
    // The mixer's clock stands while held, so a one-shot is not late however long the read:
    // the first takes the music stream, the second (another pitch) is read whole.
    int streamed = mixer->Play(kLong, 1, 1, false);
    int whole = mixer->Play(kLong, 1, 2, false);
    // Held before the loads are waited for, so both voices start in the held state.
    mixer->SetPaused(true);
    mixer->WaitForLoads();
    EXPECT_TRUE(mixer->Streams(streamed));
    EXPECT_NE(Mix_PausedMusic(), 0);
    int ch = mixer->ChannelOf(whole);
    ASSERT_GE(ch, 0);
    EXPECT_NE(Mix_Paused(ch), 0);
    mixer->SetPaused(false);
    EXPECT_EQ(Mix_Paused(ch), 0);
    EXPECT_EQ(Mix_PausedMusic(), 0);
}

TEST_F(LongClip, AOneShotReadTooLateIsDroppedAndALoopIsNot) {
    int once = mixer->Play(kLong, 1, 1, false);
    int loop = mixer->Play(kLong, 1, 1, true);
    ASSERT_GT(once, 0);
    // Just past the latest start, so a one-shot would come too late to match what it belongs to; a
    // loop is still worth starting.
    std::this_thread::sleep_for(std::chrono::duration<double>(MixerAudio::kLatestStart + 0.05));
    mixer->WaitForLoads();
    EXPECT_EQ(mixer->ChannelOf(once), -1);
    EXPECT_GE(mixer->ChannelOf(loop), 0);
    mixer->Stop(once); // a dropped voice may still be named
    EXPECT_GE(mixer->ChannelOf(loop), 0);
}

TEST_F(LongClip, AVoiceStoppedBeforeItsClipIsReadNeverSounds) {
    int v = mixer->Play(kLong, 1, 1, true);
    mixer->Stop(v);
    mixer->WaitForLoads();
    EXPECT_EQ(mixer->ChannelOf(v), -1);
    EXPECT_FALSE(mixer->Streams(v));
    // With -1 this counts all channels, so a sound started under another voice would be noticed as
    // well.
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(LongClip, ADamagedLongFileIsSaidOnceOnTheCallersThread) {
    // The filler takes the file over the limit for reading on the spot, so that the fault is met
    // by the loader thread.
    assets.Write("sounds/long.wav", "RIFF....WAVEjunk" + std::string(MixerAudio::kLoadOnTheSpotBytes, 'x'));
    std::vector<std::thread::id> sayers;
    mixer.reset();
    lines.clear();
    // Made without Open because this callback also notes the thread it runs on; the dummy driver
    // is still set from SetUp.
    mixer = std::make_unique<MixerAudio>(assets.dir, [&](const std::string& l) {
        lines.push_back(l);
        sayers.push_back(std::this_thread::get_id());
    });
    ASSERT_TRUE(mixer->Ready());
    int v = mixer->Play(kLong, 1, 1, true);
    mixer->WaitForLoads();
    EXPECT_EQ(mixer->ChannelOf(v), -1);
    EXPECT_EQ(mixer->Play(kLong, 1, 1, true), 0); // known bad now
    mixer->WaitForLoads();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find((assets.dir / kLong.path).string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("cannot be read"), std::string::npos) << lines[0];
    // The loader finds the fault, but the line is handed over and said on the thread that calls
    // the mixer, so a callback need not expect another one.
    EXPECT_EQ(sayers[0], std::this_thread::get_id());
}

// ---------------------------------------------------------------- the music stream

// Polls the mixer (as the window does every frame) until `done`, for at most five seconds.
template <class Done>
bool UpdateUntil(MixerAudio& mixer, Done done) {
    // The condition is looked at before each wait, so nothing is slept when it already holds: 500
    // rounds of 10 ms make the five seconds.
    for (int i = 0; i < 500 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mixer.Update();
    }
    // Asked once more, as the last Update may have been the one to fulfil it.
    return done();
}

TEST_F(LongClip, ALoopStreamsWithoutBeingReadWhole) {
    int v = mixer->Play(kLong, 0.5f, 1, true);
    mixer->WaitForLoads();
    EXPECT_TRUE(mixer->Streams(v));
    // A streamed voice has no channel, so Streams and ChannelOf together tell where a voice plays.
    EXPECT_EQ(mixer->ChannelOf(v), -1);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_Playing(-1), 0);
    // No decoded samples are held for it, which is the gain of streaming a long clip.
    EXPECT_EQ(mixer->HeldBytes(), 0u);
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    mixer->SetVolume(v, 0.25f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    mixer->SetPaused(true);
    EXPECT_NE(Mix_PausedMusic(), 0);
    mixer->SetPaused(false);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    // Stopped, it fades out rather than click, and is gone at once for the game.
    mixer->Stop(v);
    EXPECT_FALSE(mixer->Streams(v));
    // SDL_mixer still has the music while the game's voice is gone already, hence the wait for the
    // stream to fall silent.
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    EXPECT_TRUE(UpdateUntil(*mixer, [] { return Mix_PlayingMusic() == 0; }));
    EXPECT_TRUE(lines.empty()) << lines[0];
}

TEST_F(LongClip, TheNextMusicStreamsOnceTheLastHasFadedOut) {
    const engine::AudioClip other{"sounds/other.wav", 12.0};
    assets.Write(other.path, ToneWav(12));
    int first = mixer->Play(kLong, 1, 1, true);
    mixer->WaitForLoads();
    ASSERT_TRUE(mixer->Streams(first));
    // A scene change: the old music stops, the new one is asked for in the same frame.
    mixer->Stop(first);
    // SDL_mixer plays one music at a time, so this voice has to wait until the first has faded
    // out, and must not be read whole to get round the wait.
    int next = mixer->Play(other, 1, 1, true);
    ASSERT_GT(next, 0);
    mixer->WaitForLoads();
    EXPECT_TRUE(UpdateUntil(*mixer, [&] { return mixer->Streams(next); }));
    EXPECT_EQ(mixer->ChannelOf(next), -1);
    EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING);
    EXPECT_EQ(mixer->HeldBytes(), 0u); // neither was read whole
    // The first music again: its stream is opened already and starts once the other fades.
    mixer->Stop(next);
    int again = mixer->Play(kLong, 1, 1, true);
    EXPECT_TRUE(UpdateUntil(*mixer, [&] { return mixer->Streams(again); }));
    EXPECT_TRUE(lines.empty()) << lines[0];
}

TEST_F(LongClip, APitchChangeHandsTheStreamOverToTheClipReadWhole) {
    int v = mixer->Play(kLong, 0.5f, 1, true);
    mixer->WaitForLoads();
    ASSERT_TRUE(mixer->Streams(v));
    // The stream plays at pitch 1 only, so the clip is now read whole and resampled, and the voice
    // moves from the stream to a channel under the same number.
    mixer->SetPitch(v, 2);
    mixer->WaitForLoads();
    EXPECT_FALSE(mixer->Streams(v));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    int ch = mixer->ChannelOf(v);
    ASSERT_GE(ch, 0);
    // The volume of 0.5 moves along with the voice.
    EXPECT_EQ(Mix_Volume(ch, -1), 64);
    int devChannels = 0;
    Mix_QuerySpec(nullptr, nullptr, &devChannels);
    auto frame = static_cast<Uint32>(2 * devChannels);
    int plain = mixer->Play(kLong, 1, 1, true); // read whole by now: it plays from memory
    ASSERT_GE(mixer->ChannelOf(plain), 0);
    EXPECT_EQ(ChunkBytes(v) / frame, static_cast<Uint32>(std::lround(ChunkBytes(plain) / frame / 2.0)));
    EXPECT_TRUE(lines.empty()) << lines[0];
}

TEST_F(Mixer, AStreamedOneShotEndsAndAStreamedLoopGoesOn) {
    // A second and a half of stereo at 96 kHz: long enough to stream, short enough to end.
    const engine::AudioClip brief{"sounds/brief.wav", 1.5};
    // 1.5 seconds of 96000 frames with four bytes each is 576000 bytes, which has to be over the
    // limit for the clip to stream.
    assets.Write(brief.path, ToneWav(1.5, 96000, 2));
    ASSERT_GT(std::filesystem::file_size(assets.dir / brief.path), MixerAudio::kLoadOnTheSpotBytes);
    int once = mixer->Play(brief, 1, 1, false);
    mixer->WaitForLoads();
    ASSERT_TRUE(mixer->Streams(once));
    // The end of the clip is noticed in Update, so the voice leaves the stream while the mixer is
    // polled.
    EXPECT_TRUE(UpdateUntil(*mixer, [&] { return !mixer->Streams(once); }));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    int loop = mixer->Play(brief, 1, 1, true);
    mixer->WaitForLoads();
    ASSERT_TRUE(mixer->Streams(loop));
    std::this_thread::sleep_for(std::chrono::seconds(2)); // longer than the clip
    mixer->Update();
    // Two seconds are past the clip's end at 1.5, so a voice still streaming has gone round.
    EXPECT_TRUE(mixer->Streams(loop));
    EXPECT_TRUE(lines.empty()) << lines[0];
}

TEST_F(Mixer, WhatIsAskedForWhileTheDeviceOpensSoundsOnceItIsOpen) {
    mixer.reset();
    Open("dummy"); // no Ready: the device may still be opening
    int v = mixer->Play(kTone, 0.5f, 1, true);
    ASSERT_GT(v, 0);
    // Waits for the device as well as for the clip, so the voice has its channel afterwards.
    mixer->WaitForLoads();
    ASSERT_TRUE(mixer->Ready());
    int ch = mixer->ChannelOf(v);
    ASSERT_GE(ch, 0);
    EXPECT_EQ(Mix_Volume(ch, -1), 64);
}

TEST_F(Mixer, WhatIsAskedForWhenNoDeviceOpensIsDroppedAndNothingWaits) {
    mixer.reset();
    lines.clear();
    Open("no-such-driver");
    int v = mixer->Play(kTone, 1, 1, true);
    mixer->SetPaused(true);
    // Waiting must end even though the voice can no longer be started.
    mixer->WaitForLoads(); // ends although the loader has stopped
    EXPECT_FALSE(mixer->Ready());
    EXPECT_EQ(mixer->ChannelOf(v), -1);
    // The failure is known by now, so new requests are refused at once and the single line is not
    // repeated.
    EXPECT_EQ(mixer->Play(kTone, 1, 1, true), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no audio device"), std::string::npos) << lines[0];
}

} // namespace
