/*
 * Converts codes by shifting whole bytes, so the result does not depend on the byte order of the
 * host.
 */
#include "station/wcp/wcp_codes.h"

#include <cstring>

#include "core/kv/kv_errors.h"

char *WCP_CodeToString(uint32_t code, char *buffer) {
  if (buffer == nullptr) return nullptr;
  buffer[0] = static_cast<char>(code >> 24);
  buffer[1] = static_cast<char>(code >> 16);
  buffer[2] = static_cast<char>(code >> 8);
  buffer[3] = static_cast<char>(code);
  buffer[4] = '\0';
  return buffer;
}

int32_t WCP_StringToCode(const char *text, ptrdiff_t length, uint32_t *code) {
  if (text == nullptr || code == nullptr || length < -1) return kParamErr;
  // strnlen stops after five bytes, enough to tell a four-byte text from a longer one without
  // reading on.
  size_t size = length == -1 ? strnlen(text, kWCPCodeTextSize) : static_cast<size_t>(length);
  if (size != 4) return kSizeErr;
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  *code = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  return 0;
}
