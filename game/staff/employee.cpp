#include "staff/employee.hpp"

#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "staff/hr_manager.hpp"

namespace Brimlow {

void Employee::EmployeeTask() { GetWorld().Destroy(Object()); }

std::string Employee::GetEmployeeName() { return Object().Name(); }

std::string Employee::GetHRName() { return "Tessa Quill"; }

void Employee::OnTriggerEnter(engine::Collider& other) {
    if (other.Object().Name() != "Viewer") return;
    // Already handed over (a second viewer in the same frame): handle each employee once.
    if (Object().MarkedForDestruction()) return;
    HRManager* manager = HRManager::instance.Get();
    if (!manager) return; // no manager has started yet: nobody can handle the employee
    manager->OnViewEmployee(*this);
    manager->OnCheckCurrentTask(*this);
}

} // namespace Brimlow
