#include "built_plugin.h"

#include <cstdio>
#include <string>

#include "host_emulator.h"

namespace bench {

bool StartBuiltPlugin(const char* program) {
    emulator::Plugin plugin{};
    std::string error;
    if (!emulator::LoadPlugin(emulator::DefaultPluginPath(), &plugin, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    emulator::StartPlugin(plugin, 0);
    for (const char* method : {"URLCharEncode", "URLCharDecode"}) {
        if (emulator::FindMethod(method) == nullptr) {
            std::fprintf(stderr, "%s: the plugin registered no %s\n", program, method);
            return false;
        }
    }
    return true;
}

}  // namespace bench
