#include "engine/world.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/audio.hpp"
#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "interface.hpp"
#include "scene_file.hpp"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-7; // absorbs rounding in summed frame times
} // namespace

World::World(const ComponentRegistry& registry, WorldConfig config)
    : registry_(registry),
      config_(std::move(config)),
      random_(config_.seed),
      physics_(std::make_unique<PhysicsWorld>(*this)),
      interface_(std::make_unique<InterfaceDispatcher>(*this)) {}

World::~World() {
    // Handlers must not run while the world goes away; only free what is held.
    for (auto& t : tasks_) FreeTask(t);
    tasks_.clear();
    objects_.clear();
    templates_.clear();
    staging_.clear();
}

void World::LayoutInterface() { interface_->Layout(); }
const std::vector<InterfaceItem>& World::InterfaceItems() const { return interface_->Items(); }
SceneObject* World::InterfaceElementAt(Vec2 screen) { return interface_->ElementAt(screen); }

void World::SetScreenSize(Vec2 pixels) {
    config_.screenSize = pixels;
    interface_->NoteScreen();
}

void World::SetPhysicsStep(double seconds) {
    if (!(seconds > 0 && std::isfinite(seconds))) return;
    clock_.fixedDelta = seconds;
    clock_.SetInPhysicsStep(clock_.inPhysicsStep);
}

void World::SetAudioBackend(AudioBackend* backend) {
    audio_ = backend;
    if (audio_ && work_.audioPaused) audio_->SetPaused(true);
}

void World::SetAudioPaused(bool paused) {
    if (paused == work_.audioPaused) return;
    work_.audioPaused = paused;
    if (audio_) audio_->SetPaused(paused);
}

void World::ReportFault(const Component* c, const char* what, const std::exception& e) {
    // A handler that loaded a scene and then failed has left only a hole behind (c is null),
    // its component destroyed.
    if (!c) {
        log_.Warn(std::string(what) + ": " + e.what());
        return;
    }
    log_.Warn(c->ClassName() + " on \"" + c->Object().Path() + "\", " + what + ": " + e.what());
}

template <typename F>
void World::Guard(Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportFault(&c, what, e);
    }
}

// Calls a handler on every live, started component of the list as it was when the pass
// began, in creation order. While nothing changes which of them run, the pass walks only
// the list of those that run; once a handler changes that (turns one on or off, adds or
// destroys one), the pass goes on through the whole list from where it stands, reading
// each component's flag as it comes. While a pass runs the whole list only grows
// (destroyed components leave holes, see DestroyDoomed), so its first n entries stay where
// they are, and the list of runners is only listed again by the outermost pass.
template <typename F>
inline void World::RunHandlers(HandlerList& list, const char* what, F&& handler) {
    struct Pass {
        int& depth;
        explicit Pass(int& d) : depth(d) { ++depth; }
        ~Pass() { --depth; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
    } pass(handlerPasses_);
    if (list.listedAt != runChanges_) [[unlikely]] {
        if (handlerPasses_ > 1) {
            RunAll(list, 0, list.all.size(), what, handler);
            return;
        }
        list.ListRunners(runChanges_);
    }
    // Listed at runChanges_, so `all` has not changed since: its size is the one listed.
    // Only the outermost pass lists, so `runners` and listedAt stay as they are meanwhile.
    const Runner* at = list.runners.data();
    for (;;) {
        try {
            for (; at < list.stopAt; ++at) at->call(*at->component);
            break;
        } catch (const std::exception& e) {
            Component* c = list.all[list.runnerAt[static_cast<size_t>(at - list.runners.data())]];
            ReportFault(c == &hole_ ? nullptr : c, what, e);
            ++at;
        }
    }
    if (runChanges_ != list.listedAt) [[unlikely]] {
        const auto j = static_cast<size_t>(at - list.runners.data());
        RunAll(list, j == 0 ? 0 : list.runnerAt[j - 1] + 1, list.listedSize, what, handler);
    }
}

// The whole list's entries [from, n), each run if its component runs when it comes.
// One try block covers the run and is re-entered after a fault, instead of one per call.
template <typename F>
void World::RunAll(HandlerList& list, size_t from, size_t n, const char* what, F& handler) {
    size_t i = from;
    for (;;) {
        try {
            for (; i < n; ++i) {
                Component* c = list.all[i];
                if (c->runs_) handler(*c);
            }
            return;
        } catch (const std::exception& e) {
            ReportFault(list.all[i] == &hole_ ? nullptr : list.all[i], what, e);
            ++i;
        }
    }
}

void World::HandlerList::ListRunners(uint64_t changes) {
    runners.clear();
    runnerAt.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        Component* c = all[i];
        if (!c->runs_) continue;
        // The class's own call fits only a component of exactly that class.
        HandlerCall call = c->class_->*classCall;
        if (!call || std::type_index(typeid(*c)) != c->class_->type) call = virtualCall;
        runners.push_back({c, call});
        runnerAt.push_back(i);
    }
    listedAt = changes;
    listedSize = all.size();
    stopAt = runners.data() + runners.size();
}

