// Loading a plugin library and finding its entry, with the platform's own loader.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_emulator.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace emulator {

namespace {

#if defined(_WIN32)
constexpr char kLibraryMagic[] = "MZ";
constexpr char kNotALibrary[] = "not a Windows DLL";
// The system's text for the loader's last error, its file name insert filled with path.
std::string LoaderReason(const std::string& path) {
    char text[512] = {};
    const DWORD code = GetLastError();
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
    std::string reason = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    const size_t insert = reason.find("%1");
    if (insert != std::string::npos) reason.replace(insert, 2, path);
    return reason;
}
// Paths are UTF-8, as urlhost's arguments are; the ANSI code page would lose characters.
std::filesystem::path NativePath(const std::string& path) {
    return std::u8string(path.begin(), path.end());
}
void* OpenLibrary(const std::string& path) { return LoadLibraryW(NativePath(path).c_str()); }
void* FindSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseLibrary(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
std::string ExecutablePath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::u8string utf8 = std::filesystem::path(std::wstring(path, n)).u8string();
    return std::string(utf8.begin(), utf8.end());
}
constexpr char kSeparators[] = "\\/";
#else
constexpr char kLibraryMagic[] = "\177ELF";
constexpr char kNotALibrary[] = "not a shared library";
// The loader's text for its last error, without the path it begins with.
std::string LoaderReason(const std::string& path) {
    const char* text = dlerror();
    std::string reason = text != nullptr ? text : "unknown reason";
    const std::string named = path + ": ";
    if (reason.rfind(named, 0) == 0) reason.erase(0, named.size());
    return reason;
}
std::filesystem::path NativePath(const std::string& path) { return path; }
void* OpenLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* FindSymbol(void* module, const char* name) { return dlsym(module, name); }
void CloseLibrary(void* module) { dlclose(module); }
std::string ExecutablePath() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}
constexpr char kSeparators[] = "/";
#endif

// Why the loader refused path, in the user's terms where the path itself shows it: nothing
// there, a directory, or a file that does not begin as a library does. Otherwise the loader's
// reason, which names faults of a library's contents.
std::string RefusalReason(const std::string& path, const std::string& loader_reason) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(NativePath(path), error).type();
    if (type == std::filesystem::file_type::not_found) return "no such file";
    if (type == std::filesystem::file_type::directory) return "is a directory";
    std::ifstream file(NativePath(path), std::ios::binary);
    if (!file) return loader_reason;
    char magic[sizeof kLibraryMagic - 1] = {};
    file.read(magic, sizeof magic);
    return std::memcmp(magic, kLibraryMagic, sizeof magic) == 0 ? loader_reason : kNotALibrary;
}

}  // namespace

bool LoadPlugin(const std::string& path, Plugin* plugin, std::string* error) {
    void* module = OpenLibrary(path);
    if (module == nullptr) {
        const std::string reason = LoaderReason(path);
        *error = "cannot load plugin " + path + ": " + RefusalReason(path, reason);
        return false;
    }
    void* main = FindSymbol(module, "REALPluginMain");
    if (main == nullptr) {
        *error = "plugin " + path + " has no entry point REALPluginMain";
        CloseLibrary(module);
        return false;
    }
    *plugin = Plugin{module, reinterpret_cast<PluginMain>(main)};
    return true;
}

void UnloadPlugin(Plugin* plugin) {
    if (plugin->module != nullptr) CloseLibrary(plugin->module);
    *plugin = Plugin{nullptr, nullptr};
}

std::string DefaultPluginPath() {
    const std::string exe = ExecutablePath();
    const size_t slash = exe.find_last_of(kSeparators);
    const std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
    return dir + kSeparators[0] + PLUGIN_FILE_NAME;
}

}  // namespace emulator
