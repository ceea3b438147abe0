#include "engine/settings_store.hpp"

#include "engine/log.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// SQLite's full check as a fresh process would run it after a crash: opened for writing
// (not creating), so a log left by the dead writer is recovered first, as every reopen does.
std::string CheckAfterCrash(const fs::path& path) {
    std::string answer;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        answer = text != nullptr ? text : "";
    } else {
        answer = std::string("no answer: ") + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return answer;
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

// How many times the kill harness kills its writer: 30 by default, more for a long run
// (BRIMLOW_KILL_ROUNDS=1000).
int KillRounds() {
    const char* env = std::getenv("BRIMLOW_KILL_ROUNDS");
    const int rounds = env != nullptr ? std::atoi(env) : 0;
    return rounds > 0 ? rounds : 30;
}

// A writer child sets two keys per step (Coins = k, and slot k % 16 = k) and reports k on
// a pipe once both calls have returned; it is killed at a random moment. After every kill
// the file passes SQLite's full check and holds every reported write. Each child starts at
// the stored Coins + 1, so values only grow and "holds the write" means "holds it or later".
TEST(SettingsStore, KillAtRandomMomentsKeepsEveryReportedWrite) {
    TempDir dir;
    const fs::path file = dir.Path() / "settings.db";
    const unsigned seed = static_cast<unsigned>(std::time(nullptr));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 30000); // microseconds before the kill
    constexpr int kSlots = 16;
    std::map<int, int> reportedSlot; // slot -> the latest reported write to it
    int last = 0;                    // the latest reported write of all rounds
    int stored = 0;                  // Coins as found after the previous round
    const int rounds = KillRounds();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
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
                store.SetInt("Slot" + std::to_string(k % kSlots), k);
                if (::write(fds[1], &k, sizeof k) != static_cast<ssize_t>(sizeof k)) ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Reports still in the pipe were written before the kill: they count too.
        int value = 0;
        while (ReadInt(fds[0], &value)) {
            last = value;
            reportedSlot[value % kSlots] = value;
        }
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
        if (!fs::exists(file)) {
            ASSERT_EQ(last, 0) << "writes were reported but there is no file";
            continue; // killed before it made the file
        }
        ASSERT_EQ(CheckAfterCrash(file), "ok");
        Log log;
        SettingsStore reopened(file, &log);
        EXPECT_TRUE(log.Warnings().empty());
        const int coins = reopened.GetInt("Coins", 0);
        // At most one step past what was reported or found before may be there unreported.
        const int known = std::max(last, stored);
        EXPECT_GE(coins, known);
        EXPECT_LE(coins, known + 1);
        stored = coins;
        for (const auto& [slot, wrote] : reportedSlot) {
            const int found = reopened.GetInt("Slot" + std::to_string(slot), 0);
            EXPECT_GE(found, wrote) << "Slot" << slot;
            EXPECT_EQ(found % kSlots, slot) << "Slot" << slot << " holds another slot's value";
        }
    }
    EXPECT_GT(last, 0) << "no write was reported in " << rounds << " rounds";
}

// A store whose folder cannot be made (a file stands where it should be) starts in memory
// and takes up the file as soon as the folder can be made: at the next write, or at the
// latest when the store closes.
TEST(SettingsStore, AStoreThatCouldNotOpenWritesThroughOnceItCan) {
    for (const bool writeAfter : {true, false}) {
        SCOPED_TRACE(writeAfter ? "a write after the folder appears" : "no write after the folder appears");
        TempDir dir;
        const fs::path folder = dir.Path() / "data";
        const fs::path file = folder / "settings.db";
        WriteBytes(folder, "a file where the data folder goes");
        Log log;
        log.SetEcho(false);
        {
            SettingsStore store(file, &log);
            store.SetInt("Coins", 120);
            store.SetInt("Level", 3);
            EXPECT_FALSE(store.Persistent());
            EXPECT_EQ(store.GetInt("Coins", 0), 120);
            ASSERT_EQ(log.Warnings().size(), 1u);
            EXPECT_NE(log.Warnings()[0].find(file.string()), std::string::npos) << log.Warnings()[0];

            fs::remove(folder);
            fs::create_directories(folder);
            if (writeAfter) {
                store.SetInt("SoundOn", 0);
                EXPECT_TRUE(store.Persistent());
                ASSERT_EQ(log.Warnings().size(), 2u);
                EXPECT_NE(log.Warnings()[1].find("again"), std::string::npos) << log.Warnings()[1];
            }
        }
        std::map<std::string, int> expected = {{"Coins", 120}, {"Level", 3}};
        if (writeAfter) expected["SoundOn"] = 0;
        EXPECT_EQ(SettingsStore(file, nullptr).All(), expected);
        EXPECT_EQ(IntegrityCheck(file), "ok");
    }
}