void World::DropHandlerHoles() {
    auto hole = [this](Component* c) { return c == &hole_; };
    std::erase_if(frameHandlers_.all, hole);
    std::erase_if(stepHandlers_.all, hole);
    NoteRunChange();
    handlerHoles_ = false;
}

void World::Enlist(Component& c) {
    components_.push_back(&c);
    if (c.class_->hasFrame) frameHandlers_.all.push_back(&c);
    if (c.class_->hasPhysicsStep) stepHandlers_.all.push_back(&c);
    if (c.class_->hasFrame || c.class_->hasPhysicsStep) NoteRunChange();
}

// ---------------------------------------------------------------- objects

SceneObject& World::NewObject(std::string name, SceneObject* parent, bool staged) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    std::unique_ptr<SceneObject> obj(new SceneObject(this, slot, slots_[slot].gen, nextSerial_++));
    obj->name_ = std::move(name);
    obj->staged_ = staged;
    slots_[slot].obj = obj.get();
    ++lookupVersion_;
    if (parent) {
        obj->parent_ = parent;
        parent->children_.push_back(obj.get());
    }
    SceneObject& ref = *obj;
    (staged ? staging_ : objects_).push_back(std::move(obj));
    if (!staged) ref.activeInHierarchy_ = ref.activeSelf_ && (!parent || parent->activeInHierarchy_);
    return ref;
}

SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
    return NewObject(std::move(name), parent, false);
}

Component& World::Attach(SceneObject& obj, const ClassInfo& cls) {
    if (!cls.make) throw std::logic_error("component class " + cls.name + " cannot be created");
    auto comp = cls.make();
    Component& c = *comp;
    c.object_ = &obj;
    c.world_ = this;
    c.class_ = &cls;
    obj.components_.push_back(std::move(comp));
    ++obj.componentsVersion_;
    ++lookupVersion_;
    if (obj.interfaceListed_) interface_->NoteChange(); // it may gain a rectangle or what takes hits
    if (obj.staged_ || obj.template_) return c;
    Enlist(c);
    if (obj.activeInHierarchy_) {
        c.created_ = true;
        Guard(c, "creation step", [&] { c.OnCreate(); });
        if (c.enabled_ && !c.live_ && obj.activeInHierarchy_) {
            SetLive(c, true);
            Guard(c, "enabled step", [&] { c.OnEnabled(); });
            AwaitFirstFrame(c);
        }
    }
    return c;
}

void World::Bring(SceneObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!o.activeInHierarchy_) return; // a handler turned it off again
        if (!c.created_) {
            c.created_ = true;
            Guard(c, "creation step", [&] { c.OnCreate(); });
        }
        if (c.enabled_ && !c.live_ && o.activeInHierarchy_) {
            SetLive(c, true);
            Guard(c, "enabled step", [&] { c.OnEnabled(); });
            if (!c.started_) AwaitFirstFrame(c);
        }
    }
}

void World::Propagate(SceneObject& o, bool parentActive) {
    bool now = parentActive && o.activeSelf_;
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    ++lookupVersion_;
    if (now) {
        Bring(o);
    } else {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (c.live_) {
                SetLive(c, false);
                Guard(c, "disabled step", [&] { c.OnDisabled(); });
            }
            CancelTasks(c, TaskKind::Routine);
        }
    }
    auto children = o.children_; // handlers may re-parent
    for (auto* child : children)
        if (child->parent_ == &o) Propagate(*child, o.activeInHierarchy_);
}

void World::OnActiveChanged(SceneObject& obj, bool) {
    if (obj.staged_ || obj.template_) {
        // Not in the world yet: flags only; the commit runs the steps.
        return;
    }
    Propagate(obj, !obj.parent_ || obj.parent_->activeInHierarchy_);
}

