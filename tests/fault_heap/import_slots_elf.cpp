// Finds an ELF module's GOT entries for the heap routines from its dynamic section's symbol and
// relocation tables, as the dynamic loader filled them.
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "import_slots.h"

namespace fault_heap {

namespace {

// x86 uses Rela relocations on 64 bits and Rel on 32.
#if defined(__x86_64__)
typedef ElfW(Rela) Relocation;
constexpr ElfW(Sxword) kRelocationTable = DT_RELA;
constexpr ElfW(Sxword) kRelocationTableSize = DT_RELASZ;
#define RELOCATION_SYMBOL ELF64_R_SYM
#else
typedef ElfW(Rel) Relocation;
constexpr ElfW(Sxword) kRelocationTable = DT_REL;
constexpr ElfW(Sxword) kRelocationTableSize = DT_RELSZ;
#define RELOCATION_SYMBOL ELF32_R_SYM
#endif

struct DynamicTables {
    ElfW(Addr) base;
    const ElfW(Sym) * symbols;
    const char* names;
};

// The loader relocates some dynamic entries in place and leaves others as offsets.
ElfW(Addr) Absolute(ElfW(Addr) base, ElfW(Addr) address) {
    return address >= base ? address : base + address;
}

void FindInRelocations(const DynamicTables& tables, ElfW(Addr) table, ElfW(Xword) size,
                       void** slots[kHeapImportCount]) {
    if (table == 0) return;
    const auto* relocations = reinterpret_cast<const Relocation*>(Absolute(tables.base, table));
    for (size_t r = 0; r < size / sizeof(Relocation); ++r) {
        const char* name =
            tables.names + tables.symbols[RELOCATION_SYMBOL(relocations[r].r_info)].st_name;
        for (int i = 0; i < kHeapImportCount; ++i) {
            if (std::strcmp(name, kHeapImportNames[i]) == 0) {
                slots[i] = reinterpret_cast<void**>(tables.base + relocations[r].r_offset);
            }
        }
    }
}

// Whether the address lies in some loaded object's read-only-after-relocation range.
int InRelroRange(dl_phdr_info* info, size_t /*size*/, void* data) {
    const auto address = reinterpret_cast<uintptr_t>(data);
    for (ElfW(Half) h = 0; h < info->dlpi_phnum; ++h) {
        const ElfW(Phdr)& header = info->dlpi_phdr[h];
        const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_GNU_RELRO && address >= begin && address < begin + header.p_memsz) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

void FindHeapImportSlots(void* module, void** slots[kHeapImportCount]) {
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return;
    DynamicTables tables = {map->l_addr, nullptr, nullptr};
    ElfW(Addr) plt = 0, plt_size = 0, other = 0, other_size = 0;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_SYMTAB) {
            tables.symbols =
                reinterpret_cast<const ElfW(Sym)*>(Absolute(map->l_addr, d->d_un.d_ptr));
        }
        if (d->d_tag == DT_STRTAB) {
            tables.names = reinterpret_cast<const char*>(Absolute(map->l_addr, d->d_un.d_ptr));
        }
        if (d->d_tag == DT_JMPREL) plt = d->d_un.d_ptr;
        if (d->d_tag == DT_PLTRELSZ) plt_size = d->d_un.d_val;
        if (d->d_tag == kRelocationTable) other = d->d_un.d_ptr;
        if (d->d_tag == kRelocationTableSize) other_size = d->d_un.d_val;
    }
    if (tables.symbols == nullptr || tables.names == nullptr) return;
    FindInRelocations(tables, plt, plt_size, slots);
    FindInRelocations(tables, other, other_size, slots);
}

bool WriteImportSlot(void** slot, void* value) {
    const auto page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t page = reinterpret_cast<uintptr_t>(slot) & ~(page_size - 1);
    const bool read_only = dl_iterate_phdr(InRelroRange, static_cast<void*>(slot)) != 0;
    void* const start = reinterpret_cast<void*>(page);
    if (mprotect(start, page_size, PROT_READ | PROT_WRITE) != 0) return false;
    *slot = value;
    return !read_only || mprotect(start, page_size, PROT_READ) == 0;
}

}  // namespace fault_heap
