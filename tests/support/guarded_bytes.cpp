#include "guarded_bytes.h"

#include <algorithm>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
void* MapPages(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
bool ProtectPage(void* page, size_t size) {
    DWORD old = 0;
    return VirtualProtect(page, size, PAGE_NOACCESS, &old) != 0;
}
void UnmapPages(void* region, size_t) { VirtualFree(region, 0, MEM_RELEASE); }
#else
size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
void* MapPages(size_t size) {
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return region == MAP_FAILED ? nullptr : region;
}
bool ProtectPage(void* page, size_t size) { return mprotect(page, size, PROT_NONE) == 0; }
void UnmapPages(void* region, size_t size) { munmap(region, size); }
#endif

}  // namespace

GuardedBytes MakeGuardedBytes(const std::string& bytes) {
    const size_t page = PageSize();
    const size_t readable = (bytes.size() + 1 + page - 1) / page * page;
    auto* region = static_cast<unsigned char*>(MapPages(readable + page));
    if (region == nullptr || !ProtectPage(region + readable, page)) std::abort();
    unsigned char* data = region + readable - bytes.size();
    std::copy(bytes.begin(), bytes.end(), data);
    return GuardedBytes{data, bytes.size(), region, readable + page};
}

void FreeGuardedBytes(GuardedBytes* guarded) {
    UnmapPages(guarded->region, guarded->region_size);
    *guarded = GuardedBytes{};
}
