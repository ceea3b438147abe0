// A real level played with a settings store that cannot be used as it is: the level plays
// through on the values in memory, the log tells the fault once with the file's path, and
// a damaged file is kept aside, never deleted.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game.hpp"
#include "runner.hpp"

namespace {

namespace fs = std::filesystem;
using app::Json;

// Plays the Level1 script first with a plain file where the data folder should go, then with
// garbage in settings.db, and checks the exit code, stored values and warnings in the run report.
// TempFolder owns the scratch directory, PlayLevel1 runs the script on a folder inside it, and
// WarningsNaming counts matching warnings. The second test plays twice on one folder, and the
// order matters: the first run meets the garbage, the second starts from what the first left.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "brimlow-store-faults-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempFolder() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

app::RunResult PlayLevel1(const fs::path& dataDir) {
    app::RunOptions o;
    o.assets = BRIMLOW_BUILD_ASSETS;
    o.dataDir = dataDir;
    o.onWorld = [](engine::World& world) { world.Log().SetEcho(false); };
    return app::RunScriptFile(Brimlow::GameRegistry(), fs::path(BRIMLOW_SOURCE_ASSETS) / "playthroughs/Level1.json", o);
}

int WarningsNaming(const Json& report, const std::string& what) {
    int n = 0;
    // A warning adds 1 however often it contains the text.
    for (const auto& w : report.at("warnings")) n += w.get<std::string>().find(what) != std::string::npos;
    return n;
}

TEST(StoreFaults, ALevelPlaysThroughWhenTheDataFolderCannotBeMade) {
    TempFolder tmp;
    const fs::path dataDir = tmp.Path() / "data";
    // The unnamed stream closes at the end of this statement, so the file blocks the folder name
    // before the run starts.
    std::ofstream(dataDir) << "a file where the data folder should be";
    const app::RunResult run = PlayLevel1(dataDir);
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.report.at("store").at("Level"), 2) << "level 1 opens level 2, in memory";
    EXPECT_EQ(run.report.at("warnings").size(), 1u) << run.report.at("warnings").dump(1);
    EXPECT_EQ(WarningsNaming(run.report, (dataDir / "settings.db").string()), 1);
}

TEST(StoreFaults, ALevelPlaysThroughOnADamagedStoreWhichIsKeptAside) {
    TempFolder tmp;
    const fs::path dataDir = tmp.Path() / "data";
    fs::create_directories(dataDir);
    const std::string garbage(4096, '\x5a');
    std::ofstream(dataDir / "settings.db", std::ios::binary) << garbage;

    const app::RunResult run = PlayLevel1(dataDir);
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.report.at("warnings").size(), 1u) << run.report.at("warnings").dump(1);
    EXPECT_EQ(WarningsNaming(run.report, "damaged"), 1);
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("settings.db.damaged-")) {
            std::ifstream in(entry.path(), std::ios::binary);
            // Comparing all the bytes shows that the file was kept unaltered, not just that its
            // name exists.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
            ++aside;
        }
    }
    EXPECT_EQ(aside, 1);

    // The fresh store holds the progress of the run for the next one.
    const app::RunResult again = PlayLevel1(dataDir);
    ASSERT_EQ(again.exitCode, 0) << again.error;
    EXPECT_TRUE(again.report.at("warnings").empty()) << again.report.at("warnings").dump(1);
    // Equal coins could mean the second run began from nothing; a larger total shows it built on
    // the first.
    EXPECT_GT(again.report.at("store").at("Coins").get<int>(), run.report.at("store").at("Coins").get<int>());
}

} // namespace
