#pragma once
// Animation controllers: a small state machine of authored clips, driven by named boolean
// animation flags. Clips and controllers are data under assets/animations/ (see
// docs/animations.md for the format). A clip animates the object and its children (local
// position, scale, rotation, sprite colour, sprite picture, active flag) and may carry
// events that call a registered method, by name, on the components of the controller's
// object; each event runs once per pass of its clip. Controllers advance on the scaled game
// clock in the per-frame step, only while enabled on an active object; a disabled one keeps
// its state and time and goes on from there when enabled again.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/component.hpp"
#include "engine/registry.hpp"

namespace engine {

struct ControllerAsset; // a loaded controller file with its clips
struct ControllerState;
struct Clip;
struct ClipEvent;
struct StateTransition;

// A reference to a controller file as scene files name it ("animations/lift.json").
struct ControllerRef {
    std::string path;
    std::shared_ptr<const ControllerAsset> asset; // shared: many objects use one file
    bool Empty() const { return path.empty(); }
};
template <>
struct FieldTraits<ControllerRef> {
    static constexpr const char* kName = "animation controller";
    static void Read(const Json& j, ControllerRef& v, LoadContext& ctx);
};

class AnimationController : public Component {
public:
    ControllerRef controller;

    // Animation flags. Setting one the controller does not declare is ignored (and logged
    // once), as reading it gives false.
    void SetBool(std::string_view flag, bool value);
    bool GetBool(std::string_view flag) const;
    // The state the controller is in, and how far into its clip (seconds).
    const std::string& StateName() const;
    double StateTime() const;

    void OnCreate() override;
    void OnFrame() override;

    static void Describe(ClassBuilder<AnimationController>& c) {
        c.Field("controller", &AnimationController::controller);
    }

private:
    // Starts over in the entry state, with the flags at their defaults, whenever `controller`
    // names another file than the one running.
    void Bind();
    void Enter(int state);
    bool Holds(const StateTransition& t) const;
    void Advance(const ControllerState& state, double dt, std::vector<const ClipEvent*>& due);
    void Apply(const Clip& clip);
    void Fire(const ClipEvent& event);
    SceneObject* Target(const std::string& path) const;
    void WarnOnce(const std::string& key, const std::string& line);

    std::unordered_map<std::string, bool> flags_;
    int state_ = -1;
    double time_ = 0;
    std::shared_ptr<const ControllerAsset> bound_;
    bool passStart_ = true; // events at the play head's time are still due
    bool ended_ = false;    // the state's clip has played through at least once
    std::vector<std::string> warned_;
};

} // namespace engine
