#pragma once
// A record of what the game asked for (sounds, adverts, addresses, scene loads), stamped
// with the frame clock. Tests and the runner's report read it; nothing in the game does.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class Journal {
public:
    void Add(const std::string& section, nlohmann::json entry, double time) {
        entry["time"] = time;
        sections_[section].push_back(std::move(entry));
    }
    const nlohmann::json& Section(const std::string& name) const {
        static const nlohmann::json kEmpty = nlohmann::json::array();
        auto it = sections_.find(name);
        return it == sections_.end() ? kEmpty : it->second;
    }
    void Clear() { sections_.clear(); }

private:
    std::map<std::string, nlohmann::json> sections_;
};

} // namespace engine
