// The plugin's two global methods: their handlers and their registration with the host.
#pragma once

#include "../host/host_interface.h"

// Handlers the host calls for URLCharEncode and URLCharDecode, with C's linkage as their
// MethodHandler type has. Each reads theStr during the call only and returns a new host
// string: the empty one after a memory failure of its own, or null when the host lacks
// REALBuildString or cannot make the string.
extern "C" HostString URLCharEncodeHandler(HostString theStr);
extern "C" HostString URLCharDecodeHandler(HostString theStr);

// Hands the method records to the host, URLCharEncode first.
void RegisterPluginMethods();
