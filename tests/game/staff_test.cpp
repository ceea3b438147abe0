// The staff directory: employees that reach the viewer are handled by the HR manager,
// removed and logged; directors log each completed task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtin.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "game.hpp"
#include "staff/director.hpp"
#include "staff/employee.hpp"
#include "staff/hr_manager.hpp"

using namespace engine;

namespace {

using Brimlow::GameRegistry;

// Places people and trigger zones in a world, steps it by whole frames, then checks the log and
// which objects survive. When a person overlaps a zone named Viewer, the employee is handled
// through the manager held in HRManager::instance, which leads to the HR line, one line per
// director subscription and the employee's removal. The manager takes up its post during a frame,
// so tests that expect handling run one before they add the zone and the person.
constexpr double kFrame = 1.0 / 50.0; // one physics step per frame

struct StaffRoom : ::testing::Test {
    World world{GameRegistry(), WorldConfig{}};

    SceneObject& Manager() {
        SceneObject& o = world.CreateObject("HR");
        o.AddComponent<Brimlow::HRManager>();
        return o;
    }
    Brimlow::Director& Director() { return *world.CreateObject("Boss").AddComponent<Brimlow::Director>(); }
    // Components are set up before the object comes alive, as a scene file would have them.
    template <typename F>
    SceneObject& Make(const std::string& name, Vec3 at, F&& setUp) {
        SceneObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.SetPosition(at);
        setUp(o);
        o.SetActive(true);
        return o;
    }
    SceneObject& Zone(const std::string& name, Vec3 at) {
        return Make(name, at, [](SceneObject& o) { o.AddComponent<BoxCollider>()->SetTrigger(true); });
    }
    SceneObject& Person(const std::string& name, Vec3 at, std::optional<Gender> gender = {}) {
        return Make(name, at, [&](SceneObject& o) {
            o.AddComponent<BoxCollider>();
            // Without gravity the body stays where it was put, so an overlap depends on the given
            // positions alone.
            o.AddComponent<RigidBody>()->gravityScale = 0;
            auto* e = o.AddComponent<Brimlow::Employee>();
            // When no gender is given the component keeps its own default, which the log shows as
            // OTHER.
            if (gender) e->currentType = *gender;
        });
    }
    const std::vector<std::string>& Log() { return world.Log().Lines(); }
};

struct GenderCase {
    std::optional<Gender> set;
    const char* logged;
};

TEST_F(StaffRoom, HandlingLogsTheHrNameThenTheEmployeeAndRemovesIt) {
    const GenderCase cases[] = {{Gender::MALE, "MALE"}, {Gender::FEMALE, "FEMALE"}, {std::nullopt, "OTHER"}};
    Manager();
    Director();
    world.Frame(kFrame); // the manager takes up its post before anyone arrives
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "Worker" + std::to_string(++n);
        SCOPED_TRACE(name);
        world.Log().Clear();
        // Each case gets its own spot, at x = 10, 20 and 30, because the zones of earlier cases
        // stay in the world.
        Zone("Viewer", {10.0f * static_cast<float>(n), 0, 0});
        // An ObjRef can still be tested once the object has gone, while a plain reference would
        // dangle after the frame.
        ObjRef person = Person(name, {10.0f * static_cast<float>(n), 0, 0}, c.set).Ref();
        world.Frame(kFrame);
        EXPECT_EQ(Log(), (std::vector<std::string>{"Handle by HR Manager: Tessa Quill",
                                                   "Current Employee Name: " + name + " And Gender: " + c.logged}));
        EXPECT_FALSE(person.Get()) << "the employee leaves at the end of the frame";
    }
}

TEST_F(StaffRoom, AnyOtherNameLeavesTheEmployeeAndLogsNothing) {
    Manager();
    Director();
    Zone("viewer", {0, 0, 0}); // near miss: names are compared exactly
    Zone("Doorway", {0, 0, 0});
    ObjRef person = Person("Ada", {0, 0, 0}, Gender::FEMALE).Ref();
    // Five frames give five physics steps, so a reaction that came late would show up too.
    for (int i = 0; i < 5; ++i) world.Frame(kFrame);
    EXPECT_TRUE(person.Get());
    EXPECT_TRUE(Log().empty());
}

