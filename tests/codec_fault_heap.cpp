// Swaps the codec's heap for the fault heap in-process.
#include "../codec/url_codec.h"
#include "fault_heap.h"

namespace {
CodecHeap saved_heap;
bool installed = false;
}  // namespace

void InstallFaultHeap(FaultHeap* heap) {
    if (!installed) saved_heap = codec_heap;
    installed = true;
    ActivateFaultHeap(heap);
    codec_heap = CodecHeap{FaultHeapAllocate, FaultHeapResize, FaultHeapRelease};
}

void RemoveFaultHeap() {
    codec_heap = saved_heap;
    installed = false;
    ActivateFaultHeap(nullptr);
}
