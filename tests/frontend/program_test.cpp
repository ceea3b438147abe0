// The brimlow program's front-end paths: screenshots of headless runs, the window's
// first frame on a display-less driver, and where help and version go.
#include <SDL_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "frontend_support.hpp"

namespace {

// What a run left behind: the exit status, or -1 if the pipe could not be opened or the command
// did not exit normally, and the captured text.
struct Outcome {
    int status;
    std::string out;
};

// Runs the program, with `env` set before it; `stderrToo` folds its error output into `out`.
Outcome Exec(const std::string& args, bool stderrToo = true, const std::string& env = "") {
    // The shell takes `env` as assignments for this command alone. The space after it ends the
    // last value, so an `env` closing with "NAME=" sets that variable empty. Arguments reach the
    // shell unquoted.
    std::string cmd = env + " " + std::string(BRIMLOW_EXE) + " " + args + (stderrToo ? " 2>&1" : " 2>/dev/null");
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    // A line longer than the buffer comes in pieces and is joined again. Reading goes on to the
    // end of the output before pclose waits for the program.
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    // This is a wait status, not yet an exit code. The -1 of a failure does not count as a normal
    // exit, so it comes out as -1 below.
    int st = p ? ::pclose(p) : -1;
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// Gives each test an empty folder and removes it afterwards, also when an assertion fails. The
// process id in its name keeps test processes running side by side apart.
struct Program : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brimlow-front-" + std::to_string(::getpid()));
    std::string assets = "--assets " + frontend_support::Fixtures().string();
    Program() { std::filesystem::create_directories(dir); }
    ~Program() override { std::filesystem::remove_all(dir); }
    // Converts first, so that a pixel can be read as one 32-bit value whatever the picture's own
    // format. The pitch is in bytes, hence the division by 4 to step in pixels. x and y must lie
    // inside the surface, which stays the caller's.
    static SDL_Color PixelOf(SDL_Surface* s, int x, int y) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        Uint32 v = static_cast<Uint32*>(rgba->pixels)[y * rgba->pitch / 4 + x];
        SDL_Color c{};
        SDL_GetRGBA(v, rgba->format, &c.r, &c.g, &c.b, &c.a);
        SDL_FreeSurface(rgba);
        return c;
    }
};

TEST_F(Program, AHeadlessSceneScreenshotIsAPictureOfTheDesignScreen) {
    auto png = dir / "plain.png";
    Outcome o = Exec("--headless --scene Plain --frames 2 --screenshot " + png.string() + " " + assets);
    ASSERT_EQ(o.status, 0) << o.out;
    SDL_Surface* s = IMG_Load(png.string().c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, 1280);
    EXPECT_EQ(s->h, 720);
    // Two different colours are sampled, the middle and a spot near the upper left corner, so a
    // picture of one flat colour cannot pass.
    EXPECT_TRUE(frontend_support::Near(frontend_support::Of(PixelOf(s, 640, 360)), {255, 255, 255}));
    EXPECT_TRUE(frontend_support::Near(frontend_support::Of(PixelOf(s, 20, 20)), {255, 255, 0}));
    SDL_FreeSurface(s);
}

TEST_F(Program, AScriptTakesScreenshotStepsAndAnUnwritableOneNamesTheFile) {
    auto script = dir / "shots.json";
    auto png = dir / "step.png";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program reads it.
    std::ofstream(script) << R"({"scene": "Plain", "steps": [{"frames": 1}, {"screenshot": ")" << png.string()
                          << R"("}, {"screenshot": "/nonexistent-dir/x.png"}]})";
    Outcome o = Exec("--headless --script " + script.string() + " " + assets);
    EXPECT_EQ(o.status, 1) << o.out;
    // Steps run in order: the second has written its picture although the third fails the run. The
    // message counts from 1, with the frames step as the first.
    EXPECT_TRUE(std::filesystem::is_regular_file(png));
    EXPECT_NE(o.out.find("step 3: screenshot: /nonexistent-dir/x.png: cannot write the PNG"), std::string::npos)
        << o.out;
}

TEST_F(Program, AScreenshotNeedsAHeadlessScene) {
    Outcome o = Exec("--screenshot x.png " + assets);
    // A status of its own for a refused command line, apart from 1 for the unwritable picture and
    // 2 for the missing scene.
    EXPECT_EQ(o.status, 64);
    EXPECT_NE(o.out.find("--screenshot goes with --headless --scene"), std::string::npos) << o.out;
}

