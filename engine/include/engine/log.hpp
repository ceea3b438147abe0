#pragma once
// The debug log: game lines that tests and the runner read back, and engine warnings
// (a damaged store, a missing asset) that also go to standard error.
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

    const std::vector<std::string>& Lines() const { return lines_; }
    const std::vector<std::string>& Warnings() const { return warnings_; }
    void SetEcho(bool echo) { echo_ = echo; }
    void Clear() {
        lines_.clear();
        warnings_.clear();
    }

private:
    std::vector<std::string> lines_;
    std::vector<std::string> warnings_;
    bool echo_ = true;
};

} // namespace engine
