// The host emulator's side of the interface: its resolvers, its entries and its strings.
#include "host_emulator.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace emulator {

// Plays the host towards a plugin, with one shared state behind it. StartPlugin hands over a
// resolver, the plugin looks up entries by name through it, and the entries log versions and
// method records in that state. FindMethod then picks a record and CallMethod goes through its
// handler. Strings come from NewString whether the plugin or the emulator's user asks, so one set
// of counters covers both sides until ResetHost clears them.
const char* const kHostEntryNames[kHostEntryCount] = {"RegisterPluginVersion",
                                                      "PluginRegisterMethod", "REALBuildString"};

namespace {

HostState host_state;

void RegisterPluginVersion(int32_t version) {
    host_state.events.push_back("version " + std::to_string(version));
}

// Keeps the pointer, not a copy, so the record and its declaration must stay valid for as long as
// methods are looked up or called.
void PluginRegisterMethod(const MethodRecord* record) {
    host_state.records.push_back(record);
    host_state.events.push_back(std::string("method ") + record->declaration);
}

// A record of length size with a buffer for its bytes and the byte before and after them; null,
// with nothing left allocated, where the host has no room for it.
HostStringRecord* AllocateString(size_t size) {
    if (size > host_state.string_limit) return nullptr;
    auto* s = static_cast<HostStringRecord*>(std::malloc(sizeof(HostStringRecord)));
    // Two bytes more than the text: for size 3 the text fills buffer[1] to buffer[3], and
    // buffer[4] takes the closing zero.
    auto* buffer = static_cast<unsigned char*>(std::malloc(size + 2));
    // One branch serves either failure, since free accepts null.
    if (s == nullptr || buffer == nullptr) {
        std::free(s);
        std::free(buffer);
        return nullptr;
    }
    *s = HostStringRecord{1, buffer, 0x08000100, static_cast<int32_t>(size)};
    return s;
}

HostStringRecord* REALBuildString(const unsigned char* bytes, int32_t count) {
    return NewString(bytes, count);
}

// Same order as kHostEntryNames, because Resolve uses one index for the name, the counter, the
// lacks flag and the address.
void* const kHostEntries[kHostEntryCount] = {reinterpret_cast<void*>(RegisterPluginVersion),
                                             reinterpret_cast<void*>(PluginRegisterMethod),
                                             reinterpret_cast<void*>(REALBuildString)};

void* Resolve(int resolver, const char* name) {
    for (int entry = 0; entry < kHostEntryCount; ++entry) {
        if (std::strcmp(name, kHostEntryNames[entry]) != 0) continue;
        // Counted before lacks is tested, so a lookup of an entry the host lacks still shows.
        ++host_state.lookups[resolver][entry];
        return host_state.lacks[entry] ? nullptr : kHostEntries[entry];
    }
    ++host_state.unknown_lookups;
    return nullptr;
}

// A resolver receives just a name, so each one needs its own function to tell Resolve whose
// counter to raise.
void* ResolveFirst(const char* name) { return Resolve(0, name); }
void* ResolveSecond(const char* name) { return Resolve(1, name); }

void* const kResolvers[kResolverCount] = {reinterpret_cast<void*>(ResolveFirst),
                                          reinterpret_cast<void*>(ResolveSecond)};

}  // namespace

HostState& Host() { return host_state; }

void ResetHost() {
    for (int entry = 0; entry < kHostEntryCount; ++entry) {
        host_state.lacks[entry] = false;
        for (auto& counts : host_state.lookups) counts[entry] = 0;
    }
    host_state.unknown_lookups = 0;
    host_state.events.clear();
    host_state.records.clear();
    host_state.strings_made = 0;
    host_state.strings_freed = 0;
    host_state.string_limit = SIZE_MAX;
    host_state.strings_failed = 0;
    host_state.failed_length = 0;
}

void StartPlugin(const Plugin& plugin, int resolver) { plugin.main(kResolvers[resolver]); }

bool StartPluginWithMethods(const Plugin& plugin, std::string* error) {
    StartPlugin(plugin, 0);
    for (const char* method : {"URLCharEncode", "URLCharDecode"}) {
        if (FindMethod(method) == nullptr) {
            *error = std::string("registered no ") + method;
            return false;
        }
    }
    return true;
}

HostStringRecord* NewString(const void* bytes, int32_t count) {
    // A negative count gives an empty string, not a failure.
    const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
    HostStringRecord* s = AllocateString(size);
    if (s == nullptr) {
        ++host_state.strings_failed;
        host_state.failed_length = size;
        return nullptr;
    }
    // The leading byte holds the length modulo 256: 300 bytes give 44. StringBytes therefore takes
    // the size from the length field.
    s->buffer[0] = static_cast<unsigned char>(size & 0xFF);
    // With no bytes to copy, the source may be null, which memcpy does not allow even for size 0.
    if (size > 0) std::memcpy(s->buffer + 1, bytes, size);
    s->buffer[size + 1] = 0;
    ++host_state.strings_made;
    return s;
}

// Frees at once, whatever references holds, so a string must be passed here no more than once.
void FreeString(HostStringRecord* s) {
    if (s == nullptr) return;
    std::free(s->buffer);
    std::free(s);
    ++host_state.strings_freed;
}

std::string StringBytes(const HostStringRecord* s) {
    if (s == nullptr || s->length <= 0) return std::string();
    return std::string(reinterpret_cast<const char*>(s->buffer + 1),
                       static_cast<size_t>(s->length));
}

std::string MethodName(const MethodRecord& record) {
    const char* open = std::strchr(record.declaration, '(');
    return open == nullptr ? std::string(record.declaration)
                           : std::string(record.declaration, open);
}

const MethodRecord* FindMethod(const std::string& name) {
    // Newest first, so a plugin started again is called through its latest registration.
    for (auto it = host_state.records.rbegin(); it != host_state.records.rend(); ++it) {
        if (MethodName(**it) == name) return *it;
    }
    return nullptr;
}

HostStringRecord* CallMethod(const MethodRecord& record, HostStringRecord* argument) {
    return reinterpret_cast<MethodHandler>(record.handler)(argument);
}

std::string CallMethodOnBytes(const MethodRecord& record, const std::string& argument,
                              bool* null_result) {
    using OwnedString = std::unique_ptr<HostStringRecord, decltype(&FreeString)>;
    const OwnedString in(NewString(argument.data(), static_cast<int32_t>(argument.size())),
                         FreeString);
    const OwnedString out(in == nullptr ? nullptr : CallMethod(record, in.get()), FreeString);
    if (null_result != nullptr) *null_result = out == nullptr;
    // The bytes are copied into the return value before the two owners free their strings.
    return StringBytes(out.get());
}

}  // namespace emulator
