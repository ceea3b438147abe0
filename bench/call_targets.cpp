#include "call_targets.hpp"

namespace bench {

namespace {
struct CountingStep : Step {
    uint64_t count = 0;
    void Run() override { ++count; }
    uint64_t Count() const override { return count; }
};
} // namespace

engine::Routine CountingRoutine(uint64_t& count) {
    for (;;) {
        ++count;
        co_await engine::WaitOneFrame{};
    }
}

engine::Routine CountOnce(uint64_t& count) {
    ++count;
    co_return;
}

std::unique_ptr<Step> MakeCountingStep() { return std::make_unique<CountingStep>(); }

std::function<void()> MakeCountingCall(uint64_t& count) {
    return [&count] { ++count; };
}

} // namespace bench
