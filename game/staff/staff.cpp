/*
 * Makes the staff components and both enumerations known to a component registry, so that scene
 * data can refer to them by the text names given here.
 */
#include "staff/staff.hpp"

#include "staff/director.hpp"
#include "staff/employee.hpp"
#include "staff/hr_manager.hpp"
#include "staff/staff_movers.hpp"

namespace Brimlow {

void RegisterStaff(engine::ComponentRegistry& registry) {
    // The numbers repeat the values in staff_types.hpp, so both places must change together.
    registry.Enum<Gender>({{"MALE", 0}, {"FEMALE", 1}, {"OTHER", 2}});
    registry.Enum<EmployeeType>({{"DEVELOPER", 0}, {"DESIGNER", 1}, {"ASO", 2}, {"CG", 3}, {"OTHER", 4}});
    registry.Add<Employee>("Brimlow::Employee");
    registry.Add<HRManager>("Brimlow::HRManager");
    registry.Add<Director>("Brimlow::Director");
    registry.Add<StaffWalker>("Brimlow::StaffWalker");
    registry.Add<StaffDrag>("Brimlow::StaffDrag");
}

} // namespace Brimlow
