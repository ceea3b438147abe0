// Every kind of data file the game reads, missing or damaged, on a real level: the scene,
// a shared piece, an animation controller and the playthrough script stop the run with one
// message naming the file and exit status 2; a picture or a sound does not stop the game:
// the level plays through, and the log names the file once. Both in the runner and
// through the program itself.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game.hpp"
#include "offscreen.hpp"
#include "runner.hpp"

namespace {

namespace fs = std::filesystem;
using app::Json;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class Damage { Missing, Garbage, Truncated, WrongType };

const char* DamageName(Damage d) {
    switch (d) {
        case Damage::Missing: return "Missing";
        case Damage::Garbage: return "Garbage";
        case Damage::Truncated: return "Truncated";
        case Damage::WrongType: return "WrongType";
    }
    return "?";
}

// What a damaged file holds instead of `original`.
std::string Damaged(Damage d, const std::string& original, const fs::path& file) {
    switch (d) {
        case Damage::Missing: return {};
        case Damage::Garbage: {
            std::string bytes;
            for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 167 + 13) % 256);
            return bytes;
        }
        case Damage::Truncated: return original.substr(0, original.size() / 2);
        case Damage::WrongType:
            // Well formed, but not what the file should be.
            if (file.extension() == ".json") return "[1, 2, 3]";
            if (file.extension() == ".svg") return "<?xml version=\"1.0\"?>\n<html><body>a page</body></html>\n";
            return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>\n";
    }
    return {};
}

// A throw-away copy of the game's assets: a link per file, so one file can be damaged.
class AssetsCopy {
public:
    AssetsCopy() {
        std::string pattern = (fs::temp_directory_path() / "brimlow-bad-files-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
        const fs::path from = BRIMLOW_BUILD_ASSETS;
        for (auto it = fs::recursive_directory_iterator(from, fs::directory_options::follow_directory_symlink);
             it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file()) continue;
            const fs::path relative = it->path().lexically_relative(from);
            if (relative.empty() || *relative.begin() == "..")
                throw std::runtime_error("odd asset " + it->path().string());
            const fs::path to = Assets() / relative;
            fs::create_directories(to.parent_path());
            fs::create_symlink(fs::canonical(it->path()), to);
        }
        fs::create_directories(root_ / "data");
    }
    ~AssetsCopy() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    AssetsCopy(const AssetsCopy&) = delete;
    AssetsCopy& operator=(const AssetsCopy&) = delete;

    fs::path Assets() const { return root_ / "assets"; }
    fs::path Data() const { return root_ / "data"; }
    fs::path Root() const { return root_; }

    // Puts `bytes` in place of the file (or removes it when `missing`).
    void Replace(const std::string& relative, const std::string& bytes, bool missing) const {
        const fs::path file = Assets() / relative;
        fs::remove(file);
        if (!missing) std::ofstream(file, std::ios::binary) << bytes;
    }

private:
    fs::path root_;
};

struct FileKind {
    const char* name;
    const char* file; // below the assets folder
    bool fatal;       // the game cannot go on without it
};

// Level 2 reads each of these when its scene loads.
const FileKind kKinds[] = {
    {"Scene", "scenes/Level2.json", true},
    {"Piece", "scenes/pieces/complete_panel.json", true},
    {"AnimationController", "animations/level2/lift.json", true},
    {"Playthrough", "playthroughs/Level2.json", true},
    {"Svg", "art/level2/flour-bag.svg", false},
    {"Sound", "sounds/click.wav", false},
};

struct Case {
    FileKind kind;
    Damage damage;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.kind.file << ", " << DamageName(c.damage); }

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const FileKind& k : kKinds)
        for (Damage d : {Damage::Missing, Damage::Garbage, Damage::Truncated, Damage::WrongType})
            cases.push_back({k, d});
    return cases;
}

struct Program {
    int status = -1;
    std::string out, err;
};

Program RunProgram(const std::vector<std::string>& args, const fs::path& folder) {
    std::string cmd = BRIMLOW_EXE;
    for (const auto& a : args) cmd += " '" + a + "'";
    const fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int st = std::system(cmd.c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, ReadBytes(out), ReadBytes(err)};
}

int LinesWith(const std::string& text, const std::string& what) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.find(what) != std::string::npos;
    return n;
}

// The playthrough with a screenshot after its first frame, so every picture is drawn.
std::string WithScreenshot(const std::string& playthrough, const fs::path& png) {
    Json script = Json::parse(playthrough);
    Json steps = Json::array({Json{{"frames", 1}}, Json{{"screenshot", png.string()}}});
    for (const auto& s : script.at("steps")) steps.push_back(s);
    script["steps"] = steps;
    return script.dump(1);
}

