#pragma once
// Timed routines: C++20 coroutines that a component starts and the world resumes.
//
//   engine::Routine Blink() {
//       for (;;) { image->SetEnabled(false); co_await engine::WaitSeconds(1.0f); ... }
//   }
//   StartRoutine(Blink());   // runs up to the first wait inside this call
//
// A routine belongs to the component that started it: deactivating the component's
// object stops it, destroying the object ends it.
#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace engine {

// Where routine frames come from: a frame freed by an ended routine is kept on a shelf of
// its size and handed to the next routine of that size, so starting one (every tap, every
// animation step) rarely reaches the heap. Each thread keeps its own shelves, a few frames
// of each size, up to 1 KiB; larger frames go to the heap directly.
struct RoutineFrames {
    static constexpr std::size_t kKeptPerSize = 16;
    static void* Take(std::size_t size);
    static void Give(void* frame, std::size_t size) noexcept;
    // Frames kept for reuse on this thread now (tests read it).
    static std::size_t Kept() noexcept;
};

enum class WaitKind { None, Frame, Seconds };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double seconds = 0;
        std::exception_ptr error;

        static void* operator new(std::size_t size) { return RoutineFrames::Take(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { RoutineFrames::Give(frame, size); }

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    // Gives up ownership of the coroutine frame (the world takes it when started).
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Awaitable: resume in the next frame's routine step.
struct WaitOneFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Frame;
        h.promise().seconds = 0;
    }
    void await_resume() const noexcept {}
};

// Awaitable: resume once this many seconds of game time have passed.
struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

} // namespace engine
