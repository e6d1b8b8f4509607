// Loading a plugin library and finding its entry, with the platform's own loader.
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
std::string LoaderReason() {
    char text[512] = {};
    const DWORD code = GetLastError();
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
    std::string reason = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    return reason;
}
void* OpenLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* FindSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseLibrary(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
std::string ExecutablePath() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}
constexpr char kSeparators[] = "\\/";
#else
std::string LoaderReason() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "unknown reason";
}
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

}  // namespace

bool LoadPlugin(const std::string& path, Plugin* plugin, std::string* error) {
    void* module = OpenLibrary(path);
    if (module == nullptr) {
        *error = "cannot load plugin " + path + ": " + LoaderReason();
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