// Keeps a folder from taking new entries: chmod 0555, or for root (whom chmod does not
// stop) the file system's immutable flag. Undone when it goes out of scope.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
        ::chmod(folder_.c_str(), 0555);
        if (Blocked()) return;
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            ::close(fd);
        }
    }
    ~ReadOnlyFolder() { Lift(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when a new file cannot be made in the folder.
    bool Blocked() const {
        const fs::path probe = folder_ / "probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    void Lift() {
        if (immutable_) {
            const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
            immutable_ = false;
        }
        ::chmod(folder_.c_str(), 0755);
    }

private:
    fs::path folder_;
    bool immutable_ = false;
};

// The data folder turns read-only with a saved store in it: the game starts with the saved
// values, keeps new ones in memory, tells the log once, and writes all of them through when
// the folder is writable again.
TEST(SettingsStore, ReadOnlyFolderKeepsSavedValuesAndWritesThroughLater) {
    TempDir dir;
    const fs::path folder = dir.Path() / "data ?#%41";
    const fs::path file = folder / "settings.db";
    {
        SettingsStore first(file, nullptr);
        first.SetInt("Coins", 7);
        first.SetInt("Level", 2);
    }
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.Blocked()) GTEST_SKIP() << "neither chmod nor the immutable flag stops writes to " << folder;

    Log log;
    log.SetEcho(false);
    {
        SettingsStore store(file, &log);
        EXPECT_FALSE(store.Persistent());
        EXPECT_EQ(store.GetInt("Coins", 0), 7);
        EXPECT_EQ(store.GetInt("Level", 0), 2);
        for (int i = 0; i < 30; ++i) store.SetInt("Coins", 100 + i);
        EXPECT_EQ(store.GetInt("Coins", 0), 129);
        EXPECT_FALSE(store.Persistent());
        ASSERT_EQ(log.Warnings().size(), 1u);
        EXPECT_NE(log.Warnings()[0].find(file.string()), std::string::npos) << log.Warnings()[0];

        readOnly.Lift();
        store.SetInt("MusicOn", 0);
        EXPECT_TRUE(store.Persistent());
        ASSERT_EQ(log.Warnings().size(), 2u);
        EXPECT_NE(log.Warnings()[1].find("again"), std::string::npos) << log.Warnings()[1];
    }
    EXPECT_EQ(SettingsStore(file, nullptr).All(),
              (std::map<std::string, int>{{"Coins", 129}, {"Level", 2}, {"MusicOn", 0}}));
    EXPECT_EQ(IntegrityCheck(file), "ok");
    EXPECT_TRUE(AsideFiles(file).empty()) << "a read-only folder is not a damaged file";
}

// A disk that is full from the start, in a child process (the file size limit is the
// child's alone): the store runs in memory and writes through once there is room.
TEST(SettingsStore, FullDiskAtStartRunsInMemoryUntilThereIsRoom) {
    TempDir dir;
    const fs::path file = dir.Path() / "settings.db";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log log;
        log.SetEcho(false);
        int code = 0;
        {
            FileWritesFail full;
            SettingsStore store(file, &log);
            store.SetInt("Coins", 40);
            store.SetInt("HightScore", 12);
            if (store.Persistent() || store.GetInt("Coins", 0) != 40) code = 10;
            if (log.Warnings().size() != 1) code = 11;
            rlimit room{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &room);
            store.SetInt("Level", 5);
            if (code == 0 && !store.Persistent()) code = 12;
            if (code == 0 && log.Warnings().size() != 2) code = 13;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 10: written during the fault or value lost; 11: not told once; 12, 13: no recovery.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(SettingsStore(file, nullptr).All(),
              (std::map<std::string, int>{{"Coins", 40}, {"HightScore", 12}, {"Level", 5}}));
    EXPECT_EQ(IntegrityCheck(file), "ok");
}

// Damage found twice in the same second keeps both damaged copies.
TEST(SettingsStore, ASecondDamageKeepsTheFirstDamagedCopy) {
    TempDir dir;
    const fs::path file = dir.Path() / "settings.db";
    std::vector<std::string> damaged;
    for (int time = 0; time < 2; ++time) {
        damaged.push_back("damage number " + std::to_string(time) + std::string(700, static_cast<char>('a' + time)));
        WriteBytes(file, damaged.back());
        Log log;
        log.SetEcho(false);
        SettingsStore store(file, &log);
        EXPECT_TRUE(store.All().empty());
        store.SetInt("Coins", time);
        ASSERT_EQ(log.Warnings().size(), 1u);
        EXPECT_NE(log.Warnings()[0].find("damaged"), std::string::npos) << log.Warnings()[0];
    }
    std::vector<std::string> kept;
    for (const auto& path : AsideFiles(file)) kept.push_back(ReadBytes(path));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, damaged);
}

} // namespace