void World::ComponentEnabledChanged(Component& c) {
    ++lookupVersion_;
    SceneObject& o = *c.object_;
    if (o.staged_ || o.template_ || !o.activeInHierarchy_) return;
    if (c.enabled_ && !c.live_) {
        SetLive(c, true);
        Guard(c, "enabled step", [&] { c.OnEnabled(); });
        if (!c.started_) AwaitFirstFrame(c);
    } else if (!c.enabled_ && c.live_) {
        SetLive(c, false);
        Guard(c, "disabled step", [&] { c.OnDisabled(); });
    }
}

SceneObject& World::Instantiate(const SceneObject& templ, std::optional<Vec3> position, SceneObject* parent) {
    if (!templ.template_ || templ.templateIndex_ < 0 || templ.templateIndex_ >= static_cast<int>(templateDefs_.size()))
        throw std::invalid_argument("\"" + templ.Path() + "\" is not a template");
    SceneBuilder builder(*this, templateDefs_[static_cast<size_t>(templ.templateIndex_)]->file);
    SceneObject* root = nullptr;
    try {
        root = &builder.BuildCopy(*templateDefs_[static_cast<size_t>(templ.templateIndex_)], parent);
    } catch (const SceneError& e) {
        DropStaged(builder.Staged());
        throw std::runtime_error(e.what());
    }
    if (position) root->SetPosition(*position);
    CommitStaged(builder.Staged());
    return *root;
}

void World::Destroy(SceneObject& obj, double delaySeconds) {
    if (obj.template_ || obj.staged_) return;
    if (delaySeconds > 0) {
        const double due = clock_.gameTime + delaySeconds;
        delayedDestroy_.push_back({obj.Ref(), due});
        nextDestroyDue_ = std::min(nextDestroyDue_, due);
        return;
    }
    std::vector<SceneObject*> stack{&obj};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->doomed_ = true;
        for (auto* c : o->children_) stack.push_back(c);
    }
    anyDoomed_ = work_.endWork = true;
    ++lookupVersion_;
}

void World::KeepAcrossScenes(SceneObject& obj) {
    SceneObject* root = &obj;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}

void World::ReleaseSlot(SceneObject& obj) {
    ObjectSlot& s = slots_[obj.slot_];
    s.obj = nullptr;
    if (++s.gen == 0) s.gen = 1;
    freeSlots_.push_back(obj.slot_);
}

void World::Kill(SceneObject& root) {
    ++lookupVersion_;
    std::vector<SceneObject*> nodes;
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        nodes.push_back(o);
        o->doomed_ = true;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    for (auto* o : nodes)
        for (auto& c : o->components_)
            if (c->live_) {
                SetLive(*c, false);
                Guard(*c, "disabled step", [&] { c->OnDisabled(); });
            }
    // The disabled colliders ended their contacts; tell the exits while both sides exist.
    TellContacts(physics_->TakeExitsOfDestroyed());
    for (auto* o : nodes)
        for (auto& c : o->components_) {
            if (c->created_) Guard(*c, "destroyed step", [&] { c->OnDestroyed(); });
            CancelTasks(*c, TaskKind::Routine);
            CancelTasks(*c, TaskKind::Call);
        }
    if (root.parent_ && !root.parent_->doomed_) std::erase(root.parent_->children_, &root);
    for (auto* o : nodes) {
        o->activeInHierarchy_ = false;
        ReleaseSlot(*o);
    }
    ++lookupVersion_;
}

void World::DestroyDoomed() {
    while (anyDoomed_) {
        anyDoomed_ = false;
        std::vector<SceneObject*> roots;
        for (auto& o : objects_)
            if (o->doomed_ && (!o->parent_ || !o->parent_->doomed_)) roots.push_back(o.get());
        for (auto* r : roots) Kill(*r);
        auto gone = [this](Component* c) { return c && c != &hole_ && c->object_->doomed_; };
        std::erase_if(components_, gone);
        if (handlerPasses_ > 0) {
            // A scene load inside a handler: the running pass keeps its indices.
            for (auto* list : {&frameHandlers_, &stepHandlers_})
                for (auto& c : list->all)
                    if (gone(c)) c = &hole_;
            handlerHoles_ = work_.endWork = true;
        } else {
            std::erase_if(frameHandlers_.all, gone);
            std::erase_if(stepHandlers_.all, gone);
        }
        NoteRunChange(); // the listed runners may point at what is gone
        std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->doomed_; });
        ++lookupVersion_;
    }
}

