#include "engine/settings_store.hpp"

#include "engine/log.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::SettingsStore;

// A fresh folder per test, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("brimlow-store-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + test->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Rows of a fixed query, read with SQLite directly so the test does not trust the store.
std::vector<std::string> QueryFile(const fs::path& path, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0));
                rows.emplace_back(text != nullptr ? text : "", size);
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

std::string IntegrityCheck(const fs::path& path) {
    const auto rows = QueryFile(path, "PRAGMA integrity_check");
    return rows.empty() ? "no answer" : rows.front();
}

// Files beside `path` whose names start with "<file>.damaged-" (not SQLite companions).
std::vector<fs::path> AsideFiles(const fs::path& path) {
    const std::string prefix = path.filename().string() + ".damaged-";
    std::vector<fs::path> found;
    std::error_code ec; // a parent that is no folder holds no copies
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        const bool companion = name.ends_with("-wal") || name.ends_with("-shm");
        if (name.starts_with(prefix) && !companion) found.push_back(entry.path());
    }
    return found;
}

TEST(SettingsStore, RoundTripSurvivesReopen) {
    TempDir dir;
    const fs::path file = dir.Path() / "save" / "nested" / "settings.db";
    const std::map<std::string, int> expected = {
        {"Coins", 250}, {"Level", 3}, {"Lowest", INT_MIN}, {"Highest", INT_MAX}, {"Zero", 0}};
    {
        Log log;
        SettingsStore store(file, &log);
        EXPECT_TRUE(store.Persistent());
        EXPECT_EQ(store.Path(), file);
        EXPECT_EQ(store.GetInt("Coins", 42), 42);
        EXPECT_FALSE(store.HasKey("Coins"));

        store.SetInt("Coins", 1); // overwritten below
        for (const auto& [key, value] : expected) store.SetInt(key, value);
        EXPECT_EQ(store.GetInt("Coins", 42), 250);
        EXPECT_TRUE(store.HasKey("Coins"));
        EXPECT_EQ(store.All(), expected);
        EXPECT_TRUE(log.Warnings().empty());
    }
    Log log;
    SettingsStore reopened(file, &log);
    EXPECT_EQ(reopened.All(), expected);
    EXPECT_EQ(reopened.GetInt("Missing", -7), -7);
    EXPECT_TRUE(log.Warnings().empty());
}

TEST(SettingsStore, OddKeysAreStoredAsPlainKeys) {
    TempDir dir;
    const fs::path file = dir.Path() / "settings.db";
    const std::vector<std::string> keys = {
        "",
        "with space",
        "it's",
        "\"double\"",
        "x'); DROP TABLE settings;--",
        "x', 0); DROP TABLE settings;--",
        "Coins\" OR 1=1 --",
        "%_*?",
        "K\xc3\xbc"
        "che",
        std::string("nul\0inside", 10),
    };
    std::map<std::string, int> expected;
    {
        SettingsStore store(file, nullptr);
        int value = 1;
        for (const auto& key : keys) {
            store.SetInt(key, value);
            expected[key] = value++;
        }
    }
    SettingsStore reopened(file, nullptr);
    EXPECT_EQ(reopened.All(), expected);
    for (const auto& [key, value] : expected) EXPECT_EQ(reopened.GetInt(key, -1), value) << key;

    // The table is intact and holds each key verbatim, one row per key.
    const auto stored = QueryFile(file, "SELECT key FROM settings ORDER BY key");
    std::vector<std::string> sortedKeys;
    for (const auto& entry : expected) sortedKeys.push_back(entry.first);
    EXPECT_EQ(stored, sortedKeys);
}

TEST(SettingsStore, MovesKeepTheFileAndInMemoryStoreStaysOffDisk) {
    TempDir dir;
    const fs::path first = dir.Path() / "first.db";
    const fs::path second = dir.Path() / "second.db";
    {
        SettingsStore a(first, nullptr);
        a.SetInt("Coins", 1);
        SettingsStore b(std::move(a));
        b.SetInt("Coins", 2);
        EXPECT_TRUE(b.Persistent());
        EXPECT_EQ(b.Path(), first);

        SettingsStore c(second, nullptr);
        c.SetInt("Level", 5);
        c = std::move(b); // closes second.db, takes over first.db
        c.SetInt("Level", 9);
        EXPECT_EQ(c.GetInt("Coins", 0), 2);
    }
    EXPECT_EQ(SettingsStore(first, nullptr).All(), (std::map<std::string, int>{{"Coins", 2}, {"Level", 9}}));
    EXPECT_EQ(SettingsStore(second, nullptr).All(), (std::map<std::string, int>{{"Level", 5}}));

    SettingsStore memory;
    memory.SetInt("Coins", 3);
    EXPECT_EQ(memory.GetInt("Coins", 0), 3);
    EXPECT_FALSE(memory.Persistent());
    EXPECT_TRUE(memory.Path().empty());
}

