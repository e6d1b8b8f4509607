// The URL character codec: the method frame that both methods share, its work buffer, and each
// method's byte step and run step. The frame and the byte steps are scalar C++; the run steps
// use SSE2 (block_driver.h and the kernel headers). docs/design.md follows one call through it.

// What the methods do. Encoding copies the 73 unreserved bytes, A-Z a-z 0-9 and
// ! $ ' ( ) * + , - . _, and writes every other byte as "%XX" in upper-case hex.
//
// Decoding rejects nothing. A "%" and the two bytes after it become one byte, whatever the two
// bytes are, even a "%". The output is not decoded again. At the end of the input, a "%" with one
// byte or none after it is copied as it is. Every other byte is copied.
//
// The digit rule gives every byte c a value: for u = c & 0xDF, the value is u & 0x0F when
// u < 0x1A, else u - 0x37, modulo 256. An escape's byte is 16 times its first digit's value plus
// its second digit's value, modulo 256. For hex digits this is the byte they spell: clearing
// bit 5 folds "a"-"f" onto "A"-"F" and maps "0"-"9" to 0x10-0x19, whose low four bits are the
// digit; 0x37 is "A" minus 10, so "A"-"F" give 10-15.
//
// How the output grows. The output lives in one heap allocation, the work buffer: 1024 bytes at
// first, and 1024 more whenever length + 5 reaches the capacity. Before each call of the
// step, the frame tests for growth first and for the end of the input second. So an output that
// ends where length + 5 reaches the capacity still grows once, and a step that ends the loop is
// followed by no growth test. Then the frame trims a non-empty output to its length, builds the
// result from it and releases the buffer, once. An empty output keeps its buffer untrimmed.
//
// When a heap call fails. Any failed heap call (the first allocation, a growth or the trim) gives
// the result built from a count of 0, and from a null address when the first allocation failed.
// The buffer, if there is one, is still released once.
//
// A run step makes exactly its byte step's heap calls, in order and with the same sizes. The
// growth schedule is part of what a method does, and the heap call that fails decides where a
// call gives up with the empty result. A run step that grew at any other point would give
// another result than its byte step when a heap call fails.

#pragma once

#include <cstddef>
#include <cstdint>

// The output of one method call, in one heap allocation that the method frame owns.
struct WorkBuffer {
    unsigned char* block;  // the buffer's memory (the name is fixed; it is no SSE2 block)
    int32_t capacity;      // its size: 1024, then 2048, 3072, ...
    int32_t length;        // output bytes written so far
};

// The growth schedule: the first capacity, and what each growth adds.
constexpr int32_t kWorkBufferInitialCapacity = 1024;
constexpr int32_t kWorkBufferGrowth = 1024;

// The free bytes that the frame keeps past the output. It grows the buffer when length + 5
// reaches the capacity, so a byte step, which appends at most three bytes, needs no room test.
constexpr int32_t kWorkBufferHeadroom = 5;

// The heap that the frame uses: by default the standard library's malloc, realloc and free.
// The tests swap in a heap that counts the calls and fails chosen ones.
struct CodecHeap {
    void* (*allocate)(size_t size);
    void* (*resize)(void* memory, size_t size);
    void (*release)(void* memory);
};
extern CodecHeap codec_heap;

// One step of a method, a byte step or a run step. Both keep the same contract with the frame.
// The frame calls a step only while input is left (*position < input_length) and at least six
// bytes of the buffer are free. The step reads input from *position on, never at or beyond
// input_length. It advances *position past what it consumed and adds what it appended to
// output->length. It may store bytes past the new length, within the buffer. It returns false
// when the frame's loop must end.
typedef bool (*MethodStep)(const unsigned char* input, int32_t input_length, int32_t* position,
                           WorkBuffer* output);

// Builds the frame's result from the output bytes and their count, before the frame releases
// the buffer. bytes is null after a failed first allocation. It gets the caller's context.
typedef void* (*ResultBuilder)(void* context, const unsigned char* bytes, int32_t count);

// Runs one method call: allocates the work buffer, calls step over the input, trims, builds the
// result with context, releases the buffer once and returns the result. A length of 0 or below
// reads nothing. Any memory failure gives the result built from a count of 0.
void* RunMethodFrame(const unsigned char* input, int32_t input_length, MethodStep step,
                     ResultBuilder build, void* context);

// The capacity after one growth; false when it would exceed INT32_MAX.
bool NextCapacity(int32_t capacity, int32_t* next);

// Grows the buffer by one growth. On failure the buffer stays as it was.
bool GrowWorkBuffer(WorkBuffer* buffer);

// The byte steps, the reference of both methods: one byte or one escape per call. Each appends
// at most three bytes and stores at most four.
// EncodeByteStep consumes one byte: it copies an unreserved byte and writes any other as "%XX".
// It always returns true.
bool EncodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output);
// DecodeByteStep consumes one byte or one escape. It copies a cut-short escape at the end and
// returns false, which ends the frame's loop with no growth test after it.
bool DecodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output);

// The run steps, which the handlers use. One call does the work of all the byte steps that the
// frame would call before its next growth, each only where the frame's tests would allow it.
// A run step stops before that growth, at the end of the input, or where a byte step returns
// false. It leaves the position, the length and its result as the byte steps would leave them,
// so the frame makes the same heap calls. It works in 16-byte blocks where the room and the
// input allow, and calls one byte step at a time elsewhere (RunStep).
bool EncodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output);
bool DecodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output);
