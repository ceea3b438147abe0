// The game's synthesised sounds in the build tree's assets folder: one per effect index in
// use plus the two loops, each a valid 16-bit mono WAV that sounds, does not clip, starts
// and ends softly (effects) or joins without a seam (loops), and comes out the same bytes
// every time the synthesiser runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The folder is fixed at compile time by a macro from the build, so these tests do not depend on
// the working directory.
const std::filesystem::path kSounds = std::filesystem::path(BRIMLOW_BUILD_ASSETS) / "sounds";

// The sound manager's effect indices in use, with the file each one plays.
struct Effect {
    // Indices may have gaps (2, 4 and 5 are absent) but must not repeat, since they also name the
    // test cases.
    int index;
    const char* file;
};
// A new effect needs a row here and its index in the set that OneFilePerEffectInUseAndTheTwoLoops
// spells out; the folder check then expects its file too.
const Effect kEffects[] = {
    {0, "toggle.wav"},     {1, "click.wav"},         {3, "success-chime.wav"}, {6, "tap-high.wav"},
    {7, "flour-puff.wav"}, {8, "cut-crunch.wav"},    {9, "car-crash.wav"},     {10, "tap-low.wav"},
    {11, "pour.wav"},      {12, "knife-slice.wav"},  {13, "slide-back.wav"},   {14, "oven-tick.wav"},
    {15, "oven-ding.wav"}, {16, "scanner-beep.wav"}, {17, "turn-whirr.wav"},   {18, "complete-fanfare.wav"},
};