bool ReadInt(int fd, int* value) {
    char* out = reinterpret_cast<char*>(value);
    std::size_t got = 0;
    while (got < sizeof *value) {
        const ssize_t n = ::read(fd, out + got, sizeof *value - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A child process writes Coins = previous + 1, + 2, ... and reports each value on a pipe
// after SetInt returns. Killing it at varied moments must never lose a reported write.
TEST(SettingsStore, ReportedWritesSurviveKill) {
    TempDir dir;
    const fs::path file = dir.Path() / "settings.db";
    for (int round = 0; round < 20; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            SettingsStore store(file, nullptr);
            if (!store.Persistent()) ::_exit(1);
            for (int k = store.GetInt("Coins", 0) + 1; k < INT_MAX; ++k) {
                store.SetInt("Coins", k);
                if (::write(fds[1], &k, sizeof k) != static_cast<ssize_t>(sizeof k)) ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        const int reportsBeforeKill = 1 + (round * 7) % 23;
        int last = 0;
        int value = 0;
        for (int i = 0; i < reportsBeforeKill && ReadInt(fds[0], &value); ++i) last = value;
        // Vary the moment within the next write, from at once to a few hundred microseconds.
        ::usleep(static_cast<useconds_t>((round * 37) % 300));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Reports already in the pipe were written before the kill: they count too.
        while (ReadInt(fds[0], &value)) last = value;
        ::close(fds[0]);

        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself in round " << round;
        ASSERT_GT(last, 0) << "round " << round;
        ASSERT_EQ(IntegrityCheck(file), "ok") << "round " << round;
        SettingsStore reopened(file, nullptr);
        const int stored = reopened.GetInt("Coins", 0);
        // The child may have finished one more write without reporting it.
        EXPECT_GE(stored, last) << "round " << round;
        EXPECT_LE(stored, last + 1) << "round " << round;
    }
}

std::string RealDatabase(const fs::path& file) {
    {
        SettingsStore store(file, nullptr);
        for (int i = 0; i < 400; ++i) store.SetInt("Recipe" + std::to_string(i) + "Stars", i);
    } // closing checkpoints the log into the file
    return ReadBytes(file);
}

struct DamageCase {
    const char* name;
    std::string (*make)(const fs::path& file);
};

const DamageCase kDamageCases[] = {
    {"garbage bytes",
     [](const fs::path&) {
         std::string bytes;
         for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
         return bytes;
     }},
    {"clobbered middle",
     [](const fs::path& file) {
         std::string bytes = RealDatabase(file);
         for (std::size_t i = bytes.size() / 4; i < bytes.size() * 3 / 4; ++i) {
             bytes[i] = static_cast<char>(0xA5);
         }
         return bytes;
     }},
    // Only the key index is hit: reading the settings table alone would not notice.
    {"clobbered key index",
     [](const fs::path& file) {
         std::string bytes = RealDatabase(file);
         const auto pageSize = std::stoul(QueryFile(file, "PRAGMA page_size").at(0));
         const auto root = std::stoul(QueryFile(file, "SELECT rootpage FROM sqlite_master WHERE type = 'index'").at(0));
         for (std::size_t i = (root - 1) * pageSize; i < root * pageSize; ++i) {
             bytes.at(i) = static_cast<char>(0x5A);
         }
         return bytes;
     }},
    {"truncated",
     [](const fs::path& file) {
         std::string bytes = RealDatabase(file);
         bytes.resize(bytes.size() / 2);
         return bytes;
     }},
};

TEST(SettingsStore, DamagedFileIsMovedAsideAndReplaced) {
    for (const auto& damage : kDamageCases) {
        SCOPED_TRACE(damage.name);
        TempDir dir;
        const fs::path file = dir.Path() / "settings.db";
        const std::string original = damage.make(file);
        WriteBytes(file, original);
        // A log left by a crash may hold the latest values: it must travel with the file.
        const std::string staleLog = "log left behind by a crash";
        WriteBytes(file.string() + "-wal", staleLog);

        Log log;
        log.SetEcho(false);
        {
            SettingsStore store(file, &log);
            EXPECT_EQ(store.GetInt("Recipe1Stars", -1), -1);
            EXPECT_TRUE(store.All().empty());
            EXPECT_TRUE(store.Persistent());
            store.SetInt("Coins", 3);
        }
        const auto aside = AsideFiles(file);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside.front()), original);
        EXPECT_EQ(ReadBytes(aside.front().string() + "-wal"), staleLog);
        ASSERT_EQ(log.Warnings().size(), 1u);
        EXPECT_NE(log.Warnings().front().find(file.string()), std::string::npos);
        EXPECT_NE(log.Warnings().front().find(aside.front().string()), std::string::npos);

        Log again;
        SettingsStore reopened(file, &again);
        EXPECT_EQ(reopened.All(), (std::map<std::string, int>{{"Coins", 3}}));
        EXPECT_TRUE(again.Warnings().empty());
        EXPECT_EQ(IntegrityCheck(file), "ok");
    }
}

TEST(SettingsStore, DamagedFileNeverReplacesEarlierCopies) {
    TempDir dir;
    const fs::path file = dir.Path() / "settings.db";
    // Earlier copies under every name the next seconds could produce.
    std::vector<fs::path> earlier;
    for (int second = 0; second < 3; ++second) {
        const std::time_t when = std::time(nullptr) + second;
        std::tm local{};
        localtime_r(&when, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        earlier.push_back(file.string() + ".damaged-" + stamp);
        WriteBytes(earlier.back(), "earlier copy");
    }
    WriteBytes(file, "not a database, and long enough to be read as one: " + std::string(600, 'x'));
    const std::string original = ReadBytes(file);

    Log log;
    log.SetEcho(false);
    SettingsStore store(file, &log);
    EXPECT_TRUE(store.Persistent());
    for (const auto& path : earlier) EXPECT_EQ(ReadBytes(path), "earlier copy") << path;
    int holdingOriginal = 0;
    for (const auto& path : AsideFiles(file)) holdingOriginal += ReadBytes(path) == original;
    EXPECT_EQ(holdingOriginal, 1);
    EXPECT_EQ(log.Warnings().size(), 1u);
}

// chmod cannot stop root from writing, so these paths are unwritable in a way that holds
// for root too: the folder is a regular file, or the store file is a folder.
TEST(SettingsStore, UnwritablePathKeepsValuesInMemory) {
    struct Case {
        const char* name;
        fs::path (*prepare)(const fs::path& dir);
    };
    const Case cases[] = {
        {"parent is a regular file",
         [](const fs::path& dir) {
             WriteBytes(dir / "data", "a file, not a folder");
             return dir / "data" / "settings.db";
         }},
        {"store file is a folder",
         [](const fs::path& dir) {
             fs::create_directories(dir / "settings.db");
             return dir / "settings.db";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = c.prepare(dir.Path());
        Log log;
        log.SetEcho(false);
        SettingsStore store(file, &log);
        for (int i = 0; i < 50; ++i) store.SetInt("Coins", i);
        store.SetInt("Level", 4);
        EXPECT_EQ(store.GetInt("Coins", -1), 49);
        EXPECT_EQ(store.GetInt("Level", -1), 4);
        EXPECT_FALSE(store.Persistent());
        ASSERT_EQ(log.Warnings().size(), 1u);
        EXPECT_NE(log.Warnings().front().find(file.string()), std::string::npos);
        EXPECT_TRUE(AsideFiles(file).empty()) << "an unwritable path is not a damaged file";
    }
}

// Makes every write to a regular file fail with EFBIG, as a full disk would, even for
// root. Nothing in the test may print to a file while it is in place.
class FileWritesFail {
public:
    FileWritesFail() {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit none = previous_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FileWritesFail() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileWritesFail(const FileWritesFail&) = delete;
    FileWritesFail& operator=(const FileWritesFail&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(SettingsStore, WriteFaultKeepsValuesAndRecovers) {
    TempDir dir;
    const fs::path file = dir.Path() / "settings.db";
    Log log;
    log.SetEcho(false);
    {
        SettingsStore store(file, &log);
        store.SetInt("Coins", 1);
        ASSERT_TRUE(store.Persistent());

        bool persistentDuringFault = true;
        int coinsDuringFault = 0;
        {
            FileWritesFail fault;
            for (int i = 0; i < 20; ++i) {
                store.SetInt("Coins", 100 + i);
                store.SetInt("Fault" + std::to_string(i), i);
            }
            persistentDuringFault = store.Persistent();
            coinsDuringFault = store.GetInt("Coins", 0);
        }
        EXPECT_FALSE(persistentDuringFault);
        EXPECT_EQ(coinsDuringFault, 119);
        ASSERT_EQ(log.Warnings().size(), 1u);
        EXPECT_NE(log.Warnings()[0].find(file.string()), std::string::npos);

        store.SetInt("After", 5);
        EXPECT_TRUE(store.Persistent());
        ASSERT_EQ(log.Warnings().size(), 2u);
        EXPECT_NE(log.Warnings()[1].find("again"), std::string::npos);
    }
    std::map<std::string, int> expected = {{"Coins", 119}, {"After", 5}};
    for (int i = 0; i < 20; ++i) expected["Fault" + std::to_string(i)] = i;
    EXPECT_EQ(SettingsStore(file, nullptr).All(), expected);
    EXPECT_EQ(IntegrityCheck(file), "ok");
}

} // namespace
