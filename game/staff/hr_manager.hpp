#pragma once
// The staff room's HR manager: handles the employees that reach the viewer and tells
// whoever listens which task was completed.
#include <string>

#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "staff/staff_interfaces.hpp"

namespace Brimlow {

class HRManager : public engine::Component {
public:
    // Raised after each handling with the employee's name and gender.
    engine::EventHook<std::string, Gender> OnCompleteTask;
    // The manager of the current scene, set before its first frame.
    static engine::CompRef<HRManager> instance;

    ~HRManager() override;

    // Gives the employee its task, then logs the HR manager who handled it.
    void OnViewEmployee(ITaskable& dragable);
    // Gives the employee its task (again, harmlessly) and raises OnCompleteTask with its
    // name and gender. `checkable` must also be an ITaskable; anything else is ignored.
    void OnCheckCurrentTask(ICheckable& checkable);

    void OnFirstFrame() override;
};

} // namespace Brimlow
