// Read access to host strings, which stay the host's.
#include "host_interface.h"

namespace {
// What a null handle reads as.
constexpr unsigned char kEmptyText[1] = {0};
}  // namespace

const unsigned char* HostStringBytes(HostString s) {
    return s == nullptr ? kEmptyText : s->buffer + 1;
}

int32_t HostStringLength(HostString s) { return s == nullptr ? 0 : s->length; }
