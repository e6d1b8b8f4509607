/*
 * Loads the plugin first, since that fills in the Plugin that starting it takes; whichever step
 * fails leaves its reason in error, printed to stderr after program's name.
 */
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
    if (emulator::StartPluginWithMethods(plugin, &error)) return true;
    std::fprintf(stderr, "%s: the plugin %s\n", program, error.c_str());
    return false;
}

}  // namespace bench
