// SDL's large blocks have their pages present as they are allocated; small ones are plain,
// and SDL frees every block as before.
#include "sdl_memory.hpp"

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// How many of the whole pages inside [block, block + bytes) are present in memory.
size_t PresentPages(void* block, size_t bytes, size_t& pages) {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    pages = (end - begin) / page;
    std::vector<unsigned char> present(pages);
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, present.data()) != 0) return 0;
    size_t n = 0;
    for (unsigned char p : present) n += p & 1;
    return n;
}

TEST(SdlMemory, LargeBlocksArePresentAtOnceAndEveryBlockWorksAsAPlainOne) {
    // A plain block this large comes fresh from the system, none of it present yet.
    const size_t large = 8 * frontend::kPrefaultBytes;
    void* plain = std::malloc(large);
    size_t pages = 0;
    ASSERT_NE(plain, nullptr);
    const size_t plainPresent = PresentPages(plain, large, pages);
    std::free(plain);
    if (plainPresent == pages) GTEST_SKIP() << "this system hands out large blocks already present";

    for (size_t bytes : {size_t{100}, frontend::kPrefaultBytes - 1, frontend::kPrefaultBytes, large}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(frontend::AllocatePrefaulted(bytes));
        ASSERT_NE(block, nullptr);
        if (bytes >= frontend::kPrefaultBytes) {
            EXPECT_EQ(PresentPages(block, bytes, pages), pages);
        }
        std::memset(block, 0x5a, bytes);
        EXPECT_EQ(block[bytes - 1], 0x5a);
        std::free(block);
    }
}

TEST(SdlMemory, ReleasedPagesReadAsZerosAndTheBytesAroundThemStay) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t bytes = 64 * page;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, bytes);
    // Both ends off a page boundary: the part pages at the ends are kept as they are.
    unsigned char* begin = block + page / 2;
    unsigned char* end = block + bytes - page / 3;
    const uintptr_t firstWhole = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t lastWhole = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    // In two parts, the second from where the first stopped: no page in between is left.
    unsigned char* middle = begin + 20 * page + 123;
    const char* stopped = frontend::ReleasePages(begin, middle);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stopped), reinterpret_cast<uintptr_t>(middle) & ~(page - 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frontend::ReleasePages(stopped, end)), lastWhole);
    // Given back: not present until touched again (reading them below brings zeros back).
    size_t pages = 0;
    EXPECT_EQ(PresentPages(reinterpret_cast<void*>(firstWhole), lastWhole - firstWhole, pages), 0u);
    EXPECT_EQ(pages, (lastWhole - firstWhole) / page);
    size_t kept = 0, zeros = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(block + i);
        if (at >= firstWhole && at < lastWhole)
            zeros += block[i] == 0;
        else
            kept += block[i] == 0x5a;
    }
    EXPECT_EQ(zeros, lastWhole - firstWhole);
    EXPECT_EQ(kept, bytes - (lastWhole - firstWhole));
    // The block is still the caller's: written again, it holds what is written.
    frontend::PopulatePages(begin, end);
    std::memset(block, 0x33, bytes);
    EXPECT_EQ(std::count(block, block + bytes, 0x33), static_cast<std::ptrdiff_t>(bytes));
    // Less than a page: nothing given back, and the next part begins where this one began.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frontend::ReleasePages(begin, begin + 10)), firstWhole);
    EXPECT_EQ(begin[0], 0x33);
    std::free(block);
}