void World::DropStaged(std::vector<SceneObject*>& staged) {
    for (auto* o : staged) {
        // A copy that failed may hang under a live parent: unhook it before it goes.
        if (o->parent_ && !o->parent_->staged_) std::erase(o->parent_->children_, o);
        ReleaseSlot(*o);
    }
    std::erase_if(staging_, [&](const std::unique_ptr<SceneObject>& o) {
        return std::find(staged.begin(), staged.end(), o.get()) != staged.end();
    });
    staged.clear();
}

void World::CommitStaged(std::vector<SceneObject*>& staged) {
    ++lookupVersion_;
    // Move ownership into the live list in the order the objects were built.
    for (auto* o : staged) {
        auto it = std::find_if(staging_.begin(), staging_.end(),
                               [&](const std::unique_ptr<SceneObject>& p) { return p.get() == o; });
        if (it == staging_.end()) continue;
        objects_.push_back(std::move(*it));
        staging_.erase(it);
        o->staged_ = false;
        for (auto& c : o->components_) Enlist(*c);
    }
    for (auto* o : staged) o->activeInHierarchy_ = o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
    auto list = staged;
    staged.clear();
    for (auto* o : list)
        if (!o->doomed_ && o->activeInHierarchy_) Bring(*o);
}

// ---------------------------------------------------------------- look-ups

SceneObject* World::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->doomed_ && o->name_ == name) return o.get();
    return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->doomed_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->doomed_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

Component* World::FindComponentByClass(std::string_view className) const {
    for (const auto& o : objects_) {
        if (!o->activeInHierarchy_ || o->doomed_) continue;
        for (const auto& c : o->components_)
            if (c->class_->name == className) return c.get();
    }
    return nullptr;
}

SceneObject* World::FindByPath(std::string_view path) const {
    const auto* list = &objects_;
    if (path.starts_with("templates/")) {
        list = &templates_;
        path.remove_prefix(10);
    }
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    SceneObject* cur = nullptr;
    for (const auto& o : *list)
        if (!o->parent_ && !o->doomed_ && o->name_ == head) {
            cur = o.get();
            break;
        }
    while (cur && slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
        slash = path.find('/');
        cur = cur->FindChild(path.substr(0, slash));
    }
    return cur;
}

Camera* World::FindMainCamera() const {
    // Handlers and the front end ask every frame; the answer holds until an object, its
    // activity, tag or components, or a component's enabled flag changes.
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    for (const auto& o : objects_) {
        if (!o->activeInHierarchy_ || o->doomed_) continue;
        if (auto* cam = o->GetComponent<Camera>(); cam && cam->Enabled()) {
            if (o->tag_ == "MainCamera") {
                tagged = cam;
                break;
            }
            if (!first) first = cam;
        }
    }
    mainCamera_ = {lookupVersion_, tagged ? tagged : first};
    return mainCamera_.camera;
}

// ---------------------------------------------------------------- tasks

void World::FreeTask(Task& t) {
    EndTask(t);
    Routine::Handle h = std::exchange(t.routine, {});
    if (h) h.destroy();
}

void World::EndTask(Task& t) {
    if (t.dead) return;
    t.dead = true;
    ++deadTasks_;
    work_.endWork = true;
}

void World::DropDeadTasks() {
    if (deadTasks_ == 0) return;
    // Freeing a routine runs the destructors of its locals, which may end or start tasks
    // themselves: free by index until no task is left to free, then drop them all.
    while (deadTasks_ > 0) {
        deadTasks_ = 0;
        for (size_t i = 0; i < tasks_.size(); ++i)
            if (tasks_[i].dead && tasks_[i].routine) FreeTask(tasks_[i]);
    }
    std::erase_if(tasks_, [](const Task& t) { return t.dead; });
    deadTasks_ = 0;
}

void World::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    Task t{};
    t.kind = TaskKind::Routine;
    t.owner = &owner;
    t.ownerObj = owner.object_->Ref();
    t.routine = h;
    tasks_.push_back(t);
    Resume(tasks_.back());
}

void World::Resume(Task& task) {
    // The routine may start routines of its own, which can move the task list.
    size_t index = static_cast<size_t>(&task - tasks_.data());
    Routine::Handle h = task.routine;
    h.resume();
    Task& t = tasks_[index];
    if (h.done()) {
        RoutineEnded(t, h);
        return;
    }
    const auto& p = h.promise();
    t.frameWait = p.wait == WaitKind::Frame;
    t.wait = p.wait == WaitKind::Seconds ? p.seconds : 0;
    t.start = clock_.gameTime;
    t.frame = clock_.frame;
    t.beganLate = updatesDone_;
    NoteTaskDue(t);
}

