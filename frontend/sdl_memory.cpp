#include "sdl_memory.hpp"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace frontend {

namespace {
// The allocation SDL had before PrefaultLargeSdlBlocks, which AllocatePrefaulted goes on
// using, so every block is freed by the allocator that made it. SDL's hook takes plain
// functions, hence this one value for the whole program; set once, before SDL starts.
std::atomic<SDL_malloc_func> sdlMalloc{nullptr};

// The spare blocks ready to be taken (null: none in that place) and their size; `released`
// once they are no longer wanted. Plain values for the same reason as above.
std::atomic<void*> spares[SpareSdlBlocks::kMostSpares];
std::atomic<size_t> spareBytes{0};
std::atomic<bool> sparesReleased{false};
// How many spare blocks are still being made; told to waiters as each is done.
std::atomic<int> sparesMaking{0};

void* Allocate(size_t bytes) {
    SDL_malloc_func allocate = sdlMalloc.load(std::memory_order_relaxed);
    return allocate ? allocate(bytes) : std::malloc(bytes);
}

void Free(void* block) {
    SDL_free_func free_func = nullptr;
    SDL_GetMemoryFunctions(nullptr, nullptr, nullptr, &free_func);
    if (free_func)
        free_func(block);
    else
        std::free(block);
}

// A spare block for `bytes`, or null. One on its way is waited for: its pages are partly
// present already, which beats making a block from nothing.
void* TakeSpare(size_t bytes) {
    const size_t size = spareBytes.load(std::memory_order_acquire);
    if (bytes > size || bytes < size / 2) return nullptr;
    for (;;) {
        const int making = sparesMaking.load(std::memory_order_acquire);
        for (std::atomic<void*>& spare : spares)
            if (void* block = spare.exchange(nullptr, std::memory_order_acq_rel)) return block;
        if (making == 0) return nullptr;
        sparesMaking.wait(making, std::memory_order_acquire);
    }
}

// One spare block fewer on its way.
void SpareDone() {
    sparesMaking.fetch_sub(1, std::memory_order_acq_rel);
    sparesMaking.notify_all();
}

// Makes every page of a block nobody else has yet present by writing a byte into each:
// each page comes by its own fault, which holds none of the locks the main thread's
// mapping of libraries and thread stacks waits for (asking for the whole block at once
// does, for as long as it takes).
void MakePresent(void* block, size_t bytes) {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    auto* bytesOf = static_cast<volatile unsigned char*>(block);
    for (size_t at = 0; at < bytes; at += page) bytesOf[at] = 0;
    if (bytes > 0) bytesOf[bytes - 1] = 0;
}
} // namespace

size_t SurfaceBlockBytes(int width, int height) {
    // Rows of four bytes a pixel; SDL pads for its vector alignment and keeps a pointer.
    return static_cast<size_t>(width) * 4 * static_cast<size_t>(height) + 4096;
}

SpareSdlBlocks::SpareSdlBlocks(int count, size_t bytes) {
    sparesReleased.store(false, std::memory_order_relaxed);
    spareBytes.store(bytes, std::memory_order_release);
    count = std::min(std::max(count, 0), kMostSpares);
    sparesMaking.store(count, std::memory_order_release);
    // A thread a block, so that the first (the window's surface, soon wanted) is ready soonest.
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([i, bytes] {
            void* block = sparesReleased.load(std::memory_order_acquire) ? nullptr : Allocate(bytes);
            if (block) {
                MakePresent(block, bytes);
                spares[i].store(block, std::memory_order_release);
                // Released meanwhile: nobody takes it, so it goes here or in Release.
                if (sparesReleased.load(std::memory_order_acquire))
                    if (void* untaken = spares[i].exchange(nullptr, std::memory_order_acq_rel)) Free(untaken);
            }
            SpareDone();
        });
}

SpareSdlBlocks::~SpareSdlBlocks() {
    Release();
    for (std::thread& t : threads_) t.join();
    Release(); // what the threads made after the first look
}

void SpareSdlBlocks::Release() {
    sparesReleased.store(true, std::memory_order_release);
    for (std::atomic<void*>& spare : spares)
        if (void* block = spare.exchange(nullptr, std::memory_order_acq_rel)) Free(block);
}

int SpareSdlBlocks::Ready() {
    int n = 0;
    for (const std::atomic<void*>& spare : spares) n += spare.load(std::memory_order_acquire) != nullptr;
    return n;
}

void* AllocatePrefaulted(size_t bytes) {
    if (bytes >= kPrefaultBytes)
        if (void* spare = TakeSpare(bytes)) return spare;
    void* block = Allocate(bytes);
#ifdef MADV_POPULATE_WRITE
    if (block && bytes >= kPrefaultBytes) {
        // Only whole pages inside the block; a kernel without this advice leaves it to faults.
        static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
        if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#endif
    return block;
}

namespace {
uintptr_t PageSize() {
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}
} // namespace

const char* ReleasePages(const void* begin, const void* end) {
    const uintptr_t page = PageSize();
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    if (to <= from) return reinterpret_cast<const char*>(from);
    // Heap memory is private and anonymous: its pages dropped here come back as zeros.
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    return reinterpret_cast<const char*>(to);
}

void PopulatePages([[maybe_unused]] void* begin, [[maybe_unused]] void* end) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = PageSize();
    const uintptr_t from = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(end) + page - 1) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

bool PrefaultLargeSdlBlocks() {
    SDL_malloc_func malloc_func = nullptr;
    SDL_calloc_func calloc_func = nullptr;
    SDL_realloc_func realloc_func = nullptr;
    SDL_free_func free_func = nullptr;
    SDL_GetMemoryFunctions(&malloc_func, &calloc_func, &realloc_func, &free_func);
    if (malloc_func == AllocatePrefaulted) return true;
    sdlMalloc.store(malloc_func, std::memory_order_relaxed);
    return SDL_SetMemoryFunctions(AllocatePrefaulted, calloc_func, realloc_func, free_func) == 0;
}

} // namespace frontend
