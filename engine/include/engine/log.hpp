#pragma once
// The debug log: game lines that tests and the runner read back, and engine warnings
// (a damaged store, a missing asset) that also go to standard error.
#include <set>
#include <string>
#include <vector>

namespace engine {

class Log {
public:
    // A plain line of the game's debug log.
    void Debug(std::string line) { lines_.push_back(std::move(line)); }
    // An engine fault worth telling a maintainer: recorded and echoed to standard error
    // unless echo is turned off (tests that provoke faults on purpose).
    void Warn(std::string line);
    // Warn, but only the first time for `key` (a file's full path): a missing picture is
    // told once however often scenes naming it load.
    void WarnOnce(const std::string& key, std::string line);

    const std::vector<std::string>& Lines() const { return lines_; }
    const std::vector<std::string>& Warnings() const { return warnings_; }
    void SetEcho(bool echo) { echo_ = echo; }
    void Clear() {
        lines_.clear();
        warnings_.clear();
        warnedKeys_.clear();
    }

private:
    std::vector<std::string> lines_;
    std::vector<std::string> warnings_;
    std::set<std::string> warnedKeys_;
    bool echo_ = true;
};

} // namespace engine
