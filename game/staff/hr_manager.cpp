#include "staff/hr_manager.hpp"

#include "engine/world.hpp"

namespace Brimlow {

engine::CompRef<HRManager> HRManager::instance;

HRManager::~HRManager() {
    // The reference must not outlive the world it points into (tests make many worlds).
    HRManager* current = instance.Get();
    if (!current || current == this) instance = {};
}

void HRManager::OnFirstFrame() { instance = RefAs<HRManager>(); }

void HRManager::OnViewEmployee(ITaskable& dragable) {
    dragable.EmployeeTask();
    GetWorld().Log().Debug("Handle by HR Manager: " + dragable.GetHRName());
}

void HRManager::OnCheckCurrentTask(ICheckable& checkable) {
    auto* taskable = dynamic_cast<ITaskable*>(&checkable);
    if (!taskable) return;
    taskable->EmployeeTask();
    if (OnCompleteTask.HasSubscribers()) OnCompleteTask.Raise(taskable->GetEmployeeName(), checkable.GetType());
}

} // namespace Brimlow