TEST_F(StaffRoom, WithoutDirectorTheHrLineIsStillWrittenAndTheEmployeeRemoved) {
    Manager();
    world.Frame(kFrame);
    Zone("Viewer", {0, 0, 0});
    ObjRef person = Person("Bram", {0, 0, 0}, Gender::MALE).Ref();
    world.Frame(kFrame);
    // The employee line comes from the director, so without one only the HR line appears. The
    // removal does not depend on a director.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Handle by HR Manager: Tessa Quill"}));
    EXPECT_FALSE(person.Get());
}

TEST_F(StaffRoom, ADirectorEnabledTwiceLogsEachTaskTwice) {
    Manager();
    Brimlow::Director& boss = Director();
    // Disabling does not drop the existing subscription and enabling adds another, so each task
    // reaches this director twice.
    boss.SetEnabled(false);
    boss.SetEnabled(true);
    EXPECT_TRUE(boss.taskManager);
    world.Frame(kFrame);
    Zone("Viewer", {0, 0, 0});
    Person("Kit", {0, 0, 0});
    world.Frame(kFrame);
    const std::string line = "Current Employee Name: Kit And Gender: OTHER";
    EXPECT_EQ(Log(), (std::vector<std::string>{"Handle by HR Manager: Tessa Quill", line, line}));
}

TEST_F(StaffRoom, BeforeAnyManagerHasStartedNobodyIsHandled) {
    // No manager in this world; one from an earlier world must not linger either.
    EXPECT_FALSE(Brimlow::HRManager::instance);
    Zone("Viewer", {0, 0, 0});
    ObjRef person = Person("Ada", {0, 0, 0}).Ref();
    world.Frame(kFrame);
    world.Frame(kFrame);
    EXPECT_TRUE(person.Get());
    EXPECT_TRUE(Log().empty());
}

TEST_F(StaffRoom, TheManagerOfALaterSceneTakesOver) {
    Manager();
    world.Frame(kFrame);
    Brimlow::HRManager* first = Brimlow::HRManager::instance.Get();
    ASSERT_NE(first, nullptr);
    // The removal is complete only after a frame has run, so the next step is needed before the
    // shared reference reads as empty.
    world.Destroy(first->Object());
    world.Frame(kFrame);
    EXPECT_FALSE(Brimlow::HRManager::instance) << "a removed manager is not kept";
    SceneObject& second = Manager();
    // The new manager also needs a frame before it becomes the shared instance.
    world.Frame(kFrame);
    EXPECT_EQ(Brimlow::HRManager::instance.Get(), second.GetComponent<Brimlow::HRManager>());
}

TEST_F(StaffRoom, TwoViewersAtOnceHandleTheEmployeeOnce) {
    Manager();
    Director();
    world.Frame(kFrame);
    Zone("Viewer", {0, 0, 0});
    Zone("Viewer", {0.2f, 0, 0});
    // Stands midway between the two zones, so both can report it in the same step. The second
    // report must not handle or log it again.
    Person("Ada", {0.1f, 0, 0}, Gender::FEMALE);
    world.Frame(kFrame);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Handle by HR Manager: Tessa Quill",
                                               "Current Employee Name: Ada And Gender: FEMALE"}));
}

TEST_F(StaffRoom, TheEmployeeAnswersThroughItsInterfaces) {
    SceneObject& o = Person("Ada", {0, 0, 0}, Gender::FEMALE);
    auto* e = o.GetComponent<Brimlow::Employee>();
    Brimlow::ITaskable& task = *e;
    Brimlow::ICheckable& check = *e;
    EXPECT_EQ(task.GetEmployeeName(), "Ada");
    // This world has no manager object, so the HR name has to be available without one.
    EXPECT_EQ(task.GetHRName(), "Tessa Quill");
    EXPECT_EQ(check.GetType(), Gender::FEMALE);
    // Called directly, without a zone or a manager. No frame follows, so the object is only marked
    // and can still be inspected through its reference.
    task.EmployeeTask();
    EXPECT_TRUE(o.MarkedForDestruction());
}

} // namespace
