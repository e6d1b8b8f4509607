// Points a loaded module's own imports of malloc, realloc and free at other routines, so that a
// test can count and fail the heap calls of the real plugin file without it exporting anything.
#pragma once

#include <cstddef>
#include <string>

namespace emulator {

// The heap routines a module imports, in the order of kHeapImportNames.
struct HeapRoutines {
    void* (*allocate)(size_t size);
    void* (*resize)(void* block, size_t size);
    void (*release)(void* block);
};
constexpr int kHeapImportCount = 3;
extern const char* const kHeapImportNames[kHeapImportCount];

// The module's import slots and the entries they held before the redirect.
struct HeapRedirect {
    void** slots[kHeapImportCount];
    void* saved[kHeapImportCount];
};

// Redirects module (a handle from LoadPlugin) to routines. False, with error saying why, when
// the module does not import all three or a slot cannot be written; then nothing is changed.
bool RedirectModuleHeap(void* module, const HeapRoutines& routines, HeapRedirect* redirect,
                        std::string* error);
// Puts back the entries saved by RedirectModuleHeap; call it before the module is unloaded.
// False when a slot could not be written.
bool RestoreModuleHeap(const HeapRedirect& redirect);

// The platform's part. Fills slots with the addresses of the module's import slots named by
// kHeapImportNames; a slot not found stays null.
void FindHeapImportSlots(void* module, void** slots[kHeapImportCount]);
// Writes value into an import slot, lifting the page's write protection around the write;
// false when the protection could not be changed.
bool WriteImportSlot(void** slot, void* value);

}  // namespace emulator
