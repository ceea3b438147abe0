#pragma once
// Call targets of the routine cases, built in their own file so the compiler cannot see
// through the calls and inline them: a virtual call stays a virtual call, and a routine
// is resumed through its handle on both sides alike.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/routine.hpp"

namespace bench {

struct Step {
    virtual ~Step() = default;
    virtual void Run() = 0;
    virtual uint64_t Count() const = 0;
};

// A routine that adds one to `count`, then waits one frame, for ever.
engine::Routine CountingRoutine(uint64_t& count);

// A routine that adds one to `count` and ends.
engine::Routine CountOnce(uint64_t& count);

// A step that counts its runs.
std::unique_ptr<Step> MakeCountingStep();

// A call that adds one to `count`.
std::function<void()> MakeCountingCall(uint64_t& count);

} // namespace bench