// Out of line, so resuming a routine that only waits again stays a few instructions.
void World::RoutineEnded(Task& t, Routine::Handle h) {
    if (std::exception_ptr error = h.promise().error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            log_.Warn(t.owner->ClassName() + ": timed routine failed: " + e.what());
        } catch (...) {
            log_.Warn(t.owner->ClassName() + ": timed routine failed");
        }
    }
    EndTask(t);
}

void World::ScheduleCall(Component& owner, std::string_view method, double delay, double interval) {
    const MethodInfo* m = owner.class_->FindMethod(method);
    if (!m || m->arg != ArgKind::None) {
        log_.Warn(owner.ClassName() + ": no method \"" + std::string(method) + "\" to call later");
        return;
    }
    Task t{};
    t.kind = TaskKind::Call;
    t.owner = &owner;
    t.ownerObj = owner.object_->Ref();
    t.method = m;
    t.start = clock_.gameTime;
    t.wait = delay > 0 ? delay : 0;
    t.frame = clock_.frame;
    t.beganLate = updatesDone_;
    t.interval = interval;
    tasks_.push_back(t);
    NoteTaskDue(t);
}

void World::CancelTasks(const Component& owner, TaskKind kind, std::string_view method) {
    for (auto& t : tasks_)
        if (t.owner == &owner && t.kind == kind && !t.dead &&
            (method.empty() || (t.method && t.method->name == method)))
            EndTask(t); // freed after the task step, never while it may be running
}

std::vector<Routine::Handle> World::RunningRoutines() const {
    std::vector<Routine::Handle> out;
    for (const Task& t : tasks_)
        if (t.kind == TaskKind::Routine && !t.dead && t.routine && !t.routine.done()) out.push_back(t.routine);
    return out;
}

bool World::Due(const Task& t) const {
    if (t.frameWait) return clock_.frame > t.frame;
    if (clock_.gameTime - t.start + kTimeEpsilon < t.wait) return false;
    return clock_.frame > t.frame || !t.beganLate;
}

// The bound is worked out afresh from the tasks that wait on; a task that starts or waits
// again meanwhile lowers it itself (Resume, ScheduleCall).
void World::RunTasks() {
    taskDueFrom_ = kNever;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i].dead) continue;
        if (!tasks_[i].ownerObj.Get()) {
            EndTask(tasks_[i]);
            continue;
        }
        if (!Due(tasks_[i])) {
            NoteTaskDue(tasks_[i]);
            continue;
        }
        if (tasks_[i].kind == TaskKind::Routine) {
            Resume(tasks_[i]);
            continue;
        }
        Component* owner = tasks_[i].owner;
        const MethodInfo* m = tasks_[i].method;
        if (tasks_[i].interval < 0) EndTask(tasks_[i]);
        Guard(*owner, "delayed call", [&] { m->call(*owner, MethodArg{}); });
        Task& t = tasks_[i];
        if (!t.dead && t.interval >= 0) {
            // Repeating: keep to the schedule rather than drifting with frame times.
            t.start += t.wait;
            t.wait = t.interval;
            if (t.interval <= 0) {
                t.start = clock_.gameTime;
                t.frame = clock_.frame;
                t.beganLate = true;
            }
            NoteTaskDue(t);
        }
    }
    DropDeadTasks();
}

// ---------------------------------------------------------------- the frame

void World::RunFirstFrameSteps() {
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& ref : pending) {
        Component* c = ref.Get();
        if (!c || c->started_ || !c->live_ || c->object_->doomed_) continue;
        c->started_ = true;
        SetRuns(*c, c->live_);
        Guard(*c, "first-frame step", [&] { c->OnFirstFrame(); });
    }
    work_.firstFrame = !pendingStart_.empty();
}

void World::SetTimeScale(double scale) {
    if (!std::isfinite(scale)) {
        log_.Warn("time scale " + std::to_string(scale) + " refused: it must be a finite number");
        return;
    }
    clock_.timeScale = scale < 0 ? 0 : scale;
}

void World::RunPhysicsSteps() {
    while (physicsAccumulator_ + kTimeEpsilon >= clock_.fixedDelta) {
        physicsAccumulator_ -= clock_.fixedDelta;
        RunPhysicsStep();
    }
}

