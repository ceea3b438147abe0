// Audio sources: what they report (playing, one-shots sounding) follows the clips' lengths
// on the audio clock, with or without a back end, and every request reaches the back end.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <fstream>
#include <limits>
#include <tuple>

#include "engine/audio.hpp"
#include "test_support.hpp"

using namespace engine;
using testing_support::kFrame;
using Op = AudioRecorder::Op;

namespace {

// Plays AudioSource components in a World and compares what they report with the requests that
// reach an AudioRecorder set as the back end. AudioTest supplies one source, moves the clock with
// Frames and reads the requests through Ops and Voices; several parameterised suites build on it.
// Session runs one fixed script with and without a back end, and the two traces must match. The
// scene tests write WAV bytes and a scene file into TempAssets, load them and check the clip
// length or the fault reported. Many tests check one frame before a clip's end and again on it, so
// frame counts are exact.
const AudioClip kPop{"sounds/pop.wav", 0.5};   // 30 frames
const AudioClip kSong{"sounds/song.wav", 1.0}; // 60 frames

struct AudioTest : ::testing::Test {
    // Declared before the world, which keeps its address: members are destroyed in reverse order,
    // so the recorder outlives the world.
    AudioRecorder recorder;
    World world{testing_support::Registry(), WorldConfig{}};
    // Refers to a component inside the world, so it needs the world built first and must not be
    // used once its object is destroyed.
    AudioSource& source = *world.CreateObject("Speaker").AddComponent<AudioSource>();

    AudioTest() {
        world.SetAudioBackend(&recorder);
        world.Log().SetEcho(false);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    // Keeps the order of the requests, so a test can check that a Stop came before the next Play.
    std::vector<Op> Ops() const {
        std::vector<Op> out;
        for (auto& r : recorder.Requests()) out.push_back(r.op);
        return out;
    }
    // Voice numbers tell which sound a request was meant for, which the list of operations alone
    // cannot show.
    std::vector<int> Voices(Op op) const {
        std::vector<int> out;
        for (auto& r : recorder.Requests())
            if (r.op == op) out.push_back(r.voice);
        return out;
    }
};

// ---------------------------------------------------------------- one-shots and the clock

struct OneShotClock : AudioTest, ::testing::WithParamInterface<std::tuple<bool, double>> {};

TEST_P(OneShotClock, OneShotCountsAsPlayingUntilItEnds) {
    auto [withBackend, scale] = GetParam();
    // The fixture has already set the recorder, so the case without a back end must take it away
    // again.
    if (!withBackend) world.SetAudioBackend(nullptr);
    world.SetTimeScale(scale);
    source.PlayOneShot(kPop);
    EXPECT_TRUE(source.IsPlaying());
    // After 29 frames 0.483 s have passed of the 0.5 s clip; the thirtieth frame ends it. The time
    // scale must not matter, even at 0, where game time stands still.
    Frames(29);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(source.SoundingOneShots(), 1u);
    Frames(1);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.SoundingOneShots(), 0u);
    EXPECT_NEAR(world.Time().gameTime, 0.5 * scale, 1e-9); // the game clock did follow the scale
    // A one-shot that ends by itself sends no Stop, so the Play is the one request.
    EXPECT_EQ(recorder.Requests().size(), withBackend ? 1u : 0u);
}

// Two back end choices times three scales give six cases.
INSTANTIATE_TEST_SUITE_P(ScalesAndBackends, OneShotClock,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1.0, 0.0, 3.0)));

TEST_F(AudioTest, TwoOneShotsOverlap) {
    source.PlayOneShot(kPop);
    Frames(15);
    // The first sound runs over frames 0 to 30 and this one over 15 to 45, so both sound for 15
    // frames.
    source.PlayOneShot(kPop);
    EXPECT_EQ(source.SoundingOneShots(), 2u);
    Frames(15); // the first has ended
    EXPECT_EQ(source.SoundingOneShots(), 1u);
    EXPECT_TRUE(source.IsPlaying());
    Frames(15);
    EXPECT_FALSE(source.IsPlaying());
    ASSERT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Play})); // neither cut the other off
    EXPECT_NE(recorder.Requests()[0].voice, recorder.Requests()[1].voice);
    EXPECT_FALSE(recorder.Requests()[1].loop);
}

