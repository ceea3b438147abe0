#pragma once
// Tweens: move an object to a position, scale it to a scale, or scale it by factors over a
// time, with an ease curve and a loop type. Tweens run in the per-frame step on the scaled
// game clock and end with their object. A new tween of the same kind on an object replaces
// the one running.
//
//   engine::Tween::MoveTo(bun, {{"position", Vec3{0, y, z}}, {"time", 1.5f}, {"easeType", EaseType::linear}});
//   engine::Tween::ScaleTo(dialog, Vec3{1, 1, 1}, 0.5f);
//   engine::Tween::ScaleBy(button, {{"x", 0.9f}, {"y", 0.9f}, {"easeType", EaseType::easeInOutBack},
//                                  {"looptype", LoopType::pingPong}});
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class SceneObject;

enum class EaseType { linear, easeInOutBack, easeInOutBounce, easeOutQuad };
enum class LoopType { none, loop, pingPong };

// Evaluates an ease curve at t in [0, 1] (0 gives 0, 1 gives 1).
float Ease(EaseType type, float t);

// The key/value form of a tween's arguments. Keys: "position" (Vec3), "scale" (Vec3),
// "x", "y", "z" (factors of scale-by), "time" (seconds), "delay" (seconds),
// "easeType" (EaseType), "looptype" (LoopType).
using TweenValue = std::variant<float, Vec3, EaseType, LoopType>;
class TweenArgs {
public:
    TweenArgs(std::initializer_list<std::pair<std::string, TweenValue>> pairs) : pairs_(pairs) {}
    template <typename T>
    T Get(const std::string& key, T fallback) const {
        for (const auto& [k, v] : pairs_)
            if (k == key)
                if (const T* p = std::get_if<T>(&v)) return *p;
        return fallback;
    }
    bool Has(const std::string& key) const {
        for (const auto& p : pairs_)
            if (p.first == key) return true;
        return false;
    }

private:
    std::vector<std::pair<std::string, TweenValue>> pairs_;
};

struct Tween {
    // Defaults when an argument is not given.
    static constexpr float kDefaultTime = 1.0f;
    static constexpr EaseType kDefaultEase = EaseType::easeOutQuad;

    static void MoveTo(SceneObject& obj, const TweenArgs& args);
    static void ScaleTo(SceneObject& obj, const TweenArgs& args);
    static void ScaleTo(SceneObject& obj, Vec3 scale, float time);
    static void ScaleBy(SceneObject& obj, const TweenArgs& args);
    // Stops every tween on the object where it stands.
    static void Stop(SceneObject& obj);
    static bool IsRunning(const SceneObject& obj);
};

} // namespace engine
