// The fault heap's guarded blocks: each ends flush against an inaccessible page and, once
// released, is sealed (made inaccessible) until ReopenSealedBlocks. The blocks go one below
// another down large mappings kept for the whole process, each ending flush against the sealed
// block above it, so that a growth changes the access of pages once, to seal the block it
// leaves, and the pages of a whole call's blocks open again at once. For one thread.
#pragma once

#include <cstddef>

// A new block of size bytes, its end flush against an inaccessible page.
void* TakeGuardedBlock(size_t size);

// Whether block is a guarded block that is not sealed.
bool IsOpenGuardedBlock(const void* block);

// A new guarded block of size bytes that holds as many of the first bytes of block as fit; block,
// which must be open, is sealed.
void* MoveGuardedBlock(void* block, size_t size);

// Seals block, which must be open: from now on a load or store through a pointer into it faults.
void SealGuardedBlock(void* block);

// Opens the pages of the sealed blocks again, for the blocks to come, in each mapping where no
// block is open.
void ReopenSealedBlocks();
