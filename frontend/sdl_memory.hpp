#pragma once
// SDL's large allocations with their pages made present at once. SDL clears every surface
// it makes (the window's own, each texture of the software renderer), and on fresh memory
// that is one page fault per page: for a 1280x720 picture, about 900 of them. Asking the
// kernel for all the pages of a large block in one call as it is allocated makes the
// first frame's large pictures and the window's surface about twice as quick to make.
// The blocks are still made by SDL's own allocation, so SDL frees them as before.
#include <cstddef>

namespace frontend {

// Blocks of this many bytes or more are made present as they are allocated.
inline constexpr size_t kPrefaultBytes = size_t{1} << 20;

// Allocates with SDL's allocation (malloc until PrefaultLargeSdlBlocks); a block of
// kPrefaultBytes or more has its whole pages made present before it is handed out (where
// the system can; otherwise it is a plain block).
void* AllocatePrefaulted(size_t bytes);

// Makes SDL (and the SDL libraries, which allocate through it) allocate through
// AllocatePrefaulted. Call at the start of the program, before SDL starts; true when SDL
// took it (or had it already).
bool PrefaultLargeSdlBlocks();

} // namespace frontend
