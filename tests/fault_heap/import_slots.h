// The platform's part of the plugin fault heap: where a loaded module keeps the addresses of the
// heap routines it imports, and how to write one.
#pragma once

namespace fault_heap {

// The imports the fault heap takes over, in the order of the slots below.
constexpr int kHeapImportCount = 3;
inline constexpr const char* kHeapImportNames[kHeapImportCount] = {"malloc", "realloc", "free"};

// Fills slots with the addresses of the module's import slots named by kHeapImportNames; a slot
// not found stays null.
void FindHeapImportSlots(void* module, void** slots[kHeapImportCount]);
// Writes value into an import slot, lifting the page's write protection around the write;
// false when the protection could not be changed.
bool WriteImportSlot(void** slot, void* value);

}  // namespace fault_heap
