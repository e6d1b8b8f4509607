// The library's one entry for the host, exported as REALPluginMain and _REALPluginMain.
#include "../host/host_interface.h"
#include "url_methods.h"

#if defined(_WIN32)
#define PLUGIN_EXPORT  // the export list names the entry under both names
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

namespace {
// The plugin interface version told to the host.
constexpr int32_t kPluginInterfaceVersion = 5;
}  // namespace

extern "C" {

PLUGIN_EXPORT void REALPluginMain(EntryResolver resolver) {
    StoreEntryResolver(resolver);
    AnnouncePluginVersion(kPluginInterfaceVersion);
    RegisterPluginMethods();
}

#if !defined(_WIN32)
// The second export name of the same routine; the host looks for this spelling too.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
PLUGIN_EXPORT void _REALPluginMain(EntryResolver resolver) __attribute__((alias("REALPluginMain")));
#endif

}  // extern "C"