// The run of the untouched level, as the damaged runs are compared with it.
const app::RunResult& CleanRun() {
    static const app::RunResult clean = [] {
        AssetsCopy copy;
        app::RunOptions o;
        o.assets = copy.Assets();
        o.dataDir = copy.Data();
        return app::RunScriptFile(Brimlow::GameRegistry(), copy.Assets() / "playthroughs/Level2.json", o);
    }();
    return clean;
}

class BadFiles : public ::testing::TestWithParam<Case> {};

TEST_P(BadFiles, GiveOneMessageNamingTheFileAndStopOnlyWhereTheGameCannotGoOn) {
    const Case& c = GetParam();
    ASSERT_EQ(CleanRun().exitCode, 0) << CleanRun().error;

    AssetsCopy copy;
    const fs::path damagedFile = copy.Assets() / c.kind.file;
    const std::string original = ReadBytes(damagedFile);
    ASSERT_FALSE(original.empty()) << damagedFile;
    // The script that runs: the playthrough itself when it is the damaged file, else a copy
    // that also draws the level once.
    fs::path script = copy.Assets() / "playthroughs/Level2.json";
    if (std::string(c.kind.name) != "Playthrough") {
        script = copy.Root() / "script.json";
        std::ofstream(script) << WithScreenshot(ReadBytes(copy.Assets() / "playthroughs/Level2.json"),
                                                copy.Root() / "shot.png");
    }
    copy.Replace(c.kind.file, Damaged(c.damage, original, damagedFile), c.damage == Damage::Missing);

    app::RunOptions o;
    o.assets = copy.Assets();
    o.dataDir = copy.Data();
    auto writer = std::make_shared<frontend::ScreenshotWriter>(copy.Assets());
    o.screenshot = [writer](engine::World& world, const fs::path& file) { return (*writer)(world, file); };
    o.onWorld = [](engine::World& world) { world.Log().SetEcho(false); };
    const app::RunResult run = app::RunScriptFile(Brimlow::GameRegistry(), script, o);
    const Program program = RunProgram({"--headless", "--script", script.string(), "--assets", copy.Assets().string(),
                                        "--data-dir", copy.Data().string()},
                                       copy.Root());

    const std::string named = damagedFile.string();
    if (c.kind.fatal) {
        EXPECT_EQ(run.exitCode, 2) << run.error;
        EXPECT_NE(run.error.find(named), std::string::npos) << run.error;
        EXPECT_EQ(program.status, 2) << program.err;
        EXPECT_EQ(LinesWith(program.err, named), 1) << program.err;
        EXPECT_EQ(LinesWith(program.err, "brimlow: "), 1) << program.err;
        return;
    }
    // The level plays through as it does with every file whole.
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.report.at("scene"), CleanRun().report.at("scene"));
    EXPECT_EQ(run.report.at("store").at("Level"), CleanRun().report.at("store").at("Level"));
    const Json& warnings = run.report.at("warnings");
    ASSERT_EQ(warnings.size(), 1u) << warnings.dump(1);
    EXPECT_NE(warnings[0].get<std::string>().find(named), std::string::npos) << warnings.dump(1);
    EXPECT_EQ(program.status, 0) << program.err;
    EXPECT_EQ(LinesWith(program.err, named), 1) << program.err;
}

// A script naming a first scene outside the scenes folder is refused, naming the script.
TEST(BadPaths, AScriptsSceneOutsideTheScenesFolderIsRefused) {
    AssetsCopy copy;
    const std::vector<std::string> scenes = {"../../../etc/passwd", "/etc/passwd", "Level1/../../x",
                                             std::string("Level1\0", 7)};
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        const fs::path script = copy.Root() / "script.json";
        std::ofstream(script) << Json{{"scene", scene}, {"steps", Json::array({Json{{"frames", 1}}})}}.dump();
        app::RunOptions o;
        o.assets = copy.Assets();
        const app::RunResult run = app::RunScriptFile(Brimlow::GameRegistry(), script, o);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.error.rfind(script.string() + ": ", 0), 0u) << run.error;
        EXPECT_NE(run.error.find("not a plain scene name"), std::string::npos) << run.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Level2, BadFiles, ::testing::ValuesIn(AllCases()), [](const auto& param) {
    return std::string(param.param.kind.name) + DamageName(param.param.damage);
});

} // namespace
