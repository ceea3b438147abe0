#pragma once
// The static `instance` of a long-lived service is a handle, so it reads as empty once its
// component is gone. A service clears it when it is destroyed (and when its world goes
// away), so a handle never outlives the world it points into.
#include "engine/handles.hpp"

namespace Brimlow {

template <typename T>
void ForgetInstance(engine::CompRef<T>& instance, const T* self) {
    if (instance.Get() == self) instance = {};
}

} // namespace Brimlow
