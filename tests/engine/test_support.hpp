/*
 * Turns what a world does to its components into text, so that a test can compare the calls and
 * their order with a plain list of strings. Recorders that share one vector interleave their
 * entries in call order. Registry() supplies the component types for such a world, and
 * FixturesDir() the folder of its data files.
 */
#pragma once
// Shared fixture for engine tests: a registry with the engine's components plus a few
// recording test components, and a world stepping at a fixed frame time.
#include <string>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace testing_support {

// Appends "<name>:<event>" to a shared trace for every handler the world calls.
struct Recorder : engine::Component {
    std::string label = "r";
    // Not owned: the vector must outlive the component, since OnDestroyed writes to it too. While
    // this is null, Note drops the entry.
    std::vector<std::string>* trace = nullptr;
    bool failOnFrame = false;

    void Note(const std::string& what) {
        if (trace) trace->push_back(label + ":" + what);
    }
    void OnCreate() override { Note("create"); }
    void OnEnabled() override { Note("enabled"); }
    void OnDisabled() override { Note("disabled"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override {
        Note("frame");
        // Thrown after the note, so a failing frame still leaves "r:frame" in the trace.
        if (failOnFrame) throw std::runtime_error("boom");
    }
    void OnPhysicsStep() override { Note("physics"); }
    void OnPointerPress() override { Note("press"); }
    void OnPointerRelease() override { Note("release"); }
    void OnTriggerEnter(engine::Collider& o) override { Note("enter " + o.Object().Name()); }
    void OnTriggerStay(engine::Collider& o) override { Note("stay " + o.Object().Name()); }
    void OnTriggerExit(engine::Collider& o) override { Note("exit " + o.Object().Name()); }
    void OnCollisionEnter(const engine::Collision& c) override { Note("collide " + c.other->Object().Name()); }
    void OnDestroyed() override { Note("destroyed"); }
    void Ping() { Note("ping"); }
    void Say(std::string s) { Note("say " + s); }

    static void Describe(engine::ClassBuilder<Recorder>& c) {
        c.Field("label", &Recorder::label).Method("Ping", &Recorder::Ping).Method("Say", &Recorder::Say);
    }
};

inline engine::ComponentRegistry& Registry() {
    // Built on the first call and then shared by reference, so a type added through it is visible
    // to later callers as well.
    static engine::ComponentRegistry r = [] {
        engine::ComponentRegistry reg;
        engine::RegisterEngineComponents(reg);
        reg.Add<Recorder>("Test::Recorder");
        return reg;
    }();
    return r;
}

inline std::filesystem::path FixturesDir() {
    // Without the variable the path is relative and depends on the working directory.
    const char* env = std::getenv("BRIMLOW_TEST_FIXTURES");
    return env ? std::filesystem::path(env) : std::filesystem::path("tests/fixtures");
}

constexpr double kFrame = 1.0 / 60.0;

} // namespace testing_support
