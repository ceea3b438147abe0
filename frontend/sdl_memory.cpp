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

// A ready spare block for `bytes`, or null.
void* TakeSpare(size_t bytes) {
    const size_t size = spareBytes.load(std::memory_order_acquire);
    if (bytes > size || bytes < size / 2) return nullptr;
    for (std::atomic<void*>& spare : spares)
        if (void* block = spare.exchange(nullptr, std::memory_order_acq_rel)) return block;
    return nullptr;
}

// Makes every page of a block nobody else has yet present: a slice at a time where the
// system can (each call holds the lock that the other threads' mapping of files waits for),
// else by writing a byte into each page.
void MakePresent(void* block, size_t bytes) {
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    uintptr_t at = begin;
#ifdef MADV_POPULATE_WRITE_OFF
    constexpr uintptr_t kSlice = uintptr_t{256} << 10;
    for (; at < end; at += std::min(kSlice, end - at))
        if (::madvise(reinterpret_cast<void*>(at), std::min(kSlice, end - at), MADV_POPULATE_WRITE) != 0) break;
#endif
    auto* bytesOf = static_cast<volatile unsigned char*>(block);
    for (; at < end; at += page) bytesOf[at - reinterpret_cast<uintptr_t>(block)] = 0;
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
    // A thread a block, so that the first (the window's surface, soon wanted) is ready soonest.
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([i, bytes] {
            if (sparesReleased.load(std::memory_order_acquire)) return;
            void* block = Allocate(bytes);
            if (!block) return;
            MakePresent(block, bytes);
            spares[i].store(block, std::memory_order_release);
            // Released meanwhile: nobody takes it, so it goes here or in Release.
            if (sparesReleased.load(std::memory_order_acquire))
                if (void* untaken = spares[i].exchange(nullptr, std::memory_order_acq_rel)) Free(untaken);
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