TEST(SdlMemory, SdlAllocatesThroughItAndFreesBlocksMadeBeforeAsBefore) {
    SDL_malloc_func m = nullptr;
    SDL_calloc_func c = nullptr;
    SDL_realloc_func r = nullptr;
    SDL_free_func f = nullptr;
    SDL_GetMemoryFunctions(&m, &c, &r, &f);
    void* before = SDL_malloc(64);
    ASSERT_TRUE(frontend::PrefaultLargeSdlBlocks());
    ASSERT_TRUE(frontend::PrefaultLargeSdlBlocks()) << "a second call changes nothing";
    SDL_malloc_func now = nullptr;
    SDL_free_func freeNow = nullptr;
    SDL_realloc_func reallocNow = nullptr;
    SDL_GetMemoryFunctions(&now, &c, &reallocNow, &freeNow);
    EXPECT_EQ(now, &frontend::AllocatePrefaulted);
    EXPECT_EQ(freeNow, &frontend::FreeSdlBlock);
    EXPECT_EQ(reallocNow, &frontend::ReallocateSdlBlock);
    // A block made before goes to the allocation that made it, grown or freed.
    before = SDL_realloc(before, 4096);
    ASSERT_NE(before, nullptr);
    SDL_free(before);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FreeSurface(s);
    ASSERT_EQ(SDL_SetMemoryFunctions(m, c, r, f), 0);
}

TEST(SdlMemory, SpareBlocksGoReadyToTheLargeAllocationsTheyFitAndThoseNotTakenAreFreed) {
    const size_t bytes = 4 * frontend::kPrefaultBytes;
    {
        frontend::SpareSdlBlocks spares(2, bytes);
        // They are made on threads of their own; wait (a long while at most) for both.
        for (int i = 0; i < 2000 && frontend::SpareSdlBlocks::Ready() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(frontend::SpareSdlBlocks::Ready(), 2);

        // Too large, too small for one (less than half of it) and small: plain blocks.
        for (size_t other : {bytes + 1, bytes / 2 - 1, size_t{64}}) {
            SCOPED_TRACE(other);
            void* block = frontend::AllocatePrefaulted(other);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(frontend::SpareSdlBlocks::Ready(), 2);
            std::free(block);
        }
        for (size_t fits : {bytes, bytes / 2}) {
            SCOPED_TRACE(fits);
            const int ready = frontend::SpareSdlBlocks::Ready();
            auto* block = static_cast<unsigned char*>(frontend::AllocatePrefaulted(fits));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(frontend::SpareSdlBlocks::Ready(), ready - 1) << "a spare is taken";
            size_t pages = 0;
            EXPECT_EQ(PresentPages(block, fits, pages), pages);
            std::memset(block, 0x5a, fits);
            EXPECT_EQ(block[fits - 1], 0x5a);
            frontend::FreeSdlBlock(block);
        }
        EXPECT_EQ(frontend::SpareSdlBlocks::Ready(), 0);
    }

    // A spare grown or shrunk moves into a block of its own with its bytes; one shrunk to
    // nothing is freed.
    for (size_t to : {2 * bytes, size_t{100}, size_t{0}}) {
        SCOPED_TRACE(to);
        frontend::SpareSdlBlocks one(1, bytes);
        auto* block = static_cast<unsigned char*>(frontend::AllocatePrefaulted(bytes));
        ASSERT_NE(block, nullptr);
        for (size_t i = 0; i < bytes; i += 4096) block[i] = static_cast<unsigned char>(i / 4096);
        auto* moved = static_cast<unsigned char*>(frontend::ReallocateSdlBlock(block, to));
        if (to == 0) {
            EXPECT_EQ(moved, nullptr);
            continue;
        }
        ASSERT_NE(moved, nullptr);
        size_t same = 0;
        for (size_t i = 0; i < std::min(bytes, to); i += 4096) same += moved[i] == static_cast<unsigned char>(i / 4096);
        EXPECT_EQ(same, (std::min(bytes, to) + 4095) / 4096);
        std::memset(moved, 0x33, to);
        frontend::FreeSdlBlock(moved);
    }

    // Released: what was not taken goes, and large allocations are plain blocks again.
    frontend::SpareSdlBlocks more(1, bytes);
    for (int i = 0; i < 2000 && frontend::SpareSdlBlocks::Ready() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(frontend::SpareSdlBlocks::Ready(), 1);
    frontend::SpareSdlBlocks::Release();
    EXPECT_EQ(frontend::SpareSdlBlocks::Ready(), 0);
    void* block = frontend::AllocatePrefaulted(bytes);
    ASSERT_NE(block, nullptr);
    frontend::FreeSdlBlock(block);
}

} // namespace
