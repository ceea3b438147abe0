#pragma once
// Asset references as scene files name them: a path below the assets folder.
// The loader checks that the file exists; the front end turns them into textures and sounds.
#include <string>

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

} // namespace engine
