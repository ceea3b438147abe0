#pragma once
// One employee of the staff room. Touching the object named "Viewer" hands the employee
// to the HR manager, which removes it and logs who handled it.
#include <string>

#include "engine/component.hpp"
#include "engine/registry.hpp"
#include "staff/staff_interfaces.hpp"

namespace Brimlow {

class Employee : public engine::Component, public ITaskable, public ICheckable {
public:
    Gender currentType = Gender::OTHER; // the employee's gender, set in the scene

    // Removes the employee's own scene object (at the end of the frame, so its name stays
    // readable for the rest of the handling).
    void EmployeeTask() override;
    // The name of the employee's scene object.
    std::string GetEmployeeName() override;
    // The HR manager who handles every employee.
    std::string GetHRName() override;

    void OnTriggerEnter(engine::Collider& other) override;

    static void Describe(engine::ClassBuilder<Employee>& c) { c.Field("currentType", &Employee::currentType); }

private:
    // Reached through ICheckable only.
    Gender GetType() override { return currentType; }
};

} // namespace Brimlow
