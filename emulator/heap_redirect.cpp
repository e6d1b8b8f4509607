// Swapping a module's heap imports in and out, on top of the platform's slot finder.
#include "heap_redirect.h"

namespace emulator {

// Finds all three import slots of a module before writing any, then records each written slot with
// its old entry, so that one record serves both to undo a half-done redirect and to restore the
// module later.
const char* const kHeapImportNames[kHeapImportCount] = {"malloc", "realloc", "free"};

bool RedirectModuleHeap(void* module, const HeapRoutines& routines, HeapRedirect* redirect,
                        std::string* error) {
    *redirect = HeapRedirect{};
    void** slots[kHeapImportCount] = {};
    FindHeapImportSlots(module, slots);
    for (int i = 0; i < kHeapImportCount; ++i) {
        if (slots[i] == nullptr) {
            *error = std::string("the module has no import slot for ") + kHeapImportNames[i];
            return false;
        }
    }
    void* const replacements[kHeapImportCount] = {reinterpret_cast<void*>(routines.allocate),
                                                  reinterpret_cast<void*>(routines.resize),
                                                  reinterpret_cast<void*>(routines.release)};
    for (int i = 0; i < kHeapImportCount; ++i) {
        void* const saved = *slots[i];
        if (!WriteImportSlot(slots[i], replacements[i])) {
            *error = std::string("cannot write the import slot for ") + kHeapImportNames[i];
            RestoreModuleHeap(*redirect);
            *redirect = HeapRedirect{};
            return false;
        }
        // Recorded after the write succeeds: if slot 1 fails, the record holds slot 0 alone, and
        // the restore passes over the null slots 1 and 2.
        redirect->slots[i] = slots[i];
        redirect->saved[i] = saved;
    }
    return true;
}

bool RestoreModuleHeap(const HeapRedirect& redirect) {
    bool restored = true;
    for (int i = 0; i < kHeapImportCount; ++i) {
        if (redirect.slots[i] == nullptr) continue;
        // The write stands left of && so that a failure on an earlier slot does not keep the later
        // ones from being put back.
        restored = WriteImportSlot(redirect.slots[i], redirect.saved[i]) && restored;
    }
    return restored;
}

}  // namespace emulator
