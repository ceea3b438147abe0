#pragma once
// The director listens to the HR manager and logs every completed task.
#include <string>

#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/log.hpp"
#include "engine/registry.hpp"
#include "staff/hr_manager.hpp"

namespace Brimlow {

class Director : public engine::Component {
public:
    engine::CompRef<HRManager> taskManager; // found in the scene when the director becomes enabled

    // Finds the scene's HR manager and subscribes the logging callback. Each enabling
    // subscribes again, so a director enabled twice logs each task twice.
    void OnEnabled() override;

    // The logging callback every director shares: "Current Employee Name: <name> And Gender: <GENDER>".
    static void LogCompletedTask(engine::Log& log, const std::string& name, Gender gender);
};

} // namespace Brimlow
