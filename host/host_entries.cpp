// Host entries reached through the stored resolver. Two are cached at first use; a lookup that
// finds nothing is not remembered, so the next use asks again.
#include <atomic>

#include "host_interface.h"

namespace {

// The host's entries, as the plugin calls them.
extern "C" {
typedef void (*RegisterPluginVersionEntry)(int32_t version);
typedef void (*PluginRegisterMethodEntry)(const MethodRecord* record);
typedef HostString (*REALBuildStringEntry)(const unsigned char* bytes, int32_t count);
}

// Plain words written at first use; relaxed atomics so that racing first calls are well defined.
constinit std::atomic<EntryResolver> stored_resolver{nullptr};
constinit std::atomic<void*> PluginRegisterMethodSlot{nullptr};
constinit std::atomic<void*> REALBuildStringSlot{nullptr};

void* LookUpEntry(const char* name) {
    const EntryResolver resolver = stored_resolver.load(std::memory_order_relaxed);
    return resolver == nullptr ? nullptr : resolver(name);
}

void* CachedEntry(std::atomic<void*>* slot, const char* name) {
    void* entry = slot->load(std::memory_order_relaxed);
    if (entry == nullptr) {
        entry = LookUpEntry(name);
        slot->store(entry, std::memory_order_relaxed);
    }
    return entry;
}

// The entry's address typed for calling; the name string comes from the identifier itself.
#define HOST_ENTRY(name) reinterpret_cast<name##Entry>(LookUpEntry(#name))
#define CACHED_HOST_ENTRY(name) reinterpret_cast<name##Entry>(CachedEntry(&name##Slot, #name))

}  // namespace

void StoreEntryResolver(EntryResolver resolver) {
    stored_resolver.store(resolver, std::memory_order_relaxed);
}

void AnnouncePluginVersion(int32_t version) {
    const RegisterPluginVersionEntry entry = HOST_ENTRY(RegisterPluginVersion);
    if (entry != nullptr) entry(version);
}

void RegisterOneMethod(const MethodRecord* record) {
    const PluginRegisterMethodEntry entry = CACHED_HOST_ENTRY(PluginRegisterMethod);
    if (entry != nullptr) entry(record);
}

HostString BuildHostString(const unsigned char* bytes, int32_t count) {
    const REALBuildStringEntry entry = CACHED_HOST_ENTRY(REALBuildString);
    return entry == nullptr ? nullptr : entry(bytes, count);
}
