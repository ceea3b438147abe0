#pragma once
// The command line of the brimlow program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<std::string> script;
    std::optional<std::string> dataDir;
    std::optional<std::string> assets;
    std::optional<std::string> scene;
    std::optional<uint32_t> seed;
    std::optional<long> frames;
    std::optional<std::string> screenshot;
    bool autoplay = false;
    bool once = false; // with autoplay: one pass over the levels, then quit
    bool exitAfterFirstFrame = false;
};

// Parses the arguments after the program name. Returns an error message for a bad flag.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& out);

const char* UsageText();

} // namespace app
