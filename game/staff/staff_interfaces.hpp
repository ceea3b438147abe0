#pragma once
// What the HR manager asks of the people it handles.
#include <string>

#include "staff/staff_types.hpp"

namespace Brimlow {

// Something that can be given its task and named.
class ITaskable {
public:
    virtual ~ITaskable() = default;
    virtual void EmployeeTask() = 0;
    virtual std::string GetEmployeeName() = 0;
    virtual std::string GetHRName() = 0;
};

// Something whose gender can be asked.
class ICheckable {
public:
    virtual ~ICheckable() = default;
    virtual Gender GetType() = 0;
};

} // namespace Brimlow
