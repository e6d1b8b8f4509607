// The fault heap's guarded allocations. Each one ends flush against an inaccessible page, and a
// released one is sealed (made inaccessible) until ReopenSealedAllocations opens it again. For
// one thread.
#pragma once

#include <cstddef>

// A new allocation of size bytes whose end lies flush against an inaccessible page.
void* TakeGuardedAllocation(size_t size);

// Whether allocation is a guarded allocation that is not sealed.
bool IsOpenGuardedAllocation(const void* allocation);

// A new guarded allocation of size bytes that holds the first bytes of allocation, as many as
// fit. It seals allocation, which must be open.
void* MoveGuardedAllocation(void* allocation, size_t size);

// Seals allocation, which must be open. After that, a load or a store through a pointer into it
// faults.
void SealGuardedAllocation(void* allocation);

// Opens the pages of the sealed allocations again, for the allocations to come. It does so in
// each mapping that holds no open allocation.
void ReopenSealedAllocations();