TEST_F(Program, TheWindowShowsItsFirstFrameOnADisplaylessDriverAndKeepsProgressInTheDataFolder) {
    // The dummy drivers need neither a screen nor a sound device. The cache lies in the test's
    // folder, where it can be looked into and is removed with the rest.
    const std::string dummy =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BRIMLOW_RASTER_CACHE=" + (dir / "rasters").string();
    std::string data = " --data-dir " + (dir / "data").string() + " " + assets;
    Outcome o = Exec("--scene Plain --exit-after-first-frame" + data, true, dummy);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "data" / "settings.db"));
    // The scene's picture was rasterised into the raster cache it was given.
    EXPECT_FALSE(std::filesystem::is_empty(dir / "rasters"));
    // A first scene that is not there is a bad file, told by name.
    Outcome bad = Exec("--scene Nowhere --exit-after-first-frame" + data, true, dummy);
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("Nowhere.json"), std::string::npos) << bad.out;
}

TEST_F(Program, SdlImageIsOpenedWhenTheWindowStartsNotBeforeMain) {
    // The dynamic loader tells every library it opens.
    Outcome version = Exec("--version", true, "LD_DEBUG=files");
    EXPECT_EQ(version.status, 0) << version.out;
    // Guards the next check: had the loader printed nothing, the missing name would prove nothing.
    // The loader reports on the error output, so Exec has to fold that in.
    EXPECT_NE(version.out.find("libSDL2-2.0.so"), std::string::npos) << "the loader did not tell";
    EXPECT_EQ(version.out.find("libSDL2_image"), std::string::npos) << version.out;
    const std::string dummy = "LD_DEBUG=files SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BRIMLOW_RASTER_CACHE=";
    Outcome window = Exec("--scene Plain --exit-after-first-frame --data-dir " + (dir / "data").string() + " " + assets,
                          true, dummy);
    EXPECT_EQ(window.status, 0) << window.out;
    EXPECT_NE(window.out.find("libSDL2_image"), std::string::npos) << window.out;
}

TEST_F(Program, SqliteIsPartOfTheProgramAndTheStoreStillKeepsProgress) {
    // Built into the program, SQLite is no library of its own for the loader to open.
    const std::string dummy = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy BRIMLOW_RASTER_CACHE=";
    const std::string data = " --data-dir " + (dir / "data").string() + " " + assets;
    Outcome window = Exec("--scene Plain --exit-after-first-frame" + data, true, "LD_DEBUG=files " + dummy);
    EXPECT_EQ(window.status, 0) << window.out;
    EXPECT_NE(window.out.find("libSDL2-2.0.so"), std::string::npos) << "the loader did not tell";
    // Where SQLite is a shared library its name may rightly appear, so the check holds only for
    // builds that link it in.
    if (BRIMLOW_SQLITE_LINKED_IN) {
        EXPECT_EQ(window.out.find("libsqlite3"), std::string::npos) << window.out;
    }
    // The store it opened is a sound SQLite file the next start reads again without a word.
    ASSERT_TRUE(std::filesystem::is_regular_file(dir / "data" / "settings.db"));
    // Filled with zeros first, so a short or failed read cannot match the expected header.
    std::string header(16, '\0');
    std::ifstream(dir / "data" / "settings.db", std::ios::binary).read(header.data(), 16);
    // The length is given because the header's 16th byte is a zero, at which a plain C string
    // would end after 15.
    EXPECT_EQ(header, std::string("SQLite format 3\0", 16));
    // Runs without the loader's report and on the same data folder, so the store is opened again
    // rather than created.
    Outcome again = Exec("--scene Plain --exit-after-first-frame" + data, true, dummy);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("settings store"), std::string::npos) << again.out;
}

TEST_F(Program, HelpAndVersionGoToStandardOutput) {
    // The error output is thrown away here, so text that is found can only have come through
    // standard output.
    EXPECT_NE(Exec("--help", false).out.find("--screenshot"), std::string::npos);
    EXPECT_NE(Exec("--version", false).out.find("brimlow "), std::string::npos);
}

} // namespace
