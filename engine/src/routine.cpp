#include "engine/routine.hpp"

#include <array>
#include <new>

#include <sanitizer/asan_interface.h>

namespace engine {

namespace {

constexpr std::size_t kGrain = 32;     // shelf sizes step by this many bytes
constexpr std::size_t kLargest = 1024; // frames above this go to the heap directly
constexpr std::size_t kShelves = kLargest / kGrain;

struct FreeFrame {
    FreeFrame* next;
};

struct Shelf {
    FreeFrame* top = nullptr;
    std::size_t count = 0;
};

// Trivially destructible, so it stays readable while the thread's other objects go: a
// routine freed that late hands its frame straight back to the heap.
struct Shelves {
    std::array<Shelf, kShelves> shelves{};
    bool open = true;
};
constinit thread_local Shelves tShelves;

// A kept frame is fenced off under the address checker (a no-op otherwise), so a frame
// used after its routine was freed is still caught; only the link is opened to follow it.
void Fence(FreeFrame* f, std::size_t bytes) {
    ASAN_POISON_MEMORY_REGION(f, bytes);
    static_cast<void>(f);
    static_cast<void>(bytes);
}
void Open(FreeFrame* f, std::size_t bytes) {
    ASAN_UNPOISON_MEMORY_REGION(f, bytes);
    static_cast<void>(f);
    static_cast<void>(bytes);
}

// Empties the shelves when the thread ends; made on the first frame kept.
struct ShelfCloser {
    ShelfCloser() = default;
    ShelfCloser(const ShelfCloser&) = delete;
    ShelfCloser& operator=(const ShelfCloser&) = delete;
    ~ShelfCloser() {
        tShelves.open = false;
        for (size_t i = 0; i < kShelves; ++i) {
            Shelf& s = tShelves.shelves[i];
            while (FreeFrame* f = s.top) {
                Open(f, (i + 1) * kGrain);
                s.top = f->next;
                ::operator delete(f);
            }
            s.count = 0;
        }
    }
};

// The shelf of a frame size (rounded up to the grain), or kShelves for the heap.
std::size_t ShelfOf(std::size_t size) { return size == 0 || size > kLargest ? kShelves : (size - 1) / kGrain; }

} // namespace

void* RoutineFrames::Take(std::size_t size) {
    const std::size_t i = ShelfOf(size);
    if (i == kShelves) return ::operator new(size);
    Shelf& s = tShelves.shelves[i];
    if (FreeFrame* f = s.top) {
        Open(f, (i + 1) * kGrain);
        s.top = f->next;
        --s.count;
        return f;
    }
    // Every frame of a shelf has the shelf's full size, so it fits any size the shelf takes.
    return ::operator new((i + 1) * kGrain);
}

void RoutineFrames::Give(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const std::size_t i = ShelfOf(size);
    if (i == kShelves || !tShelves.open || tShelves.shelves[i].count >= RoutineFrames::kKeptPerSize) {
        ::operator delete(frame);
        return;
    }
    static thread_local ShelfCloser closer;
    Shelf& s = tShelves.shelves[i];
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = s.top;
    s.top = f;
    ++s.count;
    Fence(f, (i + 1) * kGrain);
}

std::size_t RoutineFrames::Kept() noexcept {
    std::size_t n = 0;
    for (const Shelf& s : tShelves.shelves) n += s.count;
    return n;
}

} // namespace engine
