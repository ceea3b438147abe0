#include "sdl_memory.hpp"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace frontend {

namespace {
// The allocation SDL had before PrefaultLargeSdlBlocks, which AllocatePrefaulted goes on
// using, so every block is freed by the allocator that made it. SDL's hook takes plain
// functions, hence this one value for the whole program; set once, before SDL starts.
std::atomic<SDL_malloc_func> sdlMalloc{nullptr};
} // namespace

void* AllocatePrefaulted(size_t bytes) {
    SDL_malloc_func allocate = sdlMalloc.load(std::memory_order_relaxed);
    void* block = allocate ? allocate(bytes) : std::malloc(bytes);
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
