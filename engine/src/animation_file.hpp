#pragma once
// Controller files as loaded: flags with defaults, states with their clips and transitions.
// The format is described in docs/animations.md.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/registry.hpp"

namespace engine {

enum class TrackProperty { Position, Scale, Rotation, Color, Sprite, Active };

struct ClipKey {
    double time = 0;
    std::array<float, 4> value{}; // position / scale xyz, rotation z, colour rgba, active 0 or 1
    std::string sprite;           // sprite tracks
};

struct ClipTrack {
    std::string path; // "" for the controller's own object, else "Child/Grandchild"
    TrackProperty property = TrackProperty::Position;
    std::vector<ClipKey> keys; // sorted by time, at least one
};

struct ClipEvent {
    double time = 0;
    std::string method;
    MethodArg arg; // monostate, string, int, float or bool
};

struct Clip {
    double duration = 0;
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events; // sorted by time
};

struct StateTransition {
    int to = 0;
    std::vector<std::pair<int, bool>> when; // flag index, wanted value; all must hold
    bool atEnd = false;                     // also waits until the clip has played through once
};

struct ControllerState {
    std::string name;
    Clip clip;
    bool loop = false;
    std::vector<StateTransition> transitions; // the first that holds is taken
};

struct ControllerAsset {
    std::string path; // as scene files name it
    std::vector<std::pair<std::string, bool>> flags;
    std::vector<ControllerState> states;
    int entry = 0;

    int FindFlag(std::string_view name) const;
    int FindState(std::string_view name) const;
};

// Reads and checks a controller file (and the clip files it names). Sprite paths are checked
// through `ctx`. Throws FieldError naming the file and what is wrong.
std::shared_ptr<const ControllerAsset> ReadControllerFile(const std::filesystem::path& assets, const std::string& path,
                                                          LoadContext& ctx);

} // namespace engine
