/*
 * Stores timestamped JSON entries in named sections, packed as MessagePack until a section is
 * first read. Add appends an entry's bytes and their end offset; once Section has unpacked a part,
 * Add pushes to its JSON array instead. Take hands the array over and erases the section, so
 * references from Section die with it.
 */
#include "engine/journal.hpp"

namespace engine {

void Journal::Add(const std::string& section, nlohmann::json entry, double time) {
    entry["time"] = time;
    Part& part = sections_[section];
    if (part.json) {
        part.json->push_back(std::move(entry));
        return;
    }
    nlohmann::json::to_msgpack(entry, part.packed);
    part.ends.push_back(part.packed.size());
}

nlohmann::json Journal::Unpack(Part& part) {
    nlohmann::json out = nlohmann::json::array();
    out.get_ref<nlohmann::json::array_t&>().reserve(part.ends.size());
    std::size_t begin = 0;
    // Each entry starts where the previous one ended: ends {5, 12} give bytes [0, 5) and [5, 12).
    for (std::size_t end : part.ends) {
        out.push_back(nlohmann::json::from_msgpack(part.packed.begin() + static_cast<std::ptrdiff_t>(begin),
                                                   part.packed.begin() + static_cast<std::ptrdiff_t>(end)));
        begin = end;
    }
    part.packed = {};
    part.ends = {};
    return out;
}

const nlohmann::json& Journal::Section(const std::string& name) const {
    static const nlohmann::json kEmpty = nlohmann::json::array();
    auto it = sections_.find(name);
    // An unknown name yields the shared empty array and creates no section.
    if (it == sections_.end()) return kEmpty;
    Part& part = it->second;
    if (!part.json) part.json = Unpack(part);
    return *part.json;
}

nlohmann::json Journal::Take(const std::string& name) {
    auto it = sections_.find(name);
    if (it == sections_.end()) return nlohmann::json::array();
    nlohmann::json out = it->second.json ? std::move(*it->second.json) : Unpack(it->second);
    sections_.erase(it);
    return out;
}

} // namespace engine