TEST_F(AudioTest, OneShotLeavesTheOwnClipAlone) {
    source.clip = kSong;
    // Written straight to the field, the volume must still reach the back end with the next sound,
    // though that sound is not the source's own clip.
    source.volume = 0.25f;
    source.PlayOneShot(kPop);
    EXPECT_EQ(source.clip, kSong);
    ASSERT_EQ(recorder.Requests().size(), 1u);
    EXPECT_EQ(recorder.Requests()[0].clip, kPop.path);
    EXPECT_FLOAT_EQ(recorder.Requests()[0].volume, 0.25f);
}

// ---------------------------------------------------------------- the own clip

TEST_F(AudioTest, PlayRestartsTheOwnClipAndLeavesOneShots) {
    source.clip = kSong;
    source.Play();
    source.PlayOneShot(kPop);
    Frames(30);
    // The first start would have ended at frame 60. Restarted at frame 30, the clip lasts until
    // frame 90, so it still sounds after 59 more frames.
    source.Play(); // from the beginning again: sounds another full second
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Play, Op::Stop, Op::Play}));
    // The first request is the original Play of the own clip; a Stop for the one-shot's voice
    // would show up here.
    EXPECT_EQ(Voices(Op::Stop), std::vector<int>{recorder.Requests()[0].voice}); // only the own clip
    Frames(59);
    EXPECT_TRUE(source.IsPlaying());
    Frames(1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioTest, LoopPlaysUntilStopped) {
    source.clip = kPop;
    source.loop = true;
    source.Play();
    // The 30-frame clip passes its end twenty times, yet the back end gets a single Play, because
    // looping is left to the voice.
    Frames(600);
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    ASSERT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Stop}));
    EXPECT_TRUE(recorder.Requests()[0].loop);
    EXPECT_EQ(recorder.Requests()[1].voice, recorder.Requests()[0].voice);
}

TEST_F(AudioTest, StopEndsTheClipAndEveryOneShot) {
    source.clip = kSong;
    source.Play();
    source.PlayOneShot(kPop);
    source.PlayOneShot(kSong);
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.SoundingOneShots(), 0u);
    // Each voice that was started is stopped once, in the order of starting.
    EXPECT_EQ(Voices(Op::Stop), Voices(Op::Play));
    Frames(1);
    EXPECT_FALSE(source.IsPlaying()); // nothing comes back
}

// ---------------------------------------------------------------- pitch

struct PitchCase {
    float pitch;
    double seconds; // of the clip
    int frames;     // it sounds for, at 60 frames per second
};

struct PitchLength : AudioTest, ::testing::WithParamInterface<PitchCase> {};

// A clip lasts its length divided by the pitch: one second at pitch 2.5 is 0.4 s, or 24 frames,
// and at pitch 0.5 it is 2 s, or 120 frames.
TEST_P(PitchLength, PitchChangesHowLongAClipLasts) {
    const PitchCase& c = GetParam();
    source.pitch = c.pitch;
    source.PlayOneShot(AudioClip{"sounds/x.wav", c.seconds});
    // Stops one frame short, so that a length wrong by a single frame fails on either side.
    Frames(c.frames - 1);
    EXPECT_TRUE(source.IsPlaying());
    Frames(1);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FLOAT_EQ(recorder.Requests().at(0).pitch, c.pitch);
}

INSTANTIATE_TEST_SUITE_P(Table, PitchLength,
                         ::testing::Values(PitchCase{2.0f, 1.0, 30}, PitchCase{0.5f, 1.0, 120},
                                           PitchCase{2.5f, 1.0, 24}, PitchCase{1.0f, 0.25, 15}));

