// The fault heap's routines, with the signatures of malloc, realloc and free, for the places
// that install them. They serve the FaultHeap last given to ServeFaultHeap; with none, they hand
// each call straight to the standard heap.
#pragma once

#include <cstddef>

#include "fault_heap.h"

void* FaultHeapAllocate(size_t size);
void* FaultHeapResize(void* block, size_t size);
void FaultHeapRelease(void* block);
// Serves heap, or none, from now on, and gives back for reuse the pages of the guarded blocks
// sealed so far, released under the heap served before.
void ServeFaultHeap(FaultHeap* heap);
