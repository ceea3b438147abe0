#pragma once
// The world: owns the scene objects and runs one frame in the fixed order of
// ARCHITECTURE.md (input, first-frame steps, physics steps, pointer events, per-frame
// updates, routines and delayed calls, end of frame). It knows nothing of the game.
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/journal.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"
#include "engine/random.hpp"
#include "engine/registry.hpp"
#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/time.hpp"

namespace engine {

class PhysicsWorld;
class Camera;
class InterfaceDispatcher;
struct InterfaceItem;
struct ContactEvent;
class AudioBackend;
struct SceneDefinition;

struct WorldConfig {
    std::filesystem::path assets; // the assets folder; scenes are in assets/scenes/NAME.json
    Vec2 screenSize{1280, 720};   // pixels
    uint32_t seed = 5489u;
};

// What a scene load failure says: the file, the object's path, the component, the field.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class World {
public:
    World(const ComponentRegistry& registry, WorldConfig config);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- the frame ----
    void SetInput(const InputState& input) {
        input_ = input;
        work_.pointer =
            !uiActions_.empty() || input.pressed || input.released || (input.held && HeldPointerMoves(input));
        work_.input = input.pressed || input.released || input.keysDown != 0;
    }
    const InputState& Input() const { return input_; }
    // Runs one frame of `unscaledSeconds` with the input set before.
    void Frame(double unscaledSeconds);

    // ---- services ----
    const ComponentRegistry& Registry() const { return registry_; }
    SettingsStore& Settings() { return settings_; }
    void SetSettings(SettingsStore store) { settings_ = std::move(store); }
    engine::Log& Log() { return log_; }
    engine::Journal& Journal() { return journal_; }
    Platform& GetPlatform() { return *platform_; }
    void SetPlatform(Platform* platform) { platform_ = platform ? platform : &nullPlatform_; }
    Random& Rng() { return random_; }
    const Clock& Time() const { return clock_; }
    // A negative scale stops time; a scale of no number or an infinite one is refused and the
    // scale stays as it was (an infinite frame time would never finish its physics steps).
    void SetTimeScale(double scale);
    // Holds the whole world still (the window lost focus, the app went to the background):
    // while paused a frame runs nothing and moves no clock, and its input is dropped.
    // The game's own time scale is left as it is.
    void SetPaused(bool paused) { work_.paused = paused; }
    bool Paused() const { return work_.paused; }
    void SetPhysicsStep(double seconds);
    PhysicsWorld& Physics() { return *physics_; }
    // One fixed physics step outside a frame, for tools and benchmarks: the physics world
    // steps and its contact events go to both sides, as in a frame's physics step (the
    // per-step handlers are left to frames). Returns the number of events told.
    size_t StepPhysicsNow();
    const std::filesystem::path& AssetsDir() const { return config_.assets; }
    Vec2 ScreenSize() const { return config_.screenSize; }
    void SetScreenSize(Vec2 pixels);
    // The first active camera tagged "MainCamera", else the first active camera.
    Camera* MainCamera() const { return mainCamera_.version == lookupVersion_ ? mainCamera_.camera : FindMainCamera(); }
    // The back end that makes audio sources heard; not owned, set before the first scene
    // loads. Without one (headless) sources keep their state from the clips' lengths and
    // stay silent.
    void SetAudioBackend(AudioBackend* backend);
    AudioBackend* AudioBackendOrNull() const { return audio_; }
    // Holds all sound while the window is away (focus lost): the back end pauses every
    // voice and the audio clock stands still, so each source goes on where it stopped.
    void SetAudioPaused(bool paused);
    bool AudioPaused() const { return work_.audioPaused; }
    // The clock audio sources follow: the unscaled frame times, summed while sound is not
    // held. The time scale does not touch it.
    double AudioTime() const { return audioTime_; }
    // ---- the interface (ui.hpp) ----
    // The frame lays the interface out at the start of its pointer step, after pointer
    // events and at its end; call this after changing rectangles outside a frame.
    void LayoutInterface();
    // The interface objects in drawing order, as the last layout found them.
    const std::vector<InterfaceItem>& InterfaceItems() const;
    // The topmost interface element that takes pointer hits at a screen point, or null.
    SceneObject* InterfaceElementAt(Vec2 screen);
    // Engine internals: the dispatcher behind the calls above.
    InterfaceDispatcher& Interface() { return *interface_; }
    // Extra screen areas that keep presses from world colliders, for what the front end
    // draws on its own (the interface elements themselves need no test).
    void SetInterfaceHitTest(std::function<bool(Vec2)> test) { uiHitTest_ = std::move(test); }
    // A user-interface event (a button click) to run in this frame's pointer step,
    // before the pointer itself is handled.
    void QueueInterfaceAction(std::function<void()> action) {
        uiActions_.push_back(std::move(action));
        work_.pointer = true;
    }