TEST_F(AudioTest, SetPitchRetunesWhatIsSounding) {
    source.clip = kSong;
    source.Play();
    Frames(30);         // half of the clip is left
    source.SetPitch(2); // ... and now lasts a quarter of a second
    // The sounding voice is retuned in place; a Stop and a new Play would start the clip from its
    // beginning.
    ASSERT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Pitch}));
    EXPECT_EQ(recorder.Requests()[1].voice, recorder.Requests()[0].voice);
    EXPECT_FLOAT_EQ(recorder.Requests()[1].pitch, 2.0f);
    // The remaining 0.5 s at pitch 2 take 0.25 s, which is 15 frames, so the sound must survive 14
    // and end on the next.
    Frames(14);
    EXPECT_TRUE(source.IsPlaying());
    Frames(1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioTest, RaisingThePitchKeepsALoopGoing) {
    // The car's engine hum: a loop whose pitch goes up when the game starts.
    source.clip = kPop;
    source.loop = true;
    source.Play();
    // For a clip without loop this change would set the end 12 frames ahead, 0.5 s divided by 2.5.
    // A loop must not take on such an end.
    source.SetPitch(2.5f);
    Frames(300);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Pitch}));
}

// ---------------------------------------------------------------- volume and bad values

TEST_F(AudioTest, VolumeReachesEverySoundingVoice) {
    source.clip = kSong;
    source.Play();
    source.PlayOneShot(kPop);
    Frames(30); // the one-shot has ended
    source.PlayOneShot(kPop);
    // Drops the Play requests, so the loop below sees volume changes alone. The voice numbers run
    // on: 1 is the own clip, 2 the ended one-shot and 3 the new one.
    recorder.Clear();
    source.SetVolume(0);
    std::vector<int> want{1, 3}; // the own clip and the one-shot still sounding
    EXPECT_EQ(Voices(Op::Volume), want);
    for (auto& r : recorder.Requests()) EXPECT_EQ(r.volume, 0.0f);
    EXPECT_TRUE(source.IsPlaying()); // silenced, still playing: the sound manager relies on it
}

struct Clamp {
    float given;
    float volume; // as a volume
    float pitch;  // as a pitch
};

struct OutOfRange : AudioTest, ::testing::WithParamInterface<Clamp> {};

// The exact comparisons apply to the public fields, which must hold the limited value after each
// setter.
TEST_P(OutOfRange, SettingsAreKeptToTheirRange) {
    const Clamp& c = GetParam();
    source.SetVolume(c.given);
    EXPECT_EQ(source.volume, c.volume);
    source.SetPitch(c.given);
    EXPECT_EQ(source.pitch, c.pitch);
    // A pitch set straight into the field is kept to the range when the clip starts.
    source.pitch = c.given;
    source.PlayOneShot(kPop);
    // The latest request is the Play of the one-shot, whatever the setters may have sent before
    // it.
    EXPECT_EQ(recorder.Requests().back().pitch, c.pitch);
    EXPECT_TRUE(std::isfinite(recorder.Requests().back().volume));
}

// Negative pitches end at the lower limit instead of playing backwards. NaN compares false with
// any bound, so it has results of its own: 0 as a volume and 1 as a pitch.
INSTANTIATE_TEST_SUITE_P(Table, OutOfRange,
                         ::testing::Values(Clamp{2.0f, 1.0f, 2.0f}, Clamp{-1.0f, 0.0f, kMinPitch},
                                           Clamp{0.0f, 0.0f, kMinPitch}, Clamp{100.0f, 1.0f, kMaxPitch},
                                           Clamp{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f},
                                           Clamp{std::numeric_limits<float>::infinity(), 1.0f, kMaxPitch}));

TEST_F(AudioTest, MissingClipPlaysNothingAndWarnsOnce) {
    // Six calls without a clip, spread over three frames, share one warning.
    for (int i = 0; i < 3; ++i) {
        source.PlayOneShot(AudioClip{});
        source.Play(); // no own clip either
        Frames(1);
    }
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(recorder.Requests().empty());
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    EXPECT_NE(world.Log().Warnings()[0].find("\"Speaker\""), std::string::npos);
    EXPECT_NE(world.Log().Warnings()[0].find("without a clip"), std::string::npos);
}

