#include "staff/director.hpp"

#include "engine/world.hpp"

namespace Brimlow {

void Director::OnEnabled() {
    HRManager* manager = GetWorld().FindComponent<HRManager>();
    if (!manager) return; // nobody to listen to in this scene
    taskManager = manager->RefAs<HRManager>();
    engine::World& world = GetWorld();
    // The subscription goes with the director's object, so a scene change leaves nothing behind.
    manager->OnCompleteTask.Subscribe(
        *this, [&world](const std::string& name, Gender gender) { LogCompletedTask(world.Log(), name, gender); });
}

void Director::LogCompletedTask(engine::Log& log, const std::string& name, Gender gender) {
    log.Debug("Current Employee Name: " + name + " And Gender: " + std::string(GenderName(gender)));
}

} // namespace Brimlow
