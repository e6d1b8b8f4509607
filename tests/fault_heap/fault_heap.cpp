// The fault heap's routines and its log.
#include "fault_heap.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "fault_heap_routines.h"
#include "guarded_allocations.h"

namespace {

FaultHeap* active = nullptr;

// Releases allocation to whichever heap it came from.
void ReleaseAny(void* allocation) {
    if (IsOpenGuardedAllocation(allocation)) {
        SealGuardedAllocation(allocation);
    } else {
        std::free(allocation);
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
    void* allocation = nullptr;
    if (!FailsNow()) {
        allocation = active->guard_pages ? TakeGuardedAllocation(size) : std::malloc(size);
    }
    active->log.push_back({'a', size, nullptr, allocation});
    return allocation;
}

void* FaultHeapResize(void* allocation, size_t size) {
    const bool guarded = IsOpenGuardedAllocation(allocation);
    if (active == nullptr) {
        return guarded ? MoveGuardedAllocation(allocation, size) : std::realloc(allocation, size);
    }
    void* moved = nullptr;
    if (!FailsNow()) {
        moved = guarded ? MoveGuardedAllocation(allocation, size) : std::realloc(allocation, size);
    }
    active->log.push_back({'r', size, allocation, moved});
    return moved;
}

void FaultHeapRelease(void* allocation) {
    if (active != nullptr) active->log.push_back({'f', 0, allocation, nullptr});
    ReleaseAny(allocation);
}

void ServeFaultHeap(FaultHeap* heap) {
    active = heap;
    ReopenSealedAllocations();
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
    std::map<void*, int> live;  // 1 while the frame owns the allocation
    for (const HeapCall& call : log) {
        if (call.kind == 'a' && call.result) live[call.result] = 1;
        if (call.kind == 'r' && call.result) {
            if (live[call.allocation] != 1) return "resized an allocation it did not own";
            live[call.allocation] = 0;
            live[call.result] = 1;
        }
        if (call.kind == 'f') {
            if (live[call.allocation] != 1) return "released an allocation it did not own";
            live[call.allocation] = 0;
        }
    }
    for (const auto& [allocation, owned] : live) {
        if (owned) return "left an allocation unreleased";
    }
    return "";
}
