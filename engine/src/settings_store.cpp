#include "engine/settings_store.hpp"

#include "engine/log.hpp"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <functional>
#include <system_error>
#include <utility>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Companion files SQLite keeps next to the store. They travel with a damaged file so
// that a stale journal is never replayed into the fresh store.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The first lines of a check report, kept to one log line.
std::string OneLine(std::string text) {
    constexpr std::size_t kLimit = 160;
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    if (text.size() > kLimit) text = text.substr(0, kLimit) + "...";
    return text;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A name beside `path` that no earlier damaged copy already uses.
fs::path AsideName(const fs::path& path) {
    const std::string base = path.string() + ".damaged-" + Timestamp();
    fs::path candidate = base;
    for (int n = 1; Exists(candidate); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

} // namespace

struct SettingsStore::Impl {
    enum class Outcome { Ok, Damaged, Failed };

    fs::path path;
    Log* log = nullptr;
    std::map<std::string, int, std::less<>> cache;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    // Set when the file could not be opened or written: later writes try again, and the
    // first that gets through writes every value held in memory.
    bool writeFault = false;

    Impl() = default;
    Impl(fs::path p, Log* l) : path(std::move(p)), log(l) {}
    ~Impl() {
        // A last try for values that never reached the file; the log may be gone by now.
        if (db == nullptr && writeFault) {
            log = nullptr;
            Reopen();
        }
        Close();
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void Warn(std::string line) const {
        if (log != nullptr) log->Warn(std::move(line));
    }

    std::string Error(int rc) const { return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

    void Close() {
        sqlite3_finalize(upsert);
        upsert = nullptr;
        sqlite3_close(db);
        db = nullptr;
    }

    // Runs a fixed statement (never built from outside input) and returns its first
    // column of the first row in `text`, if any.
    int Query(const char* sql, std::string* text) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                if (text != nullptr) {
                    const auto* value = sqlite3_column_text(stmt, 0);
                    *text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
                }
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        return rc;
    }

    void SetCheckpointOnClose(bool on) { sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, nullptr); }

    Outcome Fail(int rc, std::string* fault) {
        *fault = Error(rc);
        Close();
        return IsDamage(rc) ? Outcome::Damaged : Outcome::Failed;
    }

    // Opens the file for writing; on success `cache` holds exactly what the file holds.
    Outcome TryOpen(std::string* fault) {
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, fault);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 2000);
        // Until the file has passed its check, closing must not fold or drop a log left
        // beside it: if the file is damaged, that log goes aside with it untouched.
        SetCheckpointOnClose(false);

        // Check before anything writes, so a damaged file is moved aside as it was found.
        std::string check;
        rc = Query("PRAGMA quick_check", &check);
        if (rc != SQLITE_OK) return Fail(rc, fault);
        if (check != "ok") {
            *fault = "quick_check: " + OneLine(check);
            Close();
            return Outcome::Damaged;
        }

        SetCheckpointOnClose(true);

        // WAL with FULL sync: a commit is durable after one fsync of the log, where a
        // rollback journal needs several per write.
        if ((rc = Query("PRAGMA journal_mode=WAL", nullptr)) != SQLITE_OK ||
            (rc = Query("PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK ||
            (rc = Query("CREATE TABLE IF NOT EXISTS settings("
                        "key TEXT PRIMARY KEY, value INTEGER NOT NULL)",
                        nullptr)) != SQLITE_OK) {
            return Fail(rc, fault);
        }
        rc = sqlite3_prepare_v2(db,
                                "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                -1, &upsert, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, fault);

        std::map<std::string, int, std::less<>> found;
        sqlite3_stmt* select = nullptr;
        rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &select, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            const int size = sqlite3_column_bytes(select, 0);
            found[std::string(key != nullptr ? key : "", static_cast<std::size_t>(size))] =
                sqlite3_column_int(select, 1);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(select);
        if (rc != SQLITE_DONE) return Fail(rc, fault);
        cache = std::move(found);
        return Outcome::Ok;
    }

    // Moves the damaged file and its companions aside; returns the new name, or empty.
    fs::path MoveAside(std::string* error) {
        const fs::path aside = AsideName(path);
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) {
            *error = ec.message();
            return {};
        }
        for (const char* suffix : kCompanionSuffixes) {
            const fs::path companion = path.string() + suffix;
            if (Exists(companion)) fs::rename(companion, aside.string() + suffix, ec);
        }
        return aside;
    }

    // Reads what a file that cannot be opened for writing holds (a read-only folder), so the
    // game starts with the saved progress. Nothing is written through this connection.
    void ReadOnlyLoad() {
        std::string uri = "file:";
        for (char ch : path.string()) {
            // These would end the file name inside a URI.
            if (ch == '%' || ch == '?' || ch == '#') {
                constexpr const char* kHex = "0123456789ABCDEF";
                const auto byte = static_cast<unsigned char>(ch);
                uri += '%';
                uri += kHex[byte >> 4];
                uri += kHex[byte & 0xf];
            } else {
                uri += ch;
            }
        }
        uri += "?immutable=1";
        for (int attempt = 0; attempt < 2 && cache.empty(); ++attempt) {
            sqlite3* ro = nullptr;
            const int rc = attempt == 0
                               ? sqlite3_open_v2(path.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr)
                               : sqlite3_open_v2(uri.c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            sqlite3_stmt* select = nullptr;
            if (rc == SQLITE_OK &&
                sqlite3_prepare_v2(ro, "SELECT key, value FROM settings", -1, &select, nullptr) == SQLITE_OK) {
                std::map<std::string, int, std::less<>> found;
                int step = SQLITE_ROW;
                while ((step = sqlite3_step(select)) == SQLITE_ROW) {
                    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                    const int size = sqlite3_column_bytes(select, 0);
                    found[std::string(key != nullptr ? key : "", static_cast<std::size_t>(size))] =
                        sqlite3_column_int(select, 1);
                }
                if (step == SQLITE_DONE) cache = std::move(found);
            }
            sqlite3_finalize(select);
            sqlite3_close(ro);
        }
    }

    // A later try to open the file, after it could not be opened: quiet while it still
    // fails. Values set meanwhile win over the file's, and all of them are written.
    void Reopen() {
        auto held = std::move(cache);
        cache.clear();
        if (!OpenOrRecover(true)) {
            cache = std::move(held);
            return;
        }
        for (auto& [key, value] : held) cache.insert_or_assign(key, value);
        if (PutAll() != SQLITE_OK) {
            RollBackIfOpen();
            return;
        }
        writeFault = false;
        Warn("settings store: writes reach " + path.string() + " again");
    }

    void Open() {
        if (!OpenOrRecover(false)) {
            writeFault = true;
            ReadOnlyLoad();
        }
    }

    // Opens the file, moving a damaged one aside; false when it cannot be opened for writing.
    // `quiet` keeps a failure off the log (it was told when it first happened).
    bool OpenOrRecover(bool quiet) {
        const std::string where = path.string();
        std::error_code ec;
        if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
        if (ec) {
            if (!quiet)
                Warn("settings store: cannot create the folder for " + where + " (" + ec.message() +
                     "); keeping settings in memory and retrying");
            return false;
        }

        std::string fault;
        const Outcome outcome = TryOpen(&fault);
        if (outcome == Outcome::Ok) return true;
        if (outcome == Outcome::Failed) {
            if (!quiet)
                Warn("settings store: cannot open " + where + " (" + fault +
                     "); keeping settings in memory and retrying");
            return false;
        }

        std::string error;
        const fs::path aside = MoveAside(&error);
        if (aside.empty()) {
            if (!quiet)
                Warn("settings store: " + where + " is damaged (" + fault + ") and cannot be moved aside (" + error +
                     "); keeping settings in memory and retrying");
            return false;
        }
        std::string freshFault;
        if (TryOpen(&freshFault) != Outcome::Ok) {
            Warn("settings store: " + where + " is damaged (" + fault + "); moved it to " + aside.string() +
                 " but cannot start a new store (" + freshFault + "); keeping settings in memory and retrying");
            return false;
        }
        Warn("settings store: " + where + " is damaged (" + fault + "); moved it to " + aside.string() +
             " and started with defaults");
        return true;
    }

    int Put(std::string_view key, int value) {
        sqlite3_reset(upsert);
        // An empty view may carry no pointer; bind it as an empty key, not as NULL.
        const char* text = key.data() != nullptr ? key.data() : "";
        sqlite3_bind_text(upsert, 1, text, static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert, 2, value);
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    void RollBackIfOpen() {
        if (sqlite3_get_autocommit(db) == 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    // One committed transaction with every cached value: after a fault, nothing set
    // while the file was out of reach is lost.
    int PutAll() {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (auto it = cache.begin(); rc == SQLITE_OK && it != cache.end(); ++it) {
            rc = Put(it->first, it->second);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return rc;
    }

    void Write(std::string_view key, int value) {
        if (path.empty()) return; // in memory only
        if (db == nullptr) {
            Reopen();
            return;
        }
        // Keys longer than SQLite can bind stay in memory only; no player key comes close.
        if (key.size() > static_cast<std::size_t>(INT_MAX)) return;
        const int rc = writeFault ? PutAll() : Put(key, value);
        if (rc == SQLITE_OK) {
            if (writeFault) {
                writeFault = false;
                Warn("settings store: writes reach " + path.string() + " again");
            }
            return;
        }
        const std::string fault = Error(rc);
        RollBackIfOpen();
        if (!writeFault) {
            writeFault = true;
            Warn("settings store: cannot write to " + path.string() + " (" + fault +
                 "); keeping settings in memory and retrying");
        }
    }
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

SettingsStore::SettingsStore(std::filesystem::path path, Log* log)
    : impl_(std::make_unique<Impl>(std::move(path), log)) {
    impl_->Open();
}

SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

// A moved-from store answers with defaults and ignores writes instead of crashing.
int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    if (!impl_) return defaultValue;
    const auto it = impl_->cache.find(key);
    return it != impl_->cache.end() ? it->second : defaultValue;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    if (!impl_) return;
    impl_->cache.insert_or_assign(std::string(key), value);
    impl_->Write(key, value);
}

bool SettingsStore::HasKey(std::string_view key) const { return impl_ && impl_->cache.find(key) != impl_->cache.end(); }

std::map<std::string, int> SettingsStore::All() const {
    if (!impl_) return {};
    return {impl_->cache.begin(), impl_->cache.end()};
}

void SettingsStore::SetLog(Log* log) {
    if (impl_) impl_->log = log;
}

const std::filesystem::path& SettingsStore::Path() const {
    static const std::filesystem::path none;
    return impl_ ? impl_->path : none;
}

bool SettingsStore::Persistent() const { return impl_ && impl_->db != nullptr && !impl_->writeFault; }

} // namespace engine
