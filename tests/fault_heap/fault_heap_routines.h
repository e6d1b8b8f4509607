// The fault heap's routines, with the signatures of malloc, realloc and free, for the places
// that install them. They serve the FaultHeap last given to ServeFaultHeap; with none, they hand
// each call straight to the standard heap.
#pragma once

#include <cstddef>

#include "fault_heap.h"

void* FaultHeapAllocate(size_t size);
void* FaultHeapResize(void* allocation, size_t size);
void FaultHeapRelease(void* allocation);
// Serves heap, or none, from now on. It gives back for reuse the pages of the guarded
// allocations that were released under the heap served before, and so sealed.
void ServeFaultHeap(FaultHeap* heap);
