#pragma once
// The settings store: integers by string key, persisted in an SQLite file.
// Every read names its default; every write is durable when the call returns.
// A missing, unreadable or damaged file never stops the game: values live in memory,
// the fault is told once on the log with the file's path, and nothing stored is lost.
// A file that cannot be opened or written is tried again at every later write; the first
// that gets through writes every value held in memory. A damaged file is moved aside
// under a new name, never over an earlier copy.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Log;

class SettingsStore {
public:
    // A store that lives only in memory (tests, the runner without a data folder).
    SettingsStore();
    // Opens or creates the store file at `path`; faults go to `log` (may be null).
    SettingsStore(std::filesystem::path path, Log* log);
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    int GetInt(std::string_view key, int defaultValue) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    // Every stored key with its value, sorted by key.
    std::map<std::string, int> All() const;

    // Where later faults are told from now on (may be null); a store opened on another
    // thread with a log of its own is handed to the game's log this way.
    void SetLog(Log* log);

    // The file behind the store; empty for an in-memory store.
    const std::filesystem::path& Path() const;
    // True while writes reach the file (false in memory only, or while the file cannot be
    // opened or written).
    bool Persistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
