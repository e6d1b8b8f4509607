// The fault heap's routines and its log.
#include "fault_heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "fault_heap_routines.h"
#include "guarded_bytes.h"

namespace {

FaultHeap* active = nullptr;

// The guarded blocks handed out and not yet released, by their first byte.
std::map<void*, GuardedBytes> guarded_blocks;

// The guarded blocks released, or left behind by a resize, while a heap is served: sealed until
// the heap is served anew or removed, which ends the observed call, so that a load or store
// through a stale pointer to one faults.
std::vector<GuardedBytes> released_blocks;

void* AllocateGuarded(size_t size) {
    const GuardedBytes guarded = MakeGuardedSpace(size);
    guarded_blocks[guarded.data] = guarded;
    return guarded.data;
}

// Seals the block while a call is observed, else gives its pages back at once.
void ReleaseGuarded(std::map<void*, GuardedBytes>::iterator block) {
    GuardedBytes guarded = block->second;
    guarded_blocks.erase(block);
    if (active == nullptr) {
        FreeGuardedBytes(&guarded);
        return;
    }
    SealGuardedBytes(&guarded);
    released_blocks.push_back(guarded);
}

// Always moves the block, as a resize may.
void* ResizeGuarded(void* block, size_t size) {
    const auto old = guarded_blocks.find(block);
    const GuardedBytes moved = MakeGuardedSpace(size);
    std::memcpy(moved.data, old->second.data, std::min(old->second.size, size));
    ReleaseGuarded(old);
    guarded_blocks[moved.data] = moved;
    return moved.data;
}

// Releases block from whichever heap it came from.
void ReleaseAny(void* block) {
    const auto guarded = guarded_blocks.find(block);
    if (guarded == guarded_blocks.end()) {
        std::free(block);
        return;
    }
    ReleaseGuarded(guarded);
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
    if (!FailsNow()) block = active->guard_pages ? AllocateGuarded(size) : std::malloc(size);
    active->log.push_back({'a', size, nullptr, block});
    return block;
}

void* FaultHeapResize(void* block, size_t size) {
    const bool guarded = guarded_blocks.count(block) != 0;
    if (active == nullptr) return guarded ? ResizeGuarded(block, size) : std::realloc(block, size);
    void* moved = nullptr;
    if (!FailsNow()) moved = guarded ? ResizeGuarded(block, size) : std::realloc(block, size);
    active->log.push_back({'r', size, block, moved});
    return moved;
}

void FaultHeapRelease(void* block) {
    if (active != nullptr) active->log.push_back({'f', 0, block, nullptr});
    ReleaseAny(block);
}

void ServeFaultHeap(FaultHeap* heap) {
    active = heap;
    for (GuardedBytes& released : released_blocks) FreeGuardedBytes(&released);
    released_blocks.clear();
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
