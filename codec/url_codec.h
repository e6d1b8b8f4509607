// The URL character codec: the method frame that both methods share, its work buffer, and the
// two byte steps. Portable C++ with no host types: the caller hands in bytes and a result builder.
#pragma once

#include <cstddef>
#include <cstdint>

// Output of one method call, built in one heap block that the method frame owns.
struct WorkBuffer {
    unsigned char* block;
    int32_t capacity;  // size of the block: 1024, then 2048, 3072, ...
    int32_t length;    // output bytes written so far
};

// Free bytes kept past the output: the frame grows the block when length + headroom reaches
// the capacity, so that a byte step, which appends at most three, need not test for room.
constexpr int32_t kWorkBufferHeadroom = 5;

// The heap the frame uses. Defaults to the standard library's malloc, realloc and free;
// tests swap in a heap that counts calls and fails chosen ones.
struct CodecHeap {
    void* (*allocate)(size_t size);
    void* (*resize)(void* block, size_t size);
    void (*release)(void* block);
};
extern CodecHeap codec_heap;

// One step of a method. Runs only while input is left (*position < input_length) and at least
// six bytes of the block are free; consumes input from *position on, never at or beyond
// input_length, and appends at most three bytes. Returns false when the loop must end.
// A run step stands for several byte steps in a row, each run only where the frame's growth
// and end tests would have let it run, so the frame makes the same heap calls either way.
typedef bool (*ByteStep)(const unsigned char* input, int32_t input_length, int32_t* position,
                         WorkBuffer* output);

// Receives the output bytes (the block, or null after a failed first allocation) and their
// count before the block is released; its result is the frame's result.
typedef void* (*ResultBuilder)(const unsigned char* bytes, int32_t count);

// Runs one method call: allocates the work buffer, runs step over input (a length of 0 or
// below reads nothing), trims, builds the result, releases the block once and returns the
// result. Any memory failure yields the result built from a count of 0.
void* RunMethodFrame(const unsigned char* input, int32_t input_length, ByteStep step,
                     ResultBuilder build);

// The next capacity after one growth; false when it would pass INT32_MAX.
bool NextCapacity(int32_t capacity, int32_t* next);

// Grows the block by one step. On failure the block and capacity are unchanged.
bool GrowWorkBuffer(WorkBuffer* buffer);

// Percent-encodes one byte: the 73 unreserved bytes are copied, every other becomes "%XX".
bool EncodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output);

// Decodes one byte or one escape; a cut-short escape at the end is copied and ends the loop.
bool DecodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output);

// The run steps the handlers use: EncodeByteStep and DecodeByteStep repeated up to the next
// growth or the end of the input, with the bytes that need no change copied in blocks.
bool EncodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output);
bool DecodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output);