// Out of line: most frames at 60 per second run no step, and those need not pay for it.
void World::RunPhysicsStep() {
    clock_.SetInPhysicsStep(true);
    RunHandlers(stepHandlers_, "physics step", [](Component& c) { c.OnPhysicsStep(); });
    StepAndTellContacts();
    clock_.SetInPhysicsStep(false);
}

size_t World::StepAndTellContacts() {
    // The buffer is taken for the step so a handler that reaches another step cannot
    // change the list being told; its room is kept for the next step. For the same reason
    // only the outermost step may be handed the physics world's own list of stays.
    std::vector<ContactEvent> room = std::move(contactBuffer_);
    const bool outermost = !tellingStep_;
    auto [events, told] = physics_->Step(clock_.fixedDelta, room, outermost);
    clock_.fixedTime += clock_.fixedDelta;
    struct Telling {
        bool& flag;
        bool was;
        ~Telling() { flag = was; }
    } telling{tellingStep_, tellingStep_};
    tellingStep_ = true;
    TellContacts(*events);
    contactBuffer_ = std::move(room);
    return told;
}

size_t World::StepPhysicsNow() {
    const bool wasIn = clock_.inPhysicsStep;
    clock_.SetInPhysicsStep(true);
    size_t told = StepAndTellContacts();
    clock_.SetInPhysicsStep(wasIn);
    return told;
}

void World::TellContacts(const std::vector<ContactEvent>& events) {
    // The events are made with both sides there. Only a destruction takes one away (a
    // handler may load a scene), and it grows lookupVersion_: until then nothing is checked.
    // They come in runs of one kind (the stays of a step are one run), each told by a loop
    // of its own.
    const uint64_t made = lookupVersion_;
    const ContactEvent* e = events.data();
    const ContactEvent* const end = e + events.size();
    while (e != end) {
        switch (e->kind) {
            case ContactKind::TriggerEnter:
                e = TellRun(e, end, made, "trigger enter",
                            [](Component& c, Collider&, Collider& other) { c.OnTriggerEnter(other); });
                break;
            case ContactKind::TriggerStay:
                e = TellRun(e, end, made, "trigger stay",
                            [](Component& c, Collider&, Collider& other) { c.OnTriggerStay(other); });
                break;
            case ContactKind::TriggerExit:
                e = TellRun(e, end, made, "trigger exit",
                            [](Component& c, Collider&, Collider& other) { c.OnTriggerExit(other); });
                break;
            case ContactKind::CollisionEnter:
                e = TellRun(e, end, made, "collision enter", [](Component& c, Collider& self, Collider& other) {
                    Collision col{&other, &self};
                    c.OnCollisionEnter(col);
                });
                break;
        }
    }
}

// Tells the events from `e` on that are of e's kind; returns the first of another kind.
template <typename F>
const ContactEvent* World::TellRun(const ContactEvent* e, const ContactEvent* end, uint64_t made, const char* what,
                                   F&& tell) {
    const ContactKind kind = e->kind;
    for (; e != end && e->kind == kind; ++e) {
        if (lookupVersion_ != made && (!e->selfObject.Get() || !e->otherObject.Get())) continue;
        Component& c = *e->to;
        Guard(c, what, [&] { tell(c, *e->self, *e->other); });
    }
    return e;
}

// Runs the interface events queued since the last pointer step; true when there were any.
bool World::RunInterfaceActions() {
    std::vector<std::function<void()>> actions;
    actions.swap(uiActions_);
    for (auto& action : actions) {
        try {
            action();
        } catch (const std::exception& e) {
            log_.Warn(std::string("interface event: ") + e.what());
        }
    }
    return !actions.empty();
}

void World::PressPointer() {
    interface_->Cancel(); // a press whose release never came
    pressed_ = {};
    bool onInterface = interface_->Press(input_.pointer) || (uiHitTest_ && uiHitTest_(input_.pointer));
    Camera* cam = MainCamera();
    if (onInterface || !cam) return;
    Vec3 p = cam->ScreenToWorld({input_.pointer.x, input_.pointer.y, 0});
    Collider* hit = physics_->PickPoint({p.x, p.y});
    if (!hit) return;
    SceneObject& obj = hit->Object();
    pressed_ = obj.Ref();
    for (size_t k = 0; k < obj.components_.size(); ++k) {
        Component& c = *obj.components_[k];
        if (c.live_) Guard(c, "pointer press", [&] { c.OnPointerPress(); });
    }
    if (SceneObject* still = pressed_.Get()) interface_->PressWorld(*still, input_.pointer);
}

