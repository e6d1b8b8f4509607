// Finds a Windows module's msvcrt.dll import address table entries for the heap routines by
// walking its PE import descriptors.
#include <windows.h>

#include <cstring>

#include "import_slots.h"

namespace fault_heap {

namespace {

template <typename T>
T* AtOffset(void* module, DWORD offset) {
    return reinterpret_cast<T*>(static_cast<unsigned char*>(module) + offset);
}

void FindInDescriptor(void* module, const IMAGE_IMPORT_DESCRIPTOR& descriptor,
                      void** slots[kHeapImportCount]) {
    const DWORD names_offset =
        descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
    const auto* names = AtOffset<IMAGE_THUNK_DATA>(module, names_offset);
    auto* addresses = AtOffset<IMAGE_THUNK_DATA>(module, descriptor.FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const auto* import =
            AtOffset<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
        for (int i = 0; i < kHeapImportCount; ++i) {
            if (std::strcmp(reinterpret_cast<const char*>(import->Name), kHeapImportNames[i]) ==
                0) {
                slots[i] = reinterpret_cast<void**>(&addresses->u1.Function);
            }
        }
    }
}

}  // namespace

void FindHeapImportSlots(void* module, void** slots[kHeapImportCount]) {
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* headers = AtOffset<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    for (const auto* descriptor = AtOffset<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (_stricmp(AtOffset<char>(module, descriptor->Name), "msvcrt.dll") == 0) {
            FindInDescriptor(module, *descriptor, slots);
        }
    }
}

bool WriteImportSlot(void** slot, void* value) {
    DWORD old = 0;
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old) == 0) return false;
    *slot = value;
    return VirtualProtect(slot, sizeof *slot, old, &old) != 0;
}

}  // namespace fault_heap
