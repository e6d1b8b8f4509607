// The method records and handlers: each handler runs the shared method frame with its run step.
#include "url_methods.h"

#include "../codec/url_codec.h"

namespace {

void* BuildResultString(void* /*context*/, const unsigned char* bytes, int32_t count) {
    return BuildHostString(bytes, count);
}

HostString RunMethod(HostString theStr, MethodStep step) {
    return static_cast<HostString>(RunMethodFrame(HostStringBytes(theStr), HostStringLength(theStr),
                                                  step, BuildResultString, nullptr));
}

// Registration order is the order of this table. The host may keep these addresses.
constexpr MethodRecord kMethodRecords[] = {
    {URLCharEncodeHandler, 0, "URLCharEncode(theStr as String) as String"},
    {URLCharDecodeHandler, 0, "URLCharDecode(theStr as String) as String"},
};

}  // namespace

HostString URLCharEncodeHandler(HostString theStr) { return RunMethod(theStr, EncodeRunStep); }

HostString URLCharDecodeHandler(HostString theStr) { return RunMethod(theStr, DecodeRunStep); }

void RegisterPluginMethods() {
    for (const MethodRecord& record : kMethodRecords) RegisterOneMethod(&record);
}