void World::ReleasePointer() {
    if (SceneObject* obj = pressed_.Get()) {
        for (size_t k = 0; k < obj->components_.size(); ++k) {
            Component& c = *obj->components_[k];
            if (c.live_) Guard(c, "pointer release", [&] { c.OnPointerRelease(); });
        }
    }
    pressed_ = {};
    interface_->Release(input_.pointer);
}

// Most frames have no queued event, press or release: Frame lays out for those itself
// and comes here only with something to route.
void World::DispatchPointer() {
    const bool ranActions = !uiActions_.empty() && RunInterfaceActions();
    interface_->Layout();
    if (input_.pressed) PressPointer();
    bool following = interface_->Following();
    if (input_.held || input_.released) interface_->Move(input_.pointer);
    if (input_.released) ReleasePointer();
    // Handlers may have moved interface objects; per-frame code reads fresh positions.
    if (following || ranActions) interface_->Layout();
    // Pressed and released end with this frame; a held pointer that has moved since, or what
    // was queued meanwhile, is left.
    work_.pointer = !uiActions_.empty() || (input_.held && HeldPointerMoves(input_));
}

bool World::HeldPointerMoves(const InputState& input) const { return interface_->MovesHeld(input.pointer); }

inline void World::RunUpdates() {
    RunHandlers(frameHandlers_, "frame update", [](Component& c) { c.OnFrame(); });
}

// Runs only once the earliest due has come, and keeps the earliest of those left.
void World::DestroyDue() {
    for (auto& d : delayedDestroy_)
        if (clock_.gameTime + kTimeEpsilon >= d.due)
            if (SceneObject* o = d.obj.Get()) Destroy(*o);
    std::erase_if(delayedDestroy_, [&](const DelayedDestroy& d) {
        return !d.obj.Get() || clock_.gameTime + kTimeEpsilon >= d.due || d.obj.Get()->doomed_;
    });
    nextDestroyDue_ = kNever;
    for (const auto& d : delayedDestroy_) nextDestroyDue_ = std::min(nextDestroyDue_, d.due);
}

void World::LoadPendingScene() {
    std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    try {
        LoadSceneNow(name);
    } catch (const SceneError& e) {
        // Told once, by whoever runs the world, as it stops.
        fatal_ = std::string(e.what()) + " (asked for in scene " + QuotedPath(sceneName_) + ")";
    }
}

// Each step is tested first, so a frame with nothing to end costs two compares.
void World::EndFrame() {
    if (clock_.gameTime + kTimeEpsilon >= nextDestroyDue_) DestroyDue();
    if (work_.endWork) RunEndWork();
}

void World::RunEndWork() {
    if (anyDoomed_) DestroyDoomed();
    if (handlerHoles_ && handlerPasses_ == 0) DropHandlerHoles();
    if (pendingScene_) LoadPendingScene();
    if (deadTasks_ > 0) DropDeadTasks();
    work_.endWork = anyDoomed_ || handlerHoles_ || pendingScene_ || deadTasks_ > 0;
}

// The short path of a frame: nothing flagged, a finite frame time of at least 0, no
// physics step due, no task or delayed destroy due and nothing flagged after the per-frame
// updates. Whatever else comes up goes on through the out-of-line steps below, which run
// the same frame in the same order.
void World::Frame(double unscaledSeconds) {
    // A finite time of at least +0 is a bit pattern below that of +infinity (-0 and the
    // others go the long way, which mends them as before).
    constexpr uint64_t kInfinityBits = std::bit_cast<uint64_t>(std::numeric_limits<double>::infinity());
    if (work_.Any() || !(std::bit_cast<uint64_t>(unscaledSeconds) < kInfinityBits)) [[unlikely]] {
        FrameWithWork(unscaledSeconds);
        return;
    }
    AdvanceClock(unscaledSeconds);
    audioTime_ += unscaledSeconds;
    physicsAccumulator_ += clock_.delta;
    if (physicsAccumulator_ + kTimeEpsilon >= clock_.fixedDelta) [[unlikely]] {
        FrameFromPhysics();
        return;
    }
    interface_->Layout(); // nothing to route: fresh positions for the per-frame code only
    RunUpdates();
    updatesDone_ = true;
    if (!(clock_.gameTime < taskDueFrom_) || clock_.gameTime + kTimeEpsilon >= nextDestroyDue_ || work_.Any())
        [[unlikely]] {
        FrameFromTasks();
        return;
    }
    interface_->Layout(); // what the front end draws next
}

