// The boundary with the host: the stored entry resolver, the host entries looked up through it,
// and access to host strings. Everything the plugin knows of the host's layout is here.
#pragma once

#include <cstddef>
#include <cstdint>

// The routines that cross the boundary are called by the host or call into it, so their types
// have C's linkage; the plugin's own functions below have C++'s.
extern "C" {

// The host's lookup routine: takes a NUL-terminated ASCII entry name, returns the entry's
// address or null when the host lacks it.
typedef void* (*EntryResolver)(const char* name);

// The host's string record. Only the buffer address and the length are read; the characters
// begin at the buffer's second byte.
struct HostStringRecord {
    uint32_t unread0;
    const unsigned char* buffer;
    uint32_t unread8;
    int32_t length;
};
// Handle of a host string: null reads as the empty string.
typedef HostStringRecord* HostString;

// The routine the host calls for each call of a method: takes the argument, which stays the
// host's, and returns the result string.
typedef HostString (*MethodHandler)(HostString theStr);

}  // extern "C"

// The record by which one method is registered; the host may keep its address.
struct MethodRecord {
    MethodHandler handler;
    uint32_t reserved;        // always 0
    const char* declaration;  // NUL-terminated declaration in the host language
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(HostStringRecord, buffer) == 4 && offsetof(HostStringRecord, length) == 12,
              "host string record layout");
static_assert(sizeof(MethodRecord) == 12 && offsetof(MethodRecord, reserved) == 4 &&
                  offsetof(MethodRecord, declaration) == 8,
              "method record layout");
#endif

// RegisterPluginVersion is looked up afresh at every start: its address is needed once per start,
// and the plugin keeps no address that it does not call again. PluginRegisterMethod and
// REALBuildString are called at every registration and every method call, so their addresses are
// cached after the first lookup that finds them; a lookup that finds nothing is retried at the
// next use.

// Replaces the stored resolver; entries already found stay cached.
void StoreEntryResolver(EntryResolver resolver);

// Looks up RegisterPluginVersion afresh and, if the host has it, calls it with version.
void AnnouncePluginVersion(int32_t version);

// Hands one record to the host's PluginRegisterMethod; nothing happens if the host lacks it.
void RegisterOneMethod(const MethodRecord* record);

// A new host string holding a copy of count bytes (bytes may be null when count is 0); null
// when the host lacks REALBuildString or makes no string.
HostString BuildHostString(const unsigned char* bytes, int32_t count);

// The first character of s, or a static empty text for null. Owned by the host.
const unsigned char* HostStringBytes(HostString s);

// The byte length of s as the host records it (possibly 0 or below), or 0 for null.
int32_t HostStringLength(HostString s);