TEST_F(AudioTest, BrokenClipLengthCountsAsNoLength) {
    // Comparisons with NaN are false, so a NaN end time could leave a source playing for ever or
    // never seen as ended; it must count as zero length.
    source.PlayOneShot(AudioClip{"sounds/x.wav", std::numeric_limits<double>::quiet_NaN()});
    source.PlayOneShot(AudioClip{"sounds/y.wav", -3});
    EXPECT_FALSE(source.IsPlaying());
    // The back end still gets both sounds, since the length only decides what the source reports.
    EXPECT_EQ(recorder.Requests().size(), 2u);
}

// ---------------------------------------------------------------- lifetimes

TEST_F(AudioTest, PlayOnStartBeginsBeforeTheFirstFrameAndAfterReenabling) {
    SceneObject& o = world.CreateObject("Radio");
    auto* radio = o.AddComponent<AudioSource>();
    radio->clip = kSong;
    radio->playOnStart = true;
    // Given a clip so that its silence comes from playOnStart being off and not from having
    // nothing to play.
    source.clip = kSong; // the fixture's source does not play on start
    // Setting the fields starts nothing by itself; the sound begins within the first frame.
    EXPECT_FALSE(radio->IsPlaying());
    Frames(1);
    EXPECT_TRUE(radio->IsPlaying());
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Play}));
    // Both switches act at once: no frame runs between them and the checks.
    o.SetActive(false);
    EXPECT_FALSE(radio->IsPlaying());
    o.SetActive(true);
    EXPECT_TRUE(radio->IsPlaying());
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Stop, Op::Play}));
}

TEST_F(AudioTest, DisablingStopsAndADisabledSourceStaysSilent) {
    source.clip = kSong;
    source.loop = true;
    source.Play();
    source.SetEnabled(false);
    EXPECT_FALSE(source.IsPlaying());
    // Neither call may reach the back end, and together they log one warning.
    source.PlayOneShot(kPop);
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Stop}));
    ASSERT_EQ(world.Log().Warnings().size(), 1u);
    EXPECT_NE(world.Log().Warnings()[0].find("disabled"), std::string::npos);
}

TEST_F(AudioTest, DestroyingTheObjectStopsItsSound) {
    source.clip = kSong;
    source.loop = true;
    source.Play();
    source.PlayOneShot(kPop);
    world.Destroy(source.Object());
    // The Stop requests are checked after one frame, so the test does not demand them from the
    // Destroy call itself. From here on the source reference must not be touched.
    Frames(1);
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Play, Op::Stop, Op::Stop}));
}

// ---------------------------------------------------------------- pause for focus loss

TEST_F(AudioTest, AudioPauseHoldsVoicesAndTheClock) {
    source.PlayOneShot(kPop);
    Frames(15);
    world.SetAudioPaused(true);
    world.SetAudioPaused(true); // told twice, held once
    // Ten seconds of frames go by while the one-shot has 0.25 s left, and the audio clock must
    // stay at the 0.25 s it had reached.
    Frames(600);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(world.AudioTime(), 0.25, 1e-9);
    world.SetAudioPaused(false);
    // Half of the 30 frames were used before the pause, so 15 remain after it.
    Frames(14);
    EXPECT_TRUE(source.IsPlaying());
    Frames(1);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Play, Op::Pause, Op::Resume}));
    // 15 frames before the pause, 600 during it and 15 after it.
    EXPECT_NEAR(world.Time().unscaledTime, 630 * kFrame, 1e-9); // the frame clock went on
}

