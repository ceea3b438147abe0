/*
 * Collects warnings in order, echoing them to stderr when enabled; WarnOnce drops lines whose key
 * was already seen.
 */
#include "engine/log.hpp"

#include <cstdio>

namespace engine {

void Log::Warn(std::string line) {
    if (echo_) std::fprintf(stderr, "brimlow: %s\n", line.c_str());
    warnings_.push_back(std::move(line));
}

void Log::WarnOnce(const std::string& key, std::string line) {
    if (warnedKeys_.insert(key).second) Warn(std::move(line));
}

} // namespace engine
