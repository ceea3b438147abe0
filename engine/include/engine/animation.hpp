#pragma once
// Animation controllers: a small state machine of authored clips, driven by named boolean
// animation flags. Clips and controllers are data under assets/animations/ (see
// ARCHITECTURE.md for the format). A clip animates the object and its children (local
// position, scale, rotation, sprite colour, sprite picture, active flag) and may carry
// events that call a registered method, by name, on the components of the controller's
// object. Controllers advance on the scaled game clock in the per-frame step, only while
// enabled on an active object.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/component.hpp"
#include "engine/registry.hpp"

namespace engine {

struct ControllerAsset;  // a loaded controller file with its clips

// A reference to a controller file as scene files name it ("animations/lift.json").
struct ControllerRef {
    std::string path;
    std::shared_ptr<const ControllerAsset> asset;  // shared: many objects use one file
    bool Empty() const { return path.empty(); }
};
template <> struct FieldTraits<ControllerRef> {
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

    static void Describe(ClassBuilder<AnimationController>& c) { c.Field("controller", &AnimationController::controller); }

private:
    std::unordered_map<std::string, bool> flags_;
    int state_ = -1;
    double time_ = 0;
};

}  // namespace engine