TEST_F(AudioTest, BackendSetWhilePausedStartsHeld) {
    AudioRecorder later;
    // The pause is set first, so the new back end has to be told of it on arrival; otherwise it
    // would sound while the audio clock is held.
    world.SetAudioPaused(true);
    world.SetAudioBackend(&later);
    ASSERT_EQ(later.Requests().size(), 1u);
    EXPECT_EQ(later.Requests()[0].op, Op::Pause);
}

// ---------------------------------------------------------------- no back end

// What a source reports over a session of plays, one-shots, pitch changes and stops.
std::vector<std::string> Session(AudioBackend* backend) {
    World w{testing_support::Registry(), WorldConfig{}};
    w.SetAudioBackend(backend);
    auto& s = *w.CreateObject("Speaker").AddComponent<AudioSource>();
    s.clip = kSong;
    std::vector<std::string> trace;
    // The actions for a frame come first, then the report, then the frame itself, so entry f shows
    // the source after f frames and after the calls made at f.
    for (int f = 0; f < 200; ++f) {
        if (f == 0) s.Play();
        if (f == 10 || f == 20) s.PlayOneShot(kPop);
        // The song has 20 of its 60 frames left here, and at double pitch they last 10, so it ends
        // at frame 50.
        if (f == 40) s.SetPitch(2);
        if (f == 90) {
            s.loop = true;
            s.Play();
        }
        if (f == 150) s.Stop();
        trace.push_back(std::to_string(s.IsPlaying()) + "/" + std::to_string(s.SoundingOneShots()));
        w.Frame(kFrame);
    }
    return trace;
}

TEST(AudioWithoutBackend, SourcesReportTheSameWithoutABackend) {
    AudioRecorder recorder;
    auto heard = Session(&recorder);
    auto silent = Session(nullptr);
    EXPECT_EQ(heard, silent);
    EXPECT_EQ(heard.front(), "1/0");
    // At frame 25 the song and both one-shots, begun at frames 10 and 20 and 30 frames long, sound
    // together.
    EXPECT_EQ(heard[25], "1/2");
    EXPECT_EQ(heard.back(), "0/0");
    EXPECT_FALSE(recorder.Requests().empty());
}

// ---------------------------------------------------------------- scene files

struct TempAssets {
    std::filesystem::path dir;
    TempAssets() {
        // The process id and the full test name keep cases that run side by side in separate
        // folders.
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& ch : name)
            if (ch == '/') ch = '_';
        dir = std::filesystem::temp_directory_path() / ("brimlow-audio-" + std::to_string(getpid()) + "-" + name);
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "sounds");
    }
    ~TempAssets() { std::filesystem::remove_all(dir); }
    // Does not create folders, so the path must lie in scenes or sounds, which the constructor
    // makes. Binary mode keeps the WAV bytes as they are.
    void Write(const std::string& rel, const std::string& bytes) const {
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
};

// Gives the lowest bytes of the value, least significant first, as WAV headers need them: Le(8000,
// 4) is 40 1F 00 00 in hex. Higher bytes that do not fit are dropped.
std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// A mono 16-bit WAV of `frames` samples at `rate`.
std::string Wav(uint32_t rate, uint32_t frames, bool withData = true) {
    // The 16-byte body holds, in order, PCM format, one channel, sample rate, bytes per second,
    // bytes per sample frame and bits per sample. Two bytes a sample make the byte rate twice the
    // sample rate.
    std::string fmt = "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(rate, 4) + Le(rate * 2, 4) + Le(2, 2) + Le(16, 2);
    // The samples are zeros; without data the chunk is left out whole, not written with length 0.
    std::string data = withData ? "data" + Le(frames * 2, 4) + std::string(frames * 2, '\0') : "";
    // The RIFF size leaves out its own 8-byte header. With 4000 samples it is 4 + 24 + 8008 =
    // 8036, in a file of 8044 bytes.
    return "RIFF" + Le(static_cast<uint32_t>(4 + fmt.size() + data.size()), 4) + "WAVE" + fmt + data;
}

