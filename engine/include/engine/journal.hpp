#pragma once
// A record of what the game asked for (sounds, adverts, addresses, scene loads), stamped
// with the frame clock. Tests and the runner's report read it; nothing in the game does.
//
// A long session asks for thousands of sounds, and a JSON object per entry costs hundreds
// of bytes in small blocks, so a section's entries are kept packed (MessagePack, one
// buffer) until someone reads the section. The first read unpacks it into JSON and the
// section stays JSON from then on, so the reference Section returns follows later entries.
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Journal {
public:
    void Add(const std::string& section, nlohmann::json entry, double time);
    // The section's entries in order (an empty array for a section never written).
    const nlohmann::json& Section(const std::string& name) const;
    // The section's entries in order, taken out of the journal (which then holds none of
    // them): the runner's report takes them once at the end instead of copying them.
    nlohmann::json Take(const std::string& name);
    void Clear() { sections_.clear(); }

private:
    struct Part {
        std::vector<std::uint8_t> packed;   // the entries not read yet, one after another
        std::vector<std::size_t> ends;      // where each packed entry ends
        std::optional<nlohmann::json> json; // the section once read
    };
    static nlohmann::json Unpack(Part& part);

    mutable std::map<std::string, Part> sections_;
};

} // namespace engine
