// The fault heap's routines and its log.
#include "fault_heap.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "fault_heap_routines.h"
#include "guarded_blocks.h"

namespace {

FaultHeap* active = nullptr;

// Releases block from whichever heap it came from.
void ReleaseAny(void* block) {
    if (IsOpenGuardedBlock(block)) {
        SealGuardedBlock(block);
    } else {
        std::free(block);
    }
}

bool FailsNow() {
    ++active->calls;
    const bool fails =
        active->fail_at > 0 && (active->calls == active->fail_at ||
                                (active->persistent && active->calls > active->fail_at));
    if (fails) ++active->failures;
    return fails;
}

}  // namespace

void* FaultHeapAllocate(size_t size) {
    if (active == nullptr) return std::malloc(size);
    void* block = nullptr;
    if (!FailsNow()) block = active->guard_pages ? TakeGuardedBlock(size) : std::malloc(size);
    active->log.push_back({'a', size, nullptr, block});
    return block;
}

void* FaultHeapResize(void* block, size_t size) {
    const bool guarded = IsOpenGuardedBlock(block);
    if (active == nullptr) {
        return guarded ? MoveGuardedBlock(block, size) : std::realloc(block, size);
    }
    void* moved = nullptr;
    if (!FailsNow()) moved = guarded ? MoveGuardedBlock(block, size) : std::realloc(block, size);
    active->log.push_back({'r', size, block, moved});
    return moved;
}

void FaultHeapRelease(void* block) {
    if (active != nullptr) active->log.push_back({'f', 0, block, nullptr});
    ReleaseAny(block);
}

void ServeFaultHeap(FaultHeap* heap) {
    active = heap;
    ReopenSealedBlocks();
}

std::string DescribeHeapLog(const std::vector<HeapCall>& log) {
    std::string text;
    for (const HeapCall& call : log) {
        if (!text.empty()) text += ' ';
        text += call.kind;
        if (call.kind != 'f') text += std::to_string(call.size) + (call.result ? "" : "!");
    }
    return text;
}

std::string HeapLogFaults(const std::vector<HeapCall>& log) {
    std::map<void*, int> live;  // block -> 1 while owned by the frame
    for (const HeapCall& call : log) {
        if (call.kind == 'a' && call.result) live[call.result] = 1;
        if (call.kind == 'r' && call.result) {
            if (live[call.block] != 1) return "resized a block it did not own";
            live[call.block] = 0;
            live[call.result] = 1;
        }
        if (call.kind == 'f') {
            if (live[call.block] != 1) return "released a block it did not own";
            live[call.block] = 0;
        }
    }
    for (const auto& [block, owned] : live) {
        if (owned) return "left a block unreleased";
    }
    return "";
}