struct Loop {
    const char* file;
    // Both limits are inclusive.
    double minSeconds, maxSeconds;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// types. Without it, a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Effect& e, std::ostream* os) { *os << "effect " << e.index << " " << e.file; }
void PrintTo(const Loop& l, std::ostream* os) { *os << l.file; }
const Loop kLoops[] = {{"music-loop.wav", 15, 30}, {"car-engine.wav", 1, 5}};

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// string rather than an error, so callers have to check for that.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Little-endian, built from the highest byte down: 44 AC 00 00 in hex gives 0xAC44, which is
    // 44100. The cast to unsigned char matters, as a byte like AC could otherwise be sign-extended
    // and spoil the upper bits.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}
uint16_t U16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// Reads a 16-bit mono PCM WAV strictly; fails the test with what is wrong.
std::vector<int> ReadWav(const std::filesystem::path& file, int& rate) {
    std::string s = Slurp(file);
    std::vector<int> out;
    EXPECT_GE(s.size(), 44u) << file;
    // EXPECT only records the failure and carries on, so this return keeps the reads below inside
    // the string. 44 bytes is the RIFF header (12), a 16-byte format chunk with its header (24)
    // and a data header (8).
    if (s.size() < 44) return out;
    EXPECT_EQ(s.substr(0, 4), "RIFF") << file;
    EXPECT_EQ(s.substr(8, 4), "WAVE") << file;
    // The RIFF size leaves out the first eight bytes, the tag and the size field itself.
    EXPECT_EQ(U32(s, 4), s.size() - 8) << file;
    size_t at = 12;
    bool format = false;
    while (at + 8 <= s.size()) {
        std::string id = s.substr(at, 4);
        uint32_t size = U32(s, at + 4);
        // A chunk that claims to run past the end stops the walk, and the file is then reported as
        // having no data chunk.
        if (at + 8 + size > s.size()) break;
        if (id == "fmt ") {
            EXPECT_GE(size, 16u);
            EXPECT_EQ(U16(s, at + 8), 1) << file << ": not PCM";
            EXPECT_EQ(U16(s, at + 10), 1) << file << ": not mono";
            rate = static_cast<int>(U32(s, at + 12));
            // Bytes per second for one channel of two-byte samples: 44100 Hz gives 88200.
            EXPECT_EQ(U32(s, at + 16), static_cast<uint32_t>(rate) * 2) << file;
            EXPECT_EQ(U16(s, at + 20), 2) << file;
            EXPECT_EQ(U16(s, at + 22), 16) << file << ": not 16-bit";
            format = true;
        } else if (id == "data") {
            EXPECT_TRUE(format) << file << ": data before the format";
            EXPECT_EQ(size % 2, 0u);
            // Going through int16_t restores the sign: 65535 becomes -1.
            for (size_t i = 0; i + 1 < size; i += 2) out.push_back(static_cast<int16_t>(U16(s, at + 8 + i)));
            return out;
        }
        // RIFF chunks are padded to an even length, and the pad byte is not in the size: a chunk
        // of 5 bytes moves on by 14.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << file << ": no data chunk";
    return out;
}

struct Level {
    int peak = 0;
    double rms = 0;
    bool pinned = false; // two samples in a row at full scale
};

Level Measure(const std::vector<int>& s) {
    Level l;
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        l.peak = std::max(l.peak, std::abs(s[i]));
        // Summed as double because int would overflow after three squares near full scale.
        sum += static_cast<double>(s[i]) * s[i];
        // The threshold is about 99% of 32767. A single sample up there is allowed for; two
        // neighbours count as a flattened top.
        if (i > 0 && std::abs(s[i]) >= 32440 && std::abs(s[i - 1]) >= 32440) l.pinned = true;
    }
    l.rms = s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
    return l;
}

// In sample values the peak must lie from 8192 to 29490 and the RMS must be above 327. These are
// EXPECTs, so one run reports every limit a file misses.
void CheckLevel(const std::string& file, const std::vector<int>& s) {
    Level l = Measure(s);
    EXPECT_GT(l.peak, 0.25 * 32767) << file << " is too quiet";
    EXPECT_GT(l.rms, 0.01 * 32767) << file << " is nearly silent";
    EXPECT_LE(l.peak, 0.9 * 32767) << file << " comes too near full scale";
    EXPECT_FALSE(l.pinned) << file << " clips";
}

struct EffectFile : ::testing::TestWithParam<Effect> {};

TEST_P(EffectFile, IsAValidSoftSoundOfEffectLength) {
    const Effect& e = GetParam();
    int rate = 0;
    auto s = ReadWav(kSounds / e.file, rate);
    // An ASSERT, because front and back below need at least one sample.
    ASSERT_FALSE(s.empty()) << e.file;
    EXPECT_EQ(rate, 44100);
    double seconds = static_cast<double>(s.size()) / rate;
    EXPECT_GE(seconds, 0.1) << e.file;
    EXPECT_LE(seconds, 2.5) << e.file;
    CheckLevel(e.file, s);
    // Starts and ends in silence, and rises over more than a millisecond: no click.
    EXPECT_LE(std::abs(s.front()), 100) << e.file;
    EXPECT_LE(std::abs(s.back()), 100) << e.file;
    int firstMs = 0;
    // At 44100 Hz this covers the first 44 samples.
    for (size_t i = 0; i < static_cast<size_t>(rate / 1000); ++i) firstMs = std::max(firstMs, std::abs(s[i]));
    // With a peak of 20000, those samples must stay under 10000.
    EXPECT_LT(firstMs, Measure(s).peak / 2) << e.file << " starts too hard";
}

// Test names must be unique and may hold no dots or hyphens, so cases are named by index, such as
// Index7, and not by file.
INSTANTIATE_TEST_SUITE_P(ByIndex, EffectFile, ::testing::ValuesIn(kEffects),
                         [](const auto& p) { return "Index" + std::to_string(p.param.index); });

struct LoopFile : ::testing::TestWithParam<Loop> {};

TEST_P(LoopFile, IsAValidSoundThatLoopsWithoutASeam) {
    const Loop& l = GetParam();
    int rate = 0;
    auto s = ReadWav(kSounds / l.file, rate);
    ASSERT_GT(s.size(), 2u) << l.file;
    EXPECT_EQ(rate, 44100);
    double seconds = static_cast<double>(s.size()) / rate;
    EXPECT_GE(seconds, l.minSeconds) << l.file;
    EXPECT_LE(seconds, l.maxSeconds) << l.file;
    CheckLevel(l.file, s);
    // The step from the last sample back to the first is no bigger than the steps inside.
    std::vector<int> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    // The 99th percentile, not the maximum, so that a few sharp steps inside the loop do not
    // excuse a jump at the seam. Of 1000 sorted steps it picks number 990 counting from 0, leaving
    // nine above it.
    int typical = steps[steps.size() * 99 / 100];
    // The floor of 1 still lets the ends differ by one unit when nearly all the steps inside are
    // 0.
    EXPECT_LE(std::abs(s.front() - s.back()), std::max(typical, 1)) << l.file << " jumps where it loops";
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopFile, ::testing::ValuesIn(kLoops), [](const auto& p) {
    std::string n = p.param.file;
    // Cutting at the first hyphen gives "music" and "car", which are valid test names. Another
    // loop sharing a first word would clash.
    return n.substr(0, n.find('-'));
});

std::set<std::string> Expected() {
    std::set<std::string> want;
    for (const Effect& e : kEffects) want.insert(e.file);
    for (const Loop& l : kLoops) want.insert(l.file);
    return want;
}

// Looks at the top level only and keeps bare file names, so results from different folders can be
// compared. A folder that does not exist makes the iterator throw.
std::set<std::string> WavsIn(const std::filesystem::path& dir) {
    std::set<std::string> found;
    for (auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".wav") found.insert(entry.path().filename().string());
    return found;
}

TEST(Sounds, OneFilePerEffectInUseAndTheTwoLoops) {
    std::set<int> indices;
    for (const Effect& e : kEffects) indices.insert(e.index);
    EXPECT_EQ(indices, (std::set<int>{0, 1, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    // Set equality works both ways: a missing sound fails, and so does a stray WAV that no table
    // lists.
    EXPECT_EQ(WavsIn(kSounds), Expected());
}

struct Output {
    int status;
    std::string text;
};

Output Capture(const std::string& cmd) {
    // Standard error is merged into the pipe so that tests can search the program's messages as
    // well as its output.
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    int st = p ? ::pclose(p) : -1;
    // A command that was killed by a signal, or a pipe that could not be opened, gives -1, which
    // no normal exit status equals.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

struct TempDir {
    std::filesystem::path path;
    // The process id keeps parallel runs apart and the tag keeps folders within one test apart.
    // Leftovers are removed but the folder is not created; that is left to the synthesiser.
    explicit TempDir(const std::string& tag)
        : path(std::filesystem::temp_directory_path() / ("brimlow-synth-" + std::to_string(getpid()) + "-" + tag)) {
        std::filesystem::remove_all(path);
    }
    // Runs on an early return from a failed ASSERT too, so no output stays behind.
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Sounds, SynthesiserWritesTheSameBytesEveryTime) {
    TempDir a("a"), b("b");
    ASSERT_EQ(Capture(std::string(BRIMLOW_SYNTH_EXE) + " " + a.path.string()).status, 0);
    ASSERT_EQ(Capture(std::string(BRIMLOW_SYNTH_EXE) + " " + b.path.string()).status, 0);
    EXPECT_EQ(WavsIn(a.path), Expected());
    for (const std::string& name : Expected()) {
        std::string first = Slurp(a.path / name);
        // Needed because two unreadable files would both come back empty and compare as equal.
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, Slurp(b.path / name)) << name << " differs between two runs";
        EXPECT_EQ(first, Slurp(kSounds / name)) << name << " differs from the build's";
    }
}

TEST(Sounds, SynthesiserRefusesAnUnknownName) {
    TempDir dir("unknown");
    // One known name and one unknown: the good one must not save the run, and the message has to
    // quote the bad one.
    Output out = Capture(std::string(BRIMLOW_SYNTH_EXE) + " " + dir.path.string() + " click.wav trumpet.wav");
    EXPECT_EQ(out.status, 2);
    EXPECT_NE(out.text.find("\"trumpet.wav\""), std::string::npos) << out.text;
}

TEST(Sounds, ProgramReadsTheAssetsFolderBesideIt) {
    // The build tree's assets folder holds the generated sounds and links to the source
    // folders; the program built beside it reads from there.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(BRIMLOW_BUILD_ASSETS) / "scenes"));
    // Compares the path text only, without asking the file system, so the two macros must spell
    // the location alike.
    EXPECT_EQ(std::filesystem::path(BRIMLOW_EXE).parent_path() / "assets", std::filesystem::path(BRIMLOW_BUILD_ASSETS));
    // A scene that does not exist makes the program report the path it tried, which shows the
    // folder it reads from.
    Output out = Capture(std::string(BRIMLOW_EXE) + " --headless --scene NoSuchScene --frames 1");
    EXPECT_EQ(out.status, 2);
    // Normalised as text, so any "." or ".." in the macro is folded away before looking for the
    // path in the message.
    auto want = (std::filesystem::path(BRIMLOW_BUILD_ASSETS) / "scenes" / "NoSuchScene.json").lexically_normal();
    EXPECT_NE(out.text.find(want.string()), std::string::npos) << out.text;
}

} // namespace
