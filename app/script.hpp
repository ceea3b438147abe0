#pragma once
// A runner script read and checked: the scene it starts in, its frame length, seed and the
// settings it writes first. Its steps are checked one by one as they are played.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

using Json = nlohmann::json;

struct Script {
    std::string name; // for messages: the file, or what stands for it
    std::string scene;
    double frameTime = 1.0 / 60.0;
    uint32_t seed = 5489u;
    std::vector<std::pair<std::string, int>> store; // written before the first scene loads
    Json steps = Json::array();
};

// Checks a parsed script named `name`; a script that names no scene starts in
// `defaultScene`. Returns the message of the first fault ("NAME: unknown key ..."), and
// nothing of a faulty script is kept.
std::optional<std::string> ReadScript(const Json& json, const std::string& name, const std::string& defaultScene,
                                      Script& out);

// Reads and parses a script file; a missing, unreadable or broken file gives a message
// naming it.
std::optional<std::string> LoadScriptFile(const std::filesystem::path& file, Json& out);

} // namespace app