// A WAV with `before` (whole chunks) between the header and the format chunk.
std::string WavWithChunks(const std::string& before, uint32_t rate, uint32_t frames) {
    std::string wav = Wav(rate, frames);
    // Offset 12 lies just after "RIFF", the size and "WAVE", where the first chunk starts. An
    // odd-sized chunk must bring its own pad byte.
    wav.insert(12, before);
    // The inserted bytes make the old size at offset 4 wrong, so it is computed again from the
    // longer file.
    return wav.replace(4, 4, Le(static_cast<uint32_t>(wav.size() - 8), 4));
}

const char* kRadioScene = R"({"objects": [{"name": "Radio", "components": [{"type": "AudioSource",
    "clip": "sounds/tone.wav", "volume": 0.5, "pitch": 2, "loop": true, "playOnStart": true}]}]})";

TEST(AudioScene, SourceLoadsWithTheClipLengthReadFromTheFile) {
    TempAssets assets;
    assets.Write("sounds/tone.wav", Wav(8000, 2000));
    assets.Write("scenes/Radio.json", kRadioScene);
    World w{testing_support::Registry(), WorldConfig{assets.dir}};
    AudioRecorder recorder;
    w.SetAudioBackend(&recorder);
    w.LoadSceneNow("Radio");
    auto* radio = w.FindComponent<AudioSource>();
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->clip.path, "sounds/tone.wav");
    // 2000 samples at 8000 per second last 0.25 s. The scene's pitch of 2 does not change the
    // stored clip length.
    EXPECT_DOUBLE_EQ(radio->clip.seconds, 0.25);
    // The scene sets playOnStart, so this frame sends the Play that is checked below.
    w.Frame(kFrame);
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const auto& r = recorder.Requests()[0];
    EXPECT_EQ(r.clip, "sounds/tone.wav");
    EXPECT_FLOAT_EQ(r.volume, 0.5f);
    EXPECT_FLOAT_EQ(r.pitch, 2.0f);
    EXPECT_TRUE(r.loop);
    EXPECT_TRUE(radio->IsPlaying());
}

struct ClipLength {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    std::string file;
    double seconds;
};

struct ClipLengthOf : ::testing::TestWithParam<ClipLength> {};

// Chunks before the sound's format are stepped over wherever they end, also past the
// first block read at once, and an odd-sized one with its pad byte.
TEST_P(ClipLengthOf, IsReadPastOtherChunks) {
    TempAssets assets;
    assets.Write("sounds/tone.wav", GetParam().file);
    assets.Write("scenes/Radio.json", kRadioScene);
    World w{testing_support::Registry(), WorldConfig{assets.dir}};
    w.Log().SetEcho(false);
    w.LoadSceneNow("Radio");
    auto* radio = w.FindComponent<AudioSource>();
    ASSERT_NE(radio, nullptr);
    EXPECT_DOUBLE_EQ(radio->clip.seconds, GetParam().seconds);
    // Stepping over an unknown chunk is normal and must not be reported.
    EXPECT_TRUE(w.Log().Warnings().empty());
}

