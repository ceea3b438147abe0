#pragma once
// Shared fixture for the game's tests: the game's registry plus a test level controller,
// a platform that records what the game asks of the system (as the headless runner does),
// and a world stepping at a fixed frame time. Objects are built in code: made inactive,
// given their components and fields, then activated, as a scene load does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/builtin.hpp"
#include "engine/world.hpp"
#include "game.hpp"
#include "shell/level_completion.hpp"

namespace game_testing {

constexpr double kFrame = 1.0 / 60.0;

// A level controller with the common completion members, as every level's GameManager.
class TestLevel : public Brimlow::LevelCompletion {
public:
    TestLevel() : LevelCompletion(1.5) {}
    using LevelCompletion::CompletePanel;
    using LevelCompletion::UnlockLevel;
    static void Describe(engine::ClassBuilder<TestLevel>& c) { DescribeCompletion(c); }
};

// The same with the panel 2 seconds later and an interstitial with it.
class TestLevelWithAdvert : public Brimlow::LevelCompletion {
public:
    TestLevelWithAdvert() : LevelCompletion(2.0, true) {}
    using LevelCompletion::CompletePanel;
    static void Describe(engine::ClassBuilder<TestLevelWithAdvert>& c) { DescribeCompletion(c); }
};

inline engine::ComponentRegistry& Registry() {
    static engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        Brimlow::RegisterGame(reg);
        reg.Add<TestLevel>("Test::Level");
        reg.Add<TestLevelWithAdvert>("Test::LevelWithAdvert");
        return reg;
    }();
    return r;
}

inline std::filesystem::path FixturesDir() {
    const char* env = std::getenv("BRIMLOW_TEST_FIXTURES");
    return env ? std::filesystem::path(env) : std::filesystem::path("tests/fixtures");
}

// Records every request as the headless runner's platform does.
class RecordingPlatform : public engine::Platform {
public:
    engine::World* world = nullptr;
    std::vector<std::string> urls;
    bool quit = false;

    void OpenUrl(const std::string& url) override { urls.push_back(url); }
    void Quit() override { quit = true; }
    void AdInitialize() override { Ad("Initialize"); }
    void AdShowInterstitial() override { Ad("ShowInterstitial"); }
    void AdShowBanner() override { Ad("ShowBanner"); }
    void AdHideBanner() override { Ad("HideBanner"); }

private:
    void Ad(const char* call) { world->Journal().Add("ads", {{"call", call}}, world->Time().unscaledTime); }
};

inline engine::WorldConfig GameConfig() {
    engine::WorldConfig c;
    c.assets = FixturesDir() / "game";
    return c;
}

class GameTest : public ::testing::Test {
protected:
    GameTest() : world(Registry(), GameConfig()) {
        platform.world = &world;
        world.SetPlatform(&platform);
    }

    // Builds an object: `setup` adds components and sets fields while the object is still
    // inactive, then it becomes active (creation and enabled steps), unless `active` is false.
    engine::SceneObject& Make(const std::string& name, const std::function<void(engine::SceneObject&)>& setup = {},
                              engine::SceneObject* parent = nullptr, bool active = true) {
        engine::SceneObject& o = world.CreateObject(name, parent);
        o.SetActive(false);
        if (setup) setup(o);
        if (active) o.SetActive(true);
        return o;
    }
    engine::Camera& MakeCamera(float size = 5) {
        engine::Camera* cam = nullptr;
        Make("Main Camera", [&](engine::SceneObject& o) {
            o.SetTag("MainCamera");
            o.SetPosition({0, 0, -10});
            cam = o.AddComponent<engine::Camera>();
            cam->orthographicSize = size;
        });
        return *cam;
    }
    void Run(int frames, double dt = kFrame) {
        for (int i = 0; i < frames; ++i) world.Frame(dt);
    }
    // Runs whole frames until at least `seconds` of frame time have passed.
    void RunFor(double seconds, double dt = kFrame) {
        double end = world.Time().unscaledTime + seconds - 1e-9;
        while (world.Time().unscaledTime < end) world.Frame(dt);
    }
    // What the input holds once a pointer frame has run: nothing, the same again (a release
    // is then seen once more), or the pointer resting at its point with nothing held.
    enum class PointerAfter { Clear, Keep, Rest };

    // One frame of pointer input at a world point, as `pointerView` sees it (the main camera
    // of the moment when none is set).
    void Pointer(engine::Vec3 at, bool pressed, bool held, bool released) {
        const engine::Camera* view = pointerView ? pointerView : world.MainCamera();
        engine::Vec3 s = view->WorldToScreen(at);
        engine::InputState in;
        in.pointer = {s.x, s.y};
        in.pressed = pressed;
        in.held = held;
        in.released = released;
        world.SetInput(in);
        Run(1);
        if (pointerAfter == PointerAfter::Clear) {
            world.SetInput({});
        } else if (pointerAfter == PointerAfter::Rest) {
            engine::InputState rest;
            rest.pointer = in.pointer;
            world.SetInput(rest);
        }
    }
    // A press in one frame and its release in the next; with `settle`, one more frame with the
    // pointer there and nothing held.
    void Tap(engine::Vec3 at, bool settle = false) {
        Pointer(at, true, true, false);
        Pointer(at, false, false, true);
        if (settle) Pointer(at, false, false, false);
    }
    // Presses on `from`, moves to `to` over `frames` frames; lets go there unless `hold`.
    void Drag(engine::Vec3 from, engine::Vec3 to, int frames = 20, bool hold = false) {
        Pointer(from, true, true, false);
        for (int i = 1; i <= frames; ++i) {
            float f = static_cast<float>(i) / static_cast<float>(frames);
            Pointer(from + (to - from) * f, false, true, false);
        }
        if (!hold) Pointer(to, false, false, true);
    }

    std::vector<std::string> AdCalls() {
        std::vector<std::string> out;
        for (const auto& e : world.Journal().Section("ads")) out.push_back(e["call"].get<std::string>());
        return out;
    }
    const nlohmann::json& Effects() { return world.Journal().Section("effects"); }
    // The effect indices the sound manager was asked for, in order.
    std::vector<int> EffectIndices() {
        std::vector<int> out;
        for (const auto& e : Effects()) out.push_back(e["index"].get<int>());
        return out;
    }
    // An object by path; a missing one fails the test.
    engine::SceneObject& Obj(const std::string& path) {
        engine::SceneObject* o = world.FindByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }

    RecordingPlatform platform;
    engine::World world;
    const engine::Camera* pointerView = nullptr;
    PointerAfter pointerAfter = PointerAfter::Clear;
};

// Names parameterised cases by their `name` field.
struct CaseName {
    template <typename P>
    std::string operator()(const ::testing::TestParamInfo<P>& c) const {
        return c.param.name;
    }
};

template <typename T>
engine::CompRef<T> Ref(T* c) {
    return c->template RefAs<T>();
}

} // namespace game_testing
