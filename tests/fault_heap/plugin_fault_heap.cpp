// The fault heap in a loaded plugin file. It swaps the file's own heap imports for the fault heap's
// routines, so that it counts and fails the real file's heap calls while the file exports nothing
// for tests.
#include <string>

#include "fault_heap.h"
#include "fault_heap_routines.h"
#include "import_slots.h"

namespace {

using fault_heap::kHeapImportCount;
using fault_heap::kHeapImportNames;

// The import slots taken over, and the entries that they held before. The slots are null while
// none is taken over.
void** taken_slots[kHeapImportCount] = {};
void* saved_entries[kHeapImportCount] = {};

// Writes the saved entries back into the taken slots, and forgets them; false when a slot
// could not be written.
bool RestoreTakenSlots() {
    bool restored = true;
    for (int i = 0; i < kHeapImportCount; ++i) {
        if (taken_slots[i] == nullptr) continue;
        restored = fault_heap::WriteImportSlot(taken_slots[i], saved_entries[i]) && restored;
        taken_slots[i] = nullptr;
    }
    return restored;
}

}  // namespace

bool InstallPluginFaultHeap(void* module, FaultHeap* heap, std::string* error) {
    if (taken_slots[0] != nullptr) {
        *error = "the fault heap is installed in a plugin already";
        return false;
    }
    void** slots[kHeapImportCount] = {};
    fault_heap::FindHeapImportSlots(module, slots);
    for (int i = 0; i < kHeapImportCount; ++i) {
        if (slots[i] == nullptr) {
            *error = std::string("the module has no import slot for ") + kHeapImportNames[i];
            return false;
        }
    }
    void* const routines[kHeapImportCount] = {reinterpret_cast<void*>(FaultHeapAllocate),
                                              reinterpret_cast<void*>(FaultHeapResize),
                                              reinterpret_cast<void*>(FaultHeapRelease)};
    for (int i = 0; i < kHeapImportCount; ++i) {
        // Recorded before the write, so that RestoreTakenSlots also restores a slot that was
        // written but left unprotected.
        taken_slots[i] = slots[i];
        saved_entries[i] = *slots[i];
        if (!fault_heap::WriteImportSlot(slots[i], routines[i])) {
            *error = std::string("cannot write the import slot for ") + kHeapImportNames[i];
            RestoreTakenSlots();
            return false;
        }
    }
    ServeFaultHeap(heap);
    return true;
}

bool RemovePluginFaultHeap() {
    ServeFaultHeap(nullptr);
    return RestoreTakenSlots();
}