// The lengths are samples divided by rate: 800 / 8000 is 0.1 s and 4000 / 16000 is 0.25 s. The odd
// chunk declares 3 bytes and carries a fourth as padding; a reader that missed it would look for
// the format chunk one byte early. The 4090-byte chunk moves the format chunk to offset 12 + 8 +
// 4090 = 4110.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipLengthOf,
    ::testing::Values(ClipLength{"Plain", Wav(8000, 4000), 0.5},
                      ClipLength{"OddChunkFirst", WavWithChunks("LIST" + Le(3, 4) + "abc" + '\0', 8000, 800), 0.1},
                      ClipLength{"LongChunkFirst",
                                 WavWithChunks("LIST" + Le(6000, 4) + std::string(6000, 'x'), 8000, 16000), 2.0},
                      ClipLength{"FormatPastFirstBlock",
                                 WavWithChunks("junk" + Le(4090, 4) + std::string(4090, 'y'), 16000, 4000), 0.25}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadClip {
    const char* name;
    const char* clip;                // as the scene names it
    std::optional<std::string> file; // what sounds/tone.wav holds; none: no file
    const char* says;
    bool refused; // the scene is refused (else it loads with the sound silent)
};

struct BadClipFile : ::testing::TestWithParam<BadClip> {};

TEST_P(BadClipFile, IsReportedWithTheFile) {
    const BadClip& c = GetParam();
    TempAssets assets;
    // An empty string still writes a file of no bytes, which must be reported differently from a
    // file that is absent.
    if (c.file) assets.Write("sounds/tone.wav", *c.file);
    std::string scene = kRadioScene;
    // 15 is the length of "sounds/tone.wav", so exactly the clip path in the scene text is
    // swapped. Cases that name that same path leave the scene as it was.
    scene.replace(scene.find("sounds/tone.wav"), 15, c.clip);
    assets.Write("scenes/Radio.json", scene);
    World w{testing_support::Registry(), WorldConfig{assets.dir}};
    w.Log().SetEcho(false);
    if (c.refused) {
        // A path that leaves the assets folder refuses the scene.
        try {
            w.LoadSceneNow("Radio");
            FAIL() << "the scene loaded";
        } catch (const SceneError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find("Radio.json"), std::string::npos) << msg;
            EXPECT_NE(msg.find("object \"Radio\", component AudioSource, field clip"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
        }
        // No scene was loaded before, so any object found here would be left over from the refused
        // one.
        EXPECT_TRUE(w.Objects().empty());
        // The checks below expect a loaded scene, which a refused case does not have.
        return;
    }
    // A sound that is missing or cannot be read stays silent; the game goes on.
    AudioRecorder recorder;
    w.SetAudioBackend(&recorder);
    ASSERT_NO_THROW(w.LoadSceneNow("Radio"));
    // The source is set to play on start, so this frame tries the silent clip; that must not add a
    // second warning to the one from loading.
    w.Frame(1.0 / 60);
    auto* radio = w.FindComponent<AudioSource>();
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->clip.seconds, 0.0);
    ASSERT_EQ(w.Log().Warnings().size(), 1u);
    const std::string& line = w.Log().Warnings()[0];
    EXPECT_NE(line.find("Radio.json"), std::string::npos) << line;
    // The scene names the sound relative to the assets folder, while the warning must give the
    // full path.
    EXPECT_NE(line.find((assets.dir / "sounds/tone.wav").string()), std::string::npos) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
}

// The cut files come from an 8044-byte WAV whose data chunk declares 8000 bytes after 44 bytes of
// headers. Cut to 400 bytes it keeps 356 of them, cut to 6000 it keeps 5956. The short format
// chunk has 4 bytes where the plain format needs 16. The last two cases must fail on the path
// itself, with no file written for them.
INSTANTIATE_TEST_SUITE_P(
    Table, BadClipFile,
    ::testing::Values(BadClip{"Missing", "sounds/tone.wav", std::nullopt, "missing sound file", false},
                      BadClip{"NotAWav", "sounds/tone.wav", std::string("just some text"), "not a WAV file", false},
                      BadClip{"Empty", "sounds/tone.wav", std::string(), "not a WAV file", false},
                      BadClip{"NoData", "sounds/tone.wav", Wav(8000, 0, false), "no sound data", false},
                      BadClip{"CutShort", "sounds/tone.wav", Wav(8000, 4000).substr(0, 400), "cut short", false},
                      BadClip{"CutShortPastFirstBlock", "sounds/tone.wav", Wav(8000, 4000).substr(0, 6000), "cut short",
                              false},
                      BadClip{"ShortFormat", "sounds/tone.wav",
                              "RIFF" + Le(16, 4) + "WAVE" + "fmt " + Le(4, 4) + "abcd", "broken format chunk", false},
                      BadClip{"OutsideTheAssets", "../tone.wav", std::nullopt, "bad sound path", true},
                      BadClip{"Absolute", "/etc/passwd", std::nullopt, "bad sound path", true}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
