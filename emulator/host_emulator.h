// The host emulator: loads a plugin library as the host does, answers its lookups, owns the
// strings that pass to and from methods, and calls the registered methods. It shares no header
// with the plugin, so a layout fault on either side shows.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emulator {

// The host's string record. The characters begin at the buffer's second byte and are followed
// by a zero byte that the plugin must never need.
struct HostStringRecord {
    uint32_t references;
    unsigned char* buffer;
    uint32_t encoding;
    int32_t length;
};

// The record a plugin registers a method with, as the host reads it.
struct MethodRecord {
    void* handler;
    uint32_t reserved;
    const char* declaration;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(HostStringRecord, buffer) == 4 && offsetof(HostStringRecord, length) == 12);
static_assert(sizeof(MethodRecord) == 12 && offsetof(MethodRecord, declaration) == 8);
#endif

// The host entries that the resolvers answer, in the order of kHostEntryNames.
enum HostEntry { kRegisterPluginVersion, kPluginRegisterMethod, kREALBuildString, kHostEntryCount };
extern const char* const kHostEntryNames[kHostEntryCount];

// Two resolvers, so that a plugin can be started a second time through another one.
constexpr int kResolverCount = 2;

// What the host has seen, and which entries it lacks. Tests set and read it between calls.
struct HostState {
    bool lacks[kHostEntryCount];
    std::atomic<int> lookups[kResolverCount][kHostEntryCount];
    std::atomic<int> unknown_lookups;
    // The version calls and registrations in the order they came, e.g. "version 5".
    std::vector<std::string> events;
    // Records as handed over; the host keeps them and calls through them.
    std::vector<const MethodRecord*> records;
    std::atomic<long> strings_made;
    std::atomic<long> strings_freed;
    // The host cannot allocate a string of more bytes than this, as when its memory runs out;
    // a test lowers it to show that. No limit until then.
    std::atomic<size_t> string_limit{SIZE_MAX};
    // The strings the host could not allocate, and the length of the last of them.
    std::atomic<long> strings_failed;
    std::atomic<size_t> failed_length;
};
HostState& Host();
// Forgets all that was seen, lacks nothing and has no string limit.
void ResetHost();

typedef void (*PluginMain)(void* resolver);
typedef HostStringRecord* (*MethodHandler)(HostStringRecord* argument);

struct Plugin {
    void* module;
    PluginMain main;
};

// Loads the library at path and finds REALPluginMain; on failure error names the path and why:
// no such file, a directory, not a library of the platform's kind, or else the loader's reason.
// Nothing stays loaded.
bool LoadPlugin(const std::string& path, Plugin* plugin, std::string* error);
void UnloadPlugin(Plugin* plugin);
// Calls the plugin's entry with resolver 0 or 1.
void StartPlugin(const Plugin& plugin, int resolver);
// Starts the plugin through resolver 0, as the host does after loading it, and checks that it
// registered URLCharEncode and URLCharDecode; false, with error naming the one it lacks.
bool StartPluginWithMethods(const Plugin& plugin, std::string* error);
// The path of the plugin built beside this executable.
std::string DefaultPluginPath();

// A host string holding a copy of count bytes; the host owns it until FreeString. Null when the
// host cannot allocate it, which the host records; REALBuildString gives the plugin the same.
HostStringRecord* NewString(const void* bytes, int32_t count);
void FreeString(HostStringRecord* s);
std::string StringBytes(const HostStringRecord* s);

// The method name of a declaration: the text before "(".
std::string MethodName(const MethodRecord& record);
// The last registered record for the method, or null.
const MethodRecord* FindMethod(const std::string& name);
// Calls the method's handler through the kept record.
HostStringRecord* CallMethod(const MethodRecord& record, HostStringRecord* argument);
// Builds a host string from bytes, calls the method, and returns the result's bytes; the
// two strings are freed. Sets *null_result when there is no result string: the method gave a
// null handle, or the host could not allocate the argument and so did not call it.
std::string CallMethodOnBytes(const MethodRecord& record, const std::string& argument,
                              bool* null_result);

}  // namespace emulator