void World::FrameWithWork(double unscaledSeconds) {
    if (work_.paused) {
        input_.pressed = input_.released = false;
        input_.keysDown = 0;
        work_.input = false;
        return;
    }
    if (!std::isfinite(unscaledSeconds) || unscaledSeconds < 0) unscaledSeconds = 0;
    AdvanceClock(unscaledSeconds);
    if (!work_.audioPaused) audioTime_ += unscaledSeconds;
    if (!pendingStart_.empty()) RunFirstFrameSteps();
    physicsAccumulator_ += clock_.delta;
    RunPhysicsSteps();
    FrameFromPointer();
}

void World::FrameFromPhysics() {
    RunPhysicsSteps();
    FrameFromPointer();
}

void World::FrameFromPointer() {
    if (!work_.pointer)
        interface_->Layout(); // nothing to route: fresh positions for the per-frame code only
    else
        DispatchPointer();
    RunUpdates();
    updatesDone_ = true;
    // The end of the short path: a held pointer alone leaves no input to clear.
    if (!(clock_.gameTime < taskDueFrom_) || clock_.gameTime + kTimeEpsilon >= nextDestroyDue_ || work_.endWork ||
        work_.input) {
        FrameFromTasks();
        return;
    }
    interface_->Layout(); // what the front end draws next
}

void World::FrameFromTasks() {
    if (!(clock_.gameTime < taskDueFrom_)) RunTasks(); // also with a clock that is no number
    EndFrame();
    interface_->Layout(); // what the front end draws next
    input_.pressed = input_.released = false;
    input_.keysDown = 0;
    work_.input = false;
}

// ---------------------------------------------------------------- scenes

namespace {
bool SafeSceneName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == ' ';
    });
}
} // namespace

void World::LoadSceneNow(const std::string& name) {
    // Scene names come from authored buttons; keep them to plain names so a name can
    // never reach outside the scenes folder.
    if (!SafeSceneName(name)) throw SceneError("scene name " + QuotedPath(name) + " is not a plain scene name");
    LoadSceneFile(config_.assets / "scenes" / (name + ".json"), name);
}

void World::LoadSceneFile(const std::filesystem::path& file, const std::string& name) {
    std::string label = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(label + ": cannot read the scene file (missing or unreadable)");
    std::stringstream buf;
    buf << in.rdbuf();
    LoadSceneText(buf.str(), label, name);
}

void World::LoadSceneText(const std::string& text, const std::string& label, const std::string& name) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // e.byte counts the offending character itself; the position is where it stands.
        size_t line = 1, col = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        // The parser's own words after its position, e.g. "syntax error ... unexpected '}'".
        std::string why = e.what();
        size_t at = why.find(": ", why.find("parse error"));
        why = at == std::string::npos ? std::string() : ": " + why.substr(at + 2);
        throw SceneError(label + ":" + std::to_string(line) + ":" + std::to_string(col) + ": broken JSON" + why);
    }

    SceneBuilder builder(*this, label);
    try {
        builder.BuildScene(json);
    } catch (const SceneError&) {
        DropStaged(builder.Staged());
        DropStaged(builder.StagedTemplates());
        throw;
    }

    // The new scene checks out: the old one goes (but what survives scene loads).
    for (auto& o : objects_)
        if (!o->parent_ && !o->persistent_) Destroy(*o);
    if (pressed_.Get() && pressed_.Get()->doomed_) pressed_ = {};
    DestroyDoomed();
    for (auto& t : templates_) ReleaseSlot(*t);
    templates_.clear();
    templateDefs_ = std::move(builder.TemplateDefs());
    for (auto* t : builder.StagedTemplates()) {
        auto it = std::find_if(staging_.begin(), staging_.end(),
                               [&](const std::unique_ptr<SceneObject>& p) { return p.get() == t; });
        templates_.push_back(std::move(*it));
        staging_.erase(it);
        t->staged_ = false;
        t->template_ = true;
    }
    delayedDestroy_.clear();
    nextDestroyDue_ = kNever;
    physicsAccumulator_ = 0;
    clock_.fixedDelta = builder.PhysicsStep().value_or(0.02);
    sceneName_ = name;
    journal_.Add("scenes", {{"name", name}}, clock_.unscaledTime);
    CommitStaged(builder.Staged());
    DestroyDoomed(); // duplicates of long-lived objects remove themselves when created
}

} // namespace engine
