#pragma once
// Plays the steps of a runner script a frame at a time. Before each frame, `NextFrame`
// runs the steps that take no frame (snapshots, screenshots), starts the next step once
// the last one has had all its frames, and hands the world the input of the coming frame;
// after the world has run that frame, `FrameDone` lets go of what lasts one frame. The
// headless runner and the window's demo both play scripts through this class, so a script
// does the same frame for frame in both.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"

namespace app {

using Json = nlohmann::json;

class ScriptPlayer {
public:
    // Writes a picture of the current frame; returns an error message, empty when written.
    using Screenshot = std::function<std::string(engine::World&, const std::filesystem::path&)>;

    // `steps` is the script's step array, `name` names the script in messages. The world
    // must outlive the player.
    ScriptPlayer(engine::World& world, Json steps, std::string name, double frameTime, Screenshot screenshot = {});

    // Readies the next frame. False when the script has ended or a step has failed (see
    // Failed and Error); then the world is not to be run for this player.
    bool NextFrame();
    // After the world has run the frame that NextFrame readied.
    void FrameDone();
    // Stops the script with a fault met while running the current step's frame.
    void Fail(const std::string& why);

    bool Failed() const { return !error_.empty(); }
    // "NAME, step 3: tap: no active object ..." once a step has failed.
    const std::string& Error() const { return error_; }
    // Frames run so far.
    long Frames() const { return frames_; }
    double FrameTime() const { return frameTime_; }
    // Every snapshot step's record, by name.
    const Json& Snapshots() const;
    // The same, taken out of the player (which then holds none).
    Json TakeSnapshots();
    // The input the player gives the world; the pointer in world units.
    const engine::InputState& Input() const { return input_; }
    engine::Vec3 PointerInWorld() const { return pointer_; }

private:
    // The step being played: how many frames it has and what each of them does.
    struct Running {
        enum class Kind { Hold, Pointer, Drag, Key } kind = Kind::Hold;
        long total = 0; // frames of the step
        long done = 0;  // frames run
        // Pointer: one frame at `to`. Drag: a press at `from`, `total - 2` moves to `to`,
        // a release at `to`.
        engine::Vec3 from{}, to{};
        bool press = false, held = false, release = false;
        uint32_t key = 0; // Key: the key's bit, held for the step's frames
    };

    void Start(const Json& step);
    void Ready();
    void Pointer(engine::Vec3 at, bool pressed, bool held, bool released);
    long FramesFor(double seconds) const;
    engine::SceneObject& Select(const Json& sel, const char* what);
    engine::Button& SelectButton(const Json& sel);
    engine::Vec2 ToScreen(engine::Vec3 world);
    engine::Vec3 PointOf(const engine::SceneObject& obj);
    engine::Vec3 PointArg(const Json& v, const char* what);
    std::string StepLabel() const;

    engine::World& world_;
    Json steps_;
    std::string name_;
    double frameTime_;
    Screenshot screenshot_;
    size_t next_ = 0;    // the next step to start
    size_t current_ = 0; // the step being played, from 1; 0 before the first
    bool running_ = false;
    Running step_;
    engine::InputState input_;
    engine::Vec3 pointer_{};
    long frames_ = 0;
    // A snapshot describes every object, and as JSON that is hundreds of bytes an object in
    // small blocks: a snapshot is kept packed (MessagePack) until the snapshots are read,
    // which unpacks them into `snapshots_`. A packed one is newer than an unpacked one.
    mutable std::map<std::string, std::vector<std::uint8_t>> packedSnapshots_;
    mutable Json snapshots_ = Json::object();
    std::string error_;
};

} // namespace app
