#include "script.hpp"

#include <fstream>
#include <limits>
#include <sstream>

namespace app {

std::optional<std::string> ReadScript(const Json& json, const std::string& name, const std::string& defaultScene,
                                      Script& out) {
    auto fault = [&](const std::string& why) { return std::optional<std::string>(name + ": " + why); };
    if (!json.is_object()) return fault("a script is one JSON object");
    for (auto& [key, value] : json.items())
        if (key != "scene" && key != "frame_time" && key != "seed" && key != "store" && key != "steps" &&
            key != "comment")
            return fault("unknown key \"" + key + "\"");
    Script s;
    s.name = name;
    if (json.contains("frame_time")) {
        const Json& ft = json["frame_time"];
        if (!ft.is_number() || !(ft.get<double>() > 0) || ft.get<double>() > 10)
            return fault("frame_time must be a number of seconds above 0");
        s.frameTime = ft.get<double>();
    }
    if (json.contains("seed")) {
        const Json& seed = json["seed"];
        if (!seed.is_number_unsigned() || seed.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
            return fault("seed must be a whole number >= 0");
        s.seed = seed.get<uint32_t>();
    }
    if (json.contains("store")) {
        const Json& store = json["store"];
        if (!store.is_object()) return fault("store must map keys to whole numbers");
        for (auto& [key, value] : store.items()) {
            if (!value.is_number_integer()) return fault("store value of \"" + key + "\" must be a whole number");
            // The store keeps 32-bit numbers; a larger one would be cut short without a word.
            bool fits = value.is_number_unsigned()
                            ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                            : value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                  value.get<int64_t>() <= std::numeric_limits<int>::max();
            if (!fits)
                return fault("store value of \"" + key + "\" must be a whole number from -2147483648 to 2147483647");
            s.store.emplace_back(key, value.get<int>());
        }
    }
    s.scene = defaultScene;
    if (json.contains("scene")) {
        if (!json["scene"].is_string()) return fault("scene must be a scene name");
        s.scene = json["scene"].get<std::string>();
    }
    if (json.contains("steps")) {
        if (!json["steps"].is_array()) return fault("steps must be an array");
        s.steps = json["steps"];
    }
    out = std::move(s);
    return std::nullopt;
}

std::optional<std::string> LoadScriptFile(const std::filesystem::path& file, Json& out) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    if (!in || std::filesystem::is_directory(file, ec))
        return file.string() + ": cannot read the script file (missing or unreadable)";
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        out = Json::parse(buf.str());
    } catch (const Json::parse_error& e) {
        return file.string() + ": broken JSON at byte " + std::to_string(e.byte);
    }
    return std::nullopt;
}

} // namespace app
