#include "engine/animation.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"
#include "tween_runner.hpp"

namespace engine {

void RegisterMotionComponents(ComponentRegistry& r) {
    r.Add<AnimationController>("AnimationController");
    r.Add<ParticleSystem>("ParticleSystem");
    // Owns an object's running tweens; attached on demand, never named by scene files.
    r.Add<TweenRunner>("engine.Tweens", false);
}

} // namespace engine
