// The method frame: owns the work buffer of one call from allocation to its single release.
#include <cstdlib>

#include "url_codec.h"

namespace {

// They call malloc, realloc and free at each use, so that the frame uses whatever the process
// binds those names to.
void* StandardAllocate(size_t size) { return std::malloc(size); }
void* StandardResize(void* memory, size_t size) { return std::realloc(memory, size); }
void StandardRelease(void* memory) { std::free(memory); }

// Resizes the buffer to exactly the output's length. An empty output keeps its buffer.
void TrimWorkBuffer(WorkBuffer* buffer) {
    if (buffer->length <= 0) return;
    void* trimmed = codec_heap.resize(buffer->block, static_cast<size_t>(buffer->length));
    if (trimmed == nullptr) {
        buffer->length = 0;
        return;
    }
    buffer->block = static_cast<unsigned char*>(trimmed);
    buffer->capacity = buffer->length;
}

}  // namespace

constinit CodecHeap codec_heap = {StandardAllocate, StandardResize, StandardRelease};

bool NextCapacity(int32_t capacity, int32_t* next) {
    if (capacity > INT32_MAX - kWorkBufferGrowth) return false;
    *next = capacity + kWorkBufferGrowth;
    return true;
}

bool GrowWorkBuffer(WorkBuffer* buffer) {
    int32_t capacity = 0;
    if (!NextCapacity(buffer->capacity, &capacity)) return false;
    void* grown = codec_heap.resize(buffer->block, static_cast<size_t>(capacity));
    if (grown == nullptr) return false;
    buffer->block = static_cast<unsigned char*>(grown);
    buffer->capacity = capacity;
    return true;
}

void* RunMethodFrame(const unsigned char* input, int32_t input_length, MethodStep step,
                     ResultBuilder build, void* context) {
    WorkBuffer buffer = {
        static_cast<unsigned char*>(codec_heap.allocate(kWorkBufferInitialCapacity)),
        kWorkBufferInitialCapacity, 0};
    if (buffer.block == nullptr) return build(context, nullptr, 0);

    int32_t position = 0;
    for (;;) {
        if (buffer.length + kWorkBufferHeadroom >= buffer.capacity && !GrowWorkBuffer(&buffer)) {
            buffer.length = 0;
            break;
        }
        if (position >= input_length) break;
        if (!step(input, input_length, &position, &buffer)) break;
    }

    TrimWorkBuffer(&buffer);
    void* result = build(context, buffer.block, buffer.length);
    codec_heap.release(buffer.block);
    return result;
}