    // ---- objects ----
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    template <typename T>
    T* AddComponent(SceneObject& obj) {
        return static_cast<T*>(&Attach(obj, registry_.Of<T>()));
    }
    Component& Attach(SceneObject& obj, const ClassInfo& cls);
    // A copy of a template, named after it with "(Clone)"; its creation step runs now.
    SceneObject& Instantiate(const SceneObject& templ, std::optional<Vec3> position = {},
                             SceneObject* parent = nullptr);
    // Destroys at the end of this frame, or once `delaySeconds` of game time have passed.
    void Destroy(SceneObject& obj, double delaySeconds = 0);
    // The object's root survives scene loads.
    void KeepAcrossScenes(SceneObject& obj);

    // Look-ups among active objects, in creation order.
    SceneObject* Find(std::string_view name) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    // "Parent/Child/Grandchild" from a root; inactive objects count here.
    SceneObject* FindByPath(std::string_view path) const;
    template <typename T>
    T* FindComponent() const {
        for (const auto& o : objects_)
            if (o->ActiveInHierarchy() && !o->MarkedForDestruction())
                if (auto* c = o->GetComponent<T>()) return c;
        return nullptr;
    }
    // The first active object carrying a component of the class registered as `className`.
    Component* FindComponentByClass(std::string_view className) const;
    // Every live object in creation order (templates excluded).
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }
    const std::vector<std::unique_ptr<SceneObject>>& Templates() const { return templates_; }
    size_t LiveObjectCount() const { return objects_.size(); }

    // ---- scenes ----
    // Replaces the current scene at the end of this frame.
    void LoadScene(std::string name) {
        pendingScene_ = std::move(name);
        work_.endWork = true;
    }
    // Replaces the current scene at once (start-up, tests). Throws SceneError.
    void LoadSceneNow(const std::string& name);
    // Loads a scene file by path at once, for tests and tools. Throws SceneError.
    void LoadSceneFile(const std::filesystem::path& file, const std::string& name);
    // Loads a scene from its file's text at once; `label` names it in messages. Throws SceneError.
    void LoadSceneText(const std::string& text, const std::string& label, const std::string& name);
    const std::string& SceneName() const { return sceneName_; }
    // A scene load that failed during a frame; the program should stop with it.
    const std::optional<std::string>& FatalError() const { return fatal_; }

    // Engine internals, for benchmarks: the timed routines the world holds and will resume.
    std::vector<Routine::Handle> RunningRoutines() const;

    // Engine internals: grows with every change of objects made or destroyed, activity,
    // tags, components added, enabled or disabled.
    uint64_t ObjectsVersion() const { return lookupVersion_; }
    // Resolves a reference (handles call it).
    SceneObject* Resolve(uint32_t slot, uint32_t generation) const {
        return slot < slots_.size() && slots_[slot].gen == generation ? slots_[slot].obj : nullptr;
    }

