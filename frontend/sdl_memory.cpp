#include "sdl_memory.hpp"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace frontend {

namespace {
// The allocation SDL had before PrefaultLargeSdlBlocks, which AllocatePrefaulted goes on
// using, so every block is freed by the allocator that made it. SDL's hook takes plain
// functions, hence these values for the whole program; set once, before SDL starts.
std::atomic<SDL_malloc_func> sdlMalloc{nullptr};
std::atomic<SDL_realloc_func> sdlRealloc{nullptr};
std::atomic<SDL_free_func> sdlFree{nullptr};

// Spare blocks are mappings of their own, in whole huge pages where the system has them:
// a huge page comes by one fault instead of 512, and goes as quickly. Those not freed yet
// are listed here, so that SDL's free tells them from the heap's blocks.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr int kMostMapped = 16;
struct Mapping {
    void* at = nullptr;
    size_t length = 0;
};
std::mutex mappedLock;
Mapping mapped[kMostMapped];
std::atomic<int> mappedCount{0}; // read first, so that a plain free takes no lock

// Maps a block of at least `bytes` on a huge page boundary, listed; null when it cannot.
void* MapBlock(size_t bytes) {
    const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    std::lock_guard lock(mappedLock);
    Mapping* free = nullptr;
    for (Mapping& m : mapped)
        if (!m.at) free = &m;
    if (!free) return nullptr;
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    // Only the aligned part is kept.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t at = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (at > begin) ::munmap(raw, at - begin);
    if (const uintptr_t end = begin + length + kHugePage; end > at + length)
        ::munmap(reinterpret_cast<void*>(at + length), end - at - length);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(at), length, MADV_HUGEPAGE);
#endif
    free->at = reinterpret_cast<void*>(at);
    free->length = length;
    mappedCount.fetch_add(1, std::memory_order_release);
    return free->at;
}

// The length of the listed block at `block` (0 when it is not one), taken off the list
// when `unlist`.
size_t MappedLength(void* block, bool unlist) {
    // Heap blocks are never on a huge page boundary (bar the odd small one): most go by
    // without a look at the list.
    if ((reinterpret_cast<uintptr_t>(block) & (kHugePage - 1)) != 0 || !block ||
        mappedCount.load(std::memory_order_acquire) == 0)
        return 0;
    std::lock_guard lock(mappedLock);
    for (Mapping& m : mapped)
        if (m.at == block) {
            const size_t length = m.length;
            if (unlist) {
                m = {};
                mappedCount.fetch_sub(1, std::memory_order_release);
            }
            return length;
        }
    return 0;
}

void FreeBlock(void* block) {
    if (const size_t length = MappedLength(block, true)) {
        ::munmap(block, length);
        return;
    }
    SDL_free_func free_func = sdlFree.load(std::memory_order_relaxed);
    if (free_func)
        free_func(block);
    else
        std::free(block);
}

void* ReallocateBlock(void* block, size_t bytes) {
    if (const size_t length = MappedLength(block, false)) {
        if (bytes == 0) {
            FreeBlock(block);
            return nullptr;
        }
        void* moved = AllocatePrefaulted(bytes);
        if (!moved) return nullptr; // the old block stays the caller's
        std::memcpy(moved, block, std::min(bytes, length));
        FreeBlock(block);
        return moved;
    }
    SDL_realloc_func realloc_func = sdlRealloc.load(std::memory_order_relaxed);
    return realloc_func ? realloc_func(block, bytes) : std::realloc(block, bytes);
}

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
            void* block = nullptr;
            if (!sparesReleased.load(std::memory_order_acquire))
                if (!(block = MapBlock(bytes))) block = Allocate(bytes);
            if (block) {
                MakePresent(block, bytes);
                spares[i].store(block, std::memory_order_release);
                // Released meanwhile: nobody takes it, so it goes here or in Release.
                if (sparesReleased.load(std::memory_order_acquire))
                    if (void* untaken = spares[i].exchange(nullptr, std::memory_order_acq_rel)) FreeBlock(untaken);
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
        if (void* block = spare.exchange(nullptr, std::memory_order_acq_rel)) FreeSdlBlock(block);
}

int SpareSdlBlocks::Ready() {
    int n = 0;
    for (const std::atomic<void*>& spare : spares) n += spare.load(std::memory_order_acquire) != nullptr;
    return n;
}

void FreeSdlBlock(void* block) { FreeBlock(block); }

void* ReallocateSdlBlock(void* block, size_t bytes) { return ReallocateBlock(block, bytes); }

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
    sdlRealloc.store(realloc_func, std::memory_order_relaxed);
    sdlFree.store(free_func, std::memory_order_relaxed);
    return SDL_SetMemoryFunctions(AllocatePrefaulted, calloc_func, ReallocateSdlBlock, FreeSdlBlock) == 0;
}

} // namespace frontend
