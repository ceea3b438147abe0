/*
 * Moves and scales scene objects over time. Each call turns its arguments into a Running record
 * and hands it to the runner on the object, which is attached on first use. The runner takes the
 * start value when the delay is over, then advances the record frame by frame until it ends, is
 * replaced by one of its kind or is stopped. Looping records have no end of their own.
 */
#include "engine/tween.hpp"

#include <cmath>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "tween_runner.hpp"

namespace engine {

namespace {

// Step measures the delay against this in seconds, but progress as a share of one cycle.
constexpr double kTimeEpsilon = 1e-6; // absorbs rounding in summed frame times

// Four parabolas that meet at height 1: at t = 1 / 2.75 the first gives 1 and the second gives
// 0.25 + 0.75.
float BounceOut(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// from + (to - from) * e, landing exactly on the ends at 0 and 1; e may overshoot.
Vec3 Mix(Vec3 from, Vec3 to, float e) {
    if (e == 0) return from;
    if (e == 1) return to;
    return from + (to - from) * e;
}

TweenRunner& RunnerOf(SceneObject& obj) {
    if (auto* r = obj.GetComponent<TweenRunner>()) return *r;
    return *obj.AddComponent<TweenRunner>();
}

TweenRunner::Running Common(const SceneObject& obj, const TweenArgs& args, TweenRunner::Kind kind) {
    TweenRunner::Running t;
    t.kind = kind;
    t.time = args.Get<float>("time", Tween::kDefaultTime);
    t.delayLeft = args.Get<float>("delay", 0.0f);
    t.ease = args.Get<EaseType>("easeType", Tween::kDefaultEase);
    t.loop = args.Get<LoopType>("looptype", LoopType::none);
    // The negated test also catches a time that is not a number.
    if (!(t.time > 0)) t.loop = LoopType::none; // nothing to repeat
    t.startFrame = obj.GetWorld().Time().frame;
    return t;
}

} // namespace

// The input is held to 0..1 but the result is not: easeInOutBack at t = 0.25 gives about -0.1, a
// small move backwards first.
float Ease(EaseType type, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (type) {
        case EaseType::linear: return t;
        case EaseType::easeOutQuad: return 1 - (1 - t) * (1 - t);
        case EaseType::easeInOutBack: {
            constexpr float s = 1.70158f * 1.525f;
            float u = t * 2;
            if (u < 1) return 0.5f * (u * u * ((s + 1) * u - s));
            u -= 2;
            return 0.5f * (u * u * ((s + 1) * u + s) + 2);
        }
        case EaseType::easeInOutBounce:
            if (t < 0.5f) return 0.5f * (1 - BounceOut(1 - 2 * t));
            return 0.5f * BounceOut(2 * t - 1) + 0.5f;
    }
    return t;
}

// ---------------------------------------------------------------- the runner

void TweenRunner::Start(Running tween) {
    // The old tween goes without its end value being set, so the new one starts from wherever the
    // object stands now.
    std::erase_if(tweens_, [&](const Running& r) { return r.kind == tween.kind; });
    if (tween.delayLeft <= 0) {
        Begin(tween);
        // With no delay and no duration the end value is set at once and nothing is stored, so
        // Busy does not count it.
        if (!(tween.time > 0)) {
            Set(tween, tween.to);
            return;
        }
    }
    tweens_.push_back(tween);
}

void TweenRunner::Begin(Running& t) {
    SceneObject& obj = Object();
    // Read here and not when the tween was asked for, so whatever moved or scaled the object
    // during the delay is taken into account.
    t.from = t.kind == Kind::Move ? obj.Position() : obj.LocalScale();
    if (t.relative) t.to = Scaled(t.from, t.factors);
    t.begun = true;
}

void TweenRunner::Set(const Running& t, Vec3 value) {
    if (t.kind == Kind::Move)
        Object().SetPosition(value);
    else
        Object().SetLocalScale(value);
}

bool TweenRunner::Step(Running& t, double dt) {
    if (!t.begun) {
        t.delayLeft -= dt;
        if (t.delayLeft > kTimeEpsilon) return false;
        // With 0.010 s of delay left and a frame of 0.016 s, the remaining 0.006 s already count
        // as movement.
        dt = t.delayLeft < 0 ? -t.delayLeft : 0; // what is left of this frame after the delay
        Begin(t);
        // This must come before the division by t.time below.
        if (!(t.time > 0)) {
            Set(t, t.to);
            return true;
        }
    }
    t.elapsed += dt;
    double cycles = t.elapsed / t.time;
    if (t.loop == LoopType::none) {
        if (cycles + kTimeEpsilon >= 1) {
            Set(t, t.to);
            return true;
        }
        Set(t, Mix(t.from, t.to, Ease(t.ease, static_cast<float>(cycles))));
        return false;
    }
    // Snap onto a swing's end when the summed frame times land next to it.
    double whole = std::round(cycles);
    // For a plain loop, 0.9999999 becomes 1 and u becomes 0, so the new round starts exactly at
    // `from`.
    if (std::fabs(cycles - whole) < kTimeEpsilon) cycles = whole;
    double u;
    if (t.loop == LoopType::loop) {
        u = cycles - std::floor(cycles);
    } else {
        double p = std::fmod(cycles, 2.0);
        // At 3.25 cycles p is 1.25 and u is 0.75, a quarter of the way back.
        u = p <= 1 ? p : 2 - p; // there and back: the way back is the way there in reverse
    }
    Set(t, Mix(t.from, t.to, Ease(t.ease, static_cast<float>(u))));
    return false;
}

void TweenRunner::OnFrame() {
    const Clock& clock = GetWorld().Time();
    for (size_t i = 0; i < tweens_.size();) {
        // The delta of this frame covers time before the tween was started, so it must not count.
        if (tweens_[i].startFrame == clock.frame) {
            ++i;
            continue;
        }
        if (Step(tweens_[i], clock.delta))
            tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// ---------------------------------------------------------------- Tween

void Tween::MoveTo(SceneObject& obj, const TweenArgs& args) {
    auto t = Common(obj, args, TweenRunner::Kind::Move);
    t.to = args.Get<Vec3>("position", obj.Position());
    RunnerOf(obj).Start(t);
}

void Tween::ScaleTo(SceneObject& obj, const TweenArgs& args) {
    auto t = Common(obj, args, TweenRunner::Kind::Scale);
    t.to = args.Get<Vec3>("scale", obj.LocalScale());
    RunnerOf(obj).Start(t);
}

void Tween::ScaleTo(SceneObject& obj, Vec3 scale, float time) { ScaleTo(obj, {{"scale", scale}, {"time", time}}); }

void Tween::ScaleBy(SceneObject& obj, const TweenArgs& args) {
    auto t = Common(obj, args, TweenRunner::Kind::Scale);
    t.relative = true;
    // An axis that is not given keeps its scale. The target itself is worked out in Begin, once
    // the starting scale is known.
    t.factors = {args.Get<float>("x", 1.0f), args.Get<float>("y", 1.0f), args.Get<float>("z", 1.0f)};
    RunnerOf(obj).Start(t);
}

void Tween::Stop(SceneObject& obj) {
    // The object stays where the tweens left it, and tweens still in their delay are dropped too.
    if (auto* r = obj.GetComponent<TweenRunner>()) r->StopAll();
}

bool Tween::IsRunning(const SceneObject& obj) {
    const auto* r = obj.GetComponent<TweenRunner>();
    return r && r->Busy();
}

} // namespace engine
