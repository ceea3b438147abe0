#pragma once
// Asset references as scene files name them: a path below the assets folder.
// The loader checks every path a data file names with AssetPathFault; a missing or
// damaged picture or sound is told once on the log and draws nothing or stays silent.
// The front end turns them into textures and sounds.
#include <string>
#include <string_view>

namespace engine {

struct Sprite {
    std::string path; // e.g. "art/chilli.svg"; empty = no sprite
    bool Empty() const { return path.empty(); }
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

struct AudioClip {
    std::string path;   // e.g. "sounds/click.wav"
    double seconds = 0; // length, read from the file when the scene loads
    bool Empty() const { return path.empty(); }
    friend bool operator==(const AudioClip&, const AudioClip&) = default;
};

// Why `path`, as a data file names another file, may not be read: empty when it is a plain
// relative path that stays below the assets folder (no "..", not absolute, no NUL, no
// backslash). The one check for every path read from files or input.
std::string AssetPathFault(std::string_view path);

// `path` in quotes with control characters (a NUL among them) written as \xNN, for messages.
std::string QuotedPath(std::string_view path);

} // namespace engine