private:
    friend class Component;
    friend class SceneObject;
    friend class SceneBuilder;

    static constexpr double kNever = std::numeric_limits<double>::infinity();
    // How much earlier than its exact due a task's lower bound lies: far above the epsilon
    // Due allows and the rounding of summed frame times, so a bound never skips a due task.
    static constexpr double kDueSlack = 1e-6;
    enum class TaskKind { Routine, Call };
    struct Task {
        TaskKind kind;
        Component* owner;
        ObjRef ownerObj;
        Routine::Handle routine;
        const MethodInfo* method = nullptr;
        double start = 0;       // game time when the wait or the call was set
        double wait = 0;        // seconds; for a routine frame wait, 0
        uint64_t frame = 0;     // frame in which the wait began
        bool beganLate = false; // began after this frame's per-frame updates
        bool frameWait = false;
        double interval = -1; // repeating calls
        bool dead = false;
    };
    struct DelayedDestroy {
        ObjRef obj;
        double due;
    };

    // Object lifetimes.
    SceneObject& NewObject(std::string name, SceneObject* parent, bool staged);
    void OnActiveChanged(SceneObject& obj, bool active);
    void ComponentEnabledChanged(Component& c);
    void Kill(SceneObject& obj);
    [[gnu::noinline]] void DestroyDoomed();
    void ReleaseSlot(SceneObject& obj);
    void DropStaged(std::vector<SceneObject*>& staged);
    void CommitStaged(std::vector<SceneObject*>& staged);
    void Propagate(SceneObject& obj, bool parentActive);
    void Bring(SceneObject& obj); // creation and enabled steps of an object that became active
    void FreeTask(Task& t);
    // Marks a task ended; ended tasks are freed and dropped by DropDeadTasks.
    void EndTask(Task& t);
    [[gnu::noinline]] void DropDeadTasks();

    // Tasks.
    void StartRoutine(Component& owner, Routine routine);
    // Inlined into the task step, which resumes most routines each frame.
    [[gnu::always_inline]] inline void Resume(Task& task);
    [[gnu::noinline]] void RoutineEnded(Task& task, Routine::Handle h);
    void ScheduleCall(Component& owner, std::string_view method, double delay, double interval);
    void CancelTasks(const Component& owner, TaskKind kind, std::string_view method = {});
    void RunTasks();
    bool Due(const Task& t) const;
    // Lowers taskDueFrom_ to the earliest game time at which `t` can be due; a wait of no
    // number is due at once, as Due finds. One compare on the common path.
    void NoteTaskDue(const Task& t) {
        const double from = t.frameWait ? -kNever : t.start + t.wait - kDueSlack;
        if (!(from >= taskDueFrom_)) taskDueFrom_ = std::isnan(from) ? -kNever : from;
    }

    // Frame phases. A frame with nothing flagged in work_ takes Frame's short path; the
    // others, and the rare steps of any frame, go through these out of line.
    [[gnu::noinline]] void FrameWithWork(double unscaledSeconds);
    [[gnu::noinline]] void FrameFromPhysics();
    void FrameFromPointer();
    [[gnu::noinline]] void FrameFromTasks();
    // Moves the clocks but the audio clock on by one frame of `unscaledSeconds`, a finite
    // time of at least 0.
    void AdvanceClock(double unscaledSeconds) {
        ++clock_.frame;
        clock_.unscaledDelta = unscaledSeconds;
        clock_.unscaledTime += unscaledSeconds;
        clock_.delta = std::min(unscaledSeconds, Clock::kMaxFrame) * clock_.timeScale;
        clock_.deltaRead = static_cast<float>(clock_.delta);
        clock_.gameTime += clock_.delta;
        updatesDone_ = false;
    }
    // Lists a component whose first-frame step is still to run.
    void AwaitFirstFrame(Component& c) {
        pendingStart_.push_back(c.Ref());
        work_.firstFrame = true;
    }
    [[gnu::noinline]] void RunFirstFrameSteps();
    // The physics steps the accumulator, with this frame's time added, holds.
    void RunPhysicsSteps();
    [[gnu::noinline]] void RunPhysicsStep();
    size_t StepAndTellContacts();
    void TellContacts(const std::vector<ContactEvent>& events);
    template <typename F>
    const ContactEvent* TellRun(const ContactEvent* e, const ContactEvent* end, uint64_t made, const char* what,
                                F&& tell);
    [[gnu::noinline]] void DispatchPointer();
    // A held pointer away from where the press it drives was last told; one held still routes nothing.
    bool HeldPointerMoves(const InputState& input) const;
    [[gnu::noinline]] bool RunInterfaceActions();
    [[gnu::noinline]] void PressPointer();
    [[gnu::noinline]] void ReleasePointer();
    [[gnu::always_inline]] inline void RunUpdates();
    void EndFrame();
    // The steps of the end of a frame that work_.endWork stands for; sets it again from what is left.
    [[gnu::noinline]] void RunEndWork();
    // The parts of the end of a frame, each run only when it has work.
    [[gnu::noinline]] void DestroyDue();
    [[gnu::noinline]] void LoadPendingScene();

    // Logs a handler's fault: the component (null once destroyed), its object and the step.
    [[gnu::cold, gnu::noinline]] void ReportFault(const Component* c, const char* what, const std::exception& e);
    // Runs a handler, reporting a fault instead of letting it end the game.
    template <typename F>
    void Guard(Component& c, const char* what, F&& f);
    // The components of the classes with one kind of handler, in creation order, and the
    // ones among them whose handler runs now (live and started), listed again on the first
    // pass after a change to any of them.
    struct Runner {
        Component* component;
        HandlerCall call;
    };
    struct HandlerList {
        // Which of ClassInfo's handler calls this list makes, and the virtual call of the
        // same handler for components the class's own call does not fit.
        HandlerList(HandlerCall ClassInfo::*ownCall, HandlerCall anyCall) : classCall(ownCall), virtualCall(anyCall) {}
        HandlerCall ClassInfo::*classCall;
        HandlerCall virtualCall;
        std::vector<Component*> all; // holes (see hole_) while a pass runs, never moved
        std::vector<Runner> runners;
        std::vector<size_t> runnerAt; // each runner's index in `all`
        uint64_t listedAt = 0;        // the value of runChanges_ `runners` was listed at
        size_t listedSize = 0;        // the size of `all` then
        // Where a pass stops calling runners: past the last one, moved back to the first by
        // any change to which handlers run, so the pass loop has one bound to test and
        // stops at the change.
        const Runner* stopAt = nullptr;
        [[gnu::noinline]] void ListRunners(uint64_t changes);
    };
    // Runs the handler of `list` on its live, started components, reporting faults as Guard
    // does; `handler` makes the same call where the whole list is walked.
    template <typename F>
    [[gnu::always_inline]] inline void RunHandlers(HandlerList& list, const char* what, F&& handler);
    template <typename F>
    void RunAll(HandlerList& list, size_t from, size_t n, const char* what, F& handler);
    // Sets a component live or not, keeping its runs_ flag (live and started) with it.
    void SetLive(Component& c, bool live) {
        c.live_ = live;
        SetRuns(c, live && c.started_);
    }
    void SetRuns(Component& c, bool runs) {
        if (c.runs_ == runs) return;
        c.runs_ = runs;
        if (c.class_->hasFrame || c.class_->hasPhysicsStep) NoteRunChange();
    }
    void NoteRunChange() {
        ++runChanges_;
        frameHandlers_.stopAt = frameHandlers_.runners.data();
        stepHandlers_.stopAt = stepHandlers_.runners.data();
    }
    // The main camera found afresh and remembered.
    Camera* FindMainCamera() const;
    // Lists a component that joined the world among those whose handlers run.
    void Enlist(Component& c);
    // Drops the holes destroyed components left in the handler lists during a pass.
    [[gnu::noinline]] void DropHandlerHoles();

    const ComponentRegistry& registry_;
    WorldConfig config_;
    SettingsStore settings_;
    engine::Log log_;
    engine::Journal journal_;
    Platform nullPlatform_;
    Platform* platform_ = &nullPlatform_;
    Random random_;
    Clock clock_;
    InputState input_;
    std::function<bool(Vec2)> uiHitTest_;
    std::vector<std::function<void()>> uiActions_;
    // What keeps a frame off its short path, a flag each, tested together as one word.
    struct FrameWork {
        bool paused = false;
        bool audioPaused = false;
        bool firstFrame = false; // pendingStart_ lists components
        // The pointer step has something to route: a queued event, or a pointer pressed,
        // held or released. Set with each of them, and from what is left after each routing.
        bool pointer = false;
        bool input = false; // a press, release or key of this frame to clear at its end
        // One of the rarer end-of-frame steps may have work (doomed objects, handler holes, a
        // scene to load, ended tasks): set with each of them, so a frame without tests one flag.
        bool endWork = false;
        bool unused[2] = {};
        bool Any() const { return std::bit_cast<uint64_t>(*this) != 0; }
    };
    FrameWork work_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<InterfaceDispatcher> interface_;
    double physicsAccumulator_ = 0;
    AudioBackend* audio_ = nullptr;
    double audioTime_ = 0;

    ObjectSlots slots_;
    std::vector<uint32_t> freeSlots_;
    uint64_t nextSerial_ = 1;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<std::unique_ptr<SceneObject>> templates_;
    std::vector<std::unique_ptr<SceneObject>> staging_;
    std::vector<std::unique_ptr<SceneDefinition>> templateDefs_;
    std::vector<Component*> components_; // creation order; null once destroyed
    // The components of classes with a per-frame or per-physics-step handler, in creation order.
    HandlerList frameHandlers_{&ClassInfo::frameCall, [](Component& c) { c.OnFrame(); }};
    HandlerList stepHandlers_{&ClassInfo::stepCall, [](Component& c) { c.OnPhysicsStep(); }};
    // Grows with every change to which listed components' handlers run: one turned on or
    // off, listed, or destroyed. A pass that sees it grow goes on through the whole list.
    uint64_t runChanges_ = 1;
    int handlerPasses_ = 0;     // handler passes running now (a pass may reach another)
    bool handlerHoles_ = false; // a handler list holds holes left by a destroy during a pass
    // What a destroyed component's entry in a handler list points at until the pass ends:
    // never live, so a pass needs no null test.
    Component hole_;
    std::vector<CompRef<Component>> pendingStart_;
    std::vector<Task> tasks_;
    // No task can be due before this game time (a lower bound, kept a little early so the
    // exact check in Due decides): a frame before it skips the task step. Minus infinity
    // while a task waits for a frame, plus infinity with no task waiting.
    double taskDueFrom_ = kNever;
    size_t deadTasks_ = 0;                    // tasks marked ended and not yet dropped
    std::vector<ContactEvent> contactBuffer_; // a physics step's contacts, its room kept
    bool tellingStep_ = false;                // a physics step's contacts are being told
    bool inTaskStep_ = false;
    bool updatesDone_ = false;
    std::vector<DelayedDestroy> delayedDestroy_;
    double nextDestroyDue_ = kNever; // the earliest due of delayedDestroy_, infinity when empty
    bool anyDoomed_ = false;
    ObjRef pressed_;
    // Grows with every change that can change what MainCamera finds: objects made or
    // destroyed, activity, tags, components added, enabled or disabled.
    uint64_t lookupVersion_ = 1;
    struct CameraAnswer {
        uint64_t version = 0;
        Camera* camera = nullptr;
    };
    mutable CameraAnswer mainCamera_;
    std::optional<std::string> pendingScene_;
    std::string sceneName_;
    std::optional<std::string> fatal_;
};

template <typename T>
T* SceneObject::AddComponent() {
    return world_->AddComponent<T>(*this);
}

} // namespace engine
