// The fault heap in the codec linked into a test: it takes the place of the codec's heap.
#include "../../codec/url_codec.h"
#include "fault_heap.h"
#include "fault_heap_routines.h"

namespace {
CodecHeap saved_codec_heap;
bool codec_heap_installed = false;
}  // namespace

void InstallFaultHeap(FaultHeap* heap) {
    if (!codec_heap_installed) saved_codec_heap = codec_heap;
    codec_heap_installed = true;
    ServeFaultHeap(heap);
    codec_heap = CodecHeap{FaultHeapAllocate, FaultHeapResize, FaultHeapRelease};
}

void RemoveFaultHeap() {
    if (codec_heap_installed) codec_heap = saved_codec_heap;
    codec_heap_installed = false;
    ServeFaultHeap(nullptr);
}
