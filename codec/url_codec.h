// The URL character codec: the method frame that both methods share, its work buffer, and each
// method's byte step and run step. It is x86 code: the frame and the byte steps are plain C++, and
// the run steps use the SSE2 layer (block_driver.h and the kernel headers). It knows no host types.

// What the methods do. Encoding copies the 73 unreserved bytes, A-Z a-z 0-9 and
// ! $ ' ( ) * + , - . _, and writes every other byte as "%XX" in upper-case hex.
//
// Decoding rejects nothing. A "%" and the two bytes after it become one byte, whatever the two
// bytes are, even a "%", and the output is not decoded again. At the end of the input, a
// "%" with one byte or none after it is copied as it is. Every other byte is copied. An escape's
// byte is 16 * first + second, modulo 256, with one digit rule for all 256 bytes: for u = c & 0xDF,
// the value is u & 0x0F when u < 0x1A, else u - 0x37, modulo 256. Clearing bit 5 folds "a"-"f"
// onto "A"-"F" and moves "0"-"9" to 0x10-0x19, whose low four bits are the digit; 0x1A is the
// first byte past them, and 0x37 is "A" minus 10, so that "A"-"F" give 10-15.
//
// How the output grows. It is built in one heap block: 1024 bytes at first, 1024 more whenever
// length + 5 reaches the capacity. Before each step the frame tests for growth first and for the
// end of the input second, so an output that ends where length + 5 reaches the capacity still
// grows once; a step that ends the loop is followed by no growth test. Then a non-empty output is
// trimmed to its length (an empty one keeps its block), the result is built from it, and the
// block is released, once.
//
// When memory runs out. Any failed heap call (the first allocation, a growth or the trim) gives
// the result built from a count of 0, from a null address when the first allocation failed; a
// block, if there is one, is still released once.
//
// Why a run step makes exactly its byte step's heap calls, in order and with the same sizes: the
// growth schedule is part of what a method does, and which heap call fails decides where a call
// gives up with the empty result. A run step that grew at any other point would, when memory runs
// out, give another result than the byte step it stands for.

#pragma once

#include <cstddef>
#include <cstdint>

// Output of one method call, built in one heap block that the method frame owns.
struct WorkBuffer {
    unsigned char* block;
    int32_t capacity;  // size of the block: 1024, then 2048, 3072, ...
    int32_t length;    // output bytes written so far
};

// The growth schedule: the first block's size, and what each growth adds.
constexpr int32_t kWorkBufferInitialCapacity = 1024;
constexpr int32_t kWorkBufferGrowthStep = 1024;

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

// One step of a method: a byte step or a run step, with the same contract towards the frame.
// The frame calls it only while input is left (*position < input_length) and at least six bytes
// of the block are free. It reads input from *position on, never at or beyond input_length,
// moves *position past what it consumed and adds what it appends to output->length; it may store
// bytes past the new length, within the block. Returns false when the loop must end.
typedef bool (*MethodStep)(const unsigned char* input, int32_t input_length, int32_t* position,
                           WorkBuffer* output);

// Receives the caller's context, the output bytes (the block, or null after a failed first
// allocation) and their count before the block is released; its result is the frame's result.
typedef void* (*ResultBuilder)(void* context, const unsigned char* bytes, int32_t count);

// Runs one method call: allocates the work buffer, runs step over input (a length of 0 or
// below reads nothing), trims, builds the result with context, releases the block once and
// returns the result. Any memory failure yields the result built from a count of 0.
void* RunMethodFrame(const unsigned char* input, int32_t input_length, MethodStep step,
                     ResultBuilder build, void* context);

// The next capacity after one growth; false when it would pass INT32_MAX.
bool NextCapacity(int32_t capacity, int32_t* next);

// Grows the block by one step. On failure the block and capacity are unchanged.
bool GrowWorkBuffer(WorkBuffer* buffer);

// The byte steps, the methods' reference: one byte or one escape per pass of the frame. Each
// appends at most three bytes and stores at most four.
// EncodeByteStep consumes one byte: the 73 unreserved bytes are copied, every other becomes
// "%XX"; it always returns true.
bool EncodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output);
// DecodeByteStep consumes one byte or one escape; a cut-short escape at the end is copied and
// returns false, which ends the loop with no growth test after it.
bool DecodeByteStep(const unsigned char* input, int32_t input_length, int32_t* position,
                    WorkBuffer* output);

// The run steps, which the handlers use: in one pass, the work of as many passes of the byte
// step as the frame would run before its next growth, each only where the frame's growth and
// end tests would have let it run. Each stops before that growth, at the end of the input, or
// where its byte step returns false, and leaves the position, the length and its result as the
// byte steps would have left them, so that the frame makes the same heap calls. They work in
// 16-byte blocks where the room and the input allow, and take one byte step at a time elsewhere.
// The driver's paths are described at RunStepsUntilGrowth (block_driver.h), and each method's
// kernels where its block loop chooses them (EncodeEscapes, DecodeEscapes).
bool EncodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output);
bool DecodeRunStep(const unsigned char* input, int32_t input_length, int32_t* position,
                   WorkBuffer* output);
