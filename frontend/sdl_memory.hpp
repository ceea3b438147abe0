#pragma once
// SDL's large allocations with their pages made present at once. SDL clears every surface
// it makes (the window's own, each texture of the software renderer), and on fresh memory
// that is one page fault per page: for a 1280x720 picture, about 900 of them. Asking the
// kernel for all the pages of a large block in one call as it is allocated makes the
// first frame's large pictures and the window's surface about twice as quick to make.
// The blocks are still made by SDL's own allocation, so SDL frees them as before.
//
// A window start can have a few such blocks made ready beforehand on a thread of its own
// (SpareSdlBlocks): the window's surface and the menu's full-screen backdrop then take
// blocks whose pages are present already, and the page faults are paid while the main
// thread loads the scene instead of on its way to the first frame. Those blocks are
// mappings of their own in whole huge pages where the system has them (a few faults
// instead of hundreds, and as quickly given back), so SDL's free and realloc go through
// FreeSdlBlock and ReallocateSdlBlock, which tell them from the heap's.
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace frontend {

// Blocks of this many bytes or more are made present as they are allocated.
inline constexpr size_t kPrefaultBytes = size_t{1} << 20;

// Allocates with SDL's allocation (malloc until PrefaultLargeSdlBlocks); a block of
// kPrefaultBytes or more has its whole pages made present before it is handed out (where
// the system can; otherwise it is a plain block).
void* AllocatePrefaulted(size_t bytes);

// SDL's free and realloc once PrefaultLargeSdlBlocks has run: a spare block is given back
// to the system (realloc moves it into a new block); any other goes to the allocation
// SDL had before.
void FreeSdlBlock(void* block);
void* ReallocateSdlBlock(void* block, size_t bytes);

// Gives the whole pages inside [begin, end) back to the system: the memory stays allocated
// and usable, and reads as zeros until written again. For the inside of a large heap block
// whose contents are no longer needed (or are zeros anyway), so that it holds no memory
// while another large block is filled. Returns the end of what was given back (`end`
// rounded down to a page), where a following call over the next part of the block can
// begin without leaving a page behind; `begin` rounded up when there was no whole page.
const char* ReleasePages(const void* begin, const void* end);

// Makes the pages of [begin, end) present and writable in one call, where the system can
// (otherwise they come as they are first written).
void PopulatePages(void* begin, void* end);

// Makes SDL (and the SDL libraries, which allocate through it) allocate through
// AllocatePrefaulted. Call at the start of the program, before SDL starts; true when SDL
// took it (or had it already).
bool PrefaultLargeSdlBlocks();

// Bytes SDL allocates for the pixels of a `width` x `height` 32-bit surface, a little over.
size_t SurfaceBlockBytes(int width, int height);

// Makes `count` (at most kMostSpares) blocks of `bytes` on threads of their own, their pages
// present, and hands each out to the first large SDL allocation it fits (from half its size
// up to all of it); such an allocation waits for one still being made, and with none left
// to come it is made as before.
// One at a time in the program, after PrefaultLargeSdlBlocks. SDL frees those it took
// (through FreeSdlBlock, as anyone else handed one must); Release frees those nobody took
// (and stops making more), as does the destructor, which also waits for the threads.
class SpareSdlBlocks {
public:
    static constexpr int kMostSpares = 4;
    SpareSdlBlocks(int count, size_t bytes);
    ~SpareSdlBlocks();
    SpareSdlBlocks(const SpareSdlBlocks&) = delete;
    SpareSdlBlocks& operator=(const SpareSdlBlocks&) = delete;

    // Frees the blocks not taken yet and makes no more; any thread may call it.
    static void Release();
    // How many blocks are ready and not taken.
    static int Ready();

private:
    std::vector<std::thread> threads_;
};

} // namespace frontend
