/*
 * Connects the engine to its destinations: a fixed buffer, a growing heap buffer or a caller's
 * callback. Each entry point that takes a va_list fills a FormatContext with a writer, runs
 * FormatV on it and then finishes the output, by terminating the text or flushing the callback.
 * The buffer writers keep their position in the context's used and capacity. The variadic entry
 * points just wrap the va_list ones.
 */
#include <cstdlib>

#include "core/format/format_internal.h"
#include "core/kv/kv_errors.h"

namespace {

// The engine only looks at the sign of a sink's count.
int32_t Taken(size_t count) {
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

}  // namespace

int32_t FormatWriteToBuffer(const char *text, size_t length, FormatContext *context) {
  // A full buffer answers 0 and not an error, so formatting goes on. One byte is always kept for
  // the terminator.
  if (context->capacity == 0 || context->used + 1 >= context->capacity) return 0;
  size_t room = context->capacity - 1 - context->used;
  size_t take = length;
  if (take > room) {
    // Steps back while the first dropped byte is a UTF-8 continuation byte: with room for 2, the
    // bytes 61 C3 A9 are cut to 61.
    take = room;
    while (take > 0 && (static_cast<uint8_t>(text[take]) & 0xC0) == 0x80) --take;
    // Closed from here on: a later, shorter piece must not land after the
    // part of this one that was dropped.
    context->capacity = context->used + take + 1;
  }
  memcpy(context->buffer + context->used, text, take);
  context->used += take;
  return Taken(take);
}

int32_t FormatWriteToGrowingBuffer(const char *text, size_t length, FormatContext *context) {
  if (length > SIZE_MAX / 2 - context->used) return kNoMemoryErr;
  size_t needed = context->used + length + 1;
  if (needed > context->capacity) {
    // Starts at 256 bytes and then rounds up to multiples of 1024, so needed = 300 gives 1024.
    // needed includes the terminator that FormatAllocV adds.
    size_t capacity = needed < 256 ? 256 : (needed + 1023) / 1024 * 1024;
    auto *buffer = static_cast<char *>(realloc(context->buffer, capacity));
    // The old buffer is still in the context after a failed realloc, and FormatAllocV frees it.
    if (buffer == nullptr) return kNoMemoryErr;
    context->buffer = buffer;
    context->capacity = capacity;
  }
  memcpy(context->buffer + context->used, text, length);
  context->used += length;
  return Taken(length);
}

int32_t FormatWriteToCallback(const char *text, size_t length, FormatContext *context) {
  return context->userWriter(text, length, context->userContext);
}

int32_t FormatToBufferV(char *buffer, size_t size, const char *format, va_list args) {
  if (buffer == nullptr && size > 0) return kParamErr;
  FormatContext context = {FormatWriteToBuffer, buffer, 0, size, nullptr, nullptr};
  int32_t result = FormatV(&context, format, args);
  if (size > 0) buffer[context.used] = '\0';
  return result;
}

int32_t FormatToBuffer(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = FormatToBufferV(buffer, size, format, args);
  va_end(args);
  return result;
}

int32_t FormatAllocV(char **text, const char *format, va_list args) {
  if (text == nullptr) return kParamErr;
  FormatContext context = {FormatWriteToGrowingBuffer, nullptr, 0, 0, nullptr, nullptr};
  int32_t result = FormatV(&context, format, args);
  // Empty output may leave the buffer unallocated, yet the caller must get a string.
  if (result >= 0 && context.buffer == nullptr) {
    context.buffer = static_cast<char *>(malloc(1));
    if (context.buffer == nullptr) result = kNoMemoryErr;
  }
  if (result < 0) {
    free(context.buffer);
    return result;
  }
  // Ownership passes to the caller, who releases the text with free. On failure *text is left
  // unchanged.
  context.buffer[context.used] = '\0';
  *text = context.buffer;
  return result;
}

int32_t FormatAlloc(char **text, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = FormatAllocV(text, format, args);
  va_end(args);
  return result;
}

int32_t FormatToCallbackV(FormatUserWriter writer, void *context, const char *format, va_list args) {
  if (writer == nullptr) return kParamErr;
  FormatContext formatContext = {FormatWriteToCallback, nullptr, 0, 0, writer, context};
  int32_t result = FormatV(&formatContext, format, args);
  // The empty piece marks the end of the output and is sent even after an error; the error from
  // formatting wins over one from here.
  int32_t flush = writer("", 0, context);
  return result >= 0 && flush < 0 ? flush : result;
}

int32_t FormatToCallback(FormatUserWriter writer, void *context, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = FormatToCallbackV(writer, context, format, args);
  va_end(args);
  return result;
}
