#include "engine/animation.hpp"
#include "engine/registry.hpp"

namespace engine {

void RegisterMotionComponents(ComponentRegistry& r) { r.Add<AnimationController>("AnimationController"); }

} // namespace engine
