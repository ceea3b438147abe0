#pragma once
// The hidden component that owns an object's running tweens. Tween:: attaches it on demand;
// it goes with its object, pauses while the object is inactive and runs in the per-frame
// step on the scaled clock.
#include <cstdint>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/tween.hpp"

namespace engine {

class TweenRunner : public Component {
public:
    enum class Kind { Move, Scale }; // one running tween of each kind per object

    struct Running {
        Kind kind = Kind::Move;
        Vec3 from, to;
        bool relative = false; // scale-by: `factors` times the scale at the start
        Vec3 factors{1, 1, 1};
        double time = Tween::kDefaultTime;
        double delayLeft = 0;
        double elapsed = 0;
        EaseType ease = Tween::kDefaultEase;
        LoopType loop = LoopType::none;
        bool begun = false;      // the delay is over and `from` is taken
        uint64_t startFrame = 0; // first moves in the frame after the one it was started in
    };

    // Replaces the running tween of the same kind.
    void Start(Running tween);
    void StopAll() { tweens_.clear(); }
    bool Busy() const { return !tweens_.empty(); }

    void OnFrame() override;

private:
    void Begin(Running& t);
    void Set(const Running& t, Vec3 value);
    bool Step(Running& t, double dt); // true when it has finished

    std::vector<Running> tweens_;
};

} // namespace engine
