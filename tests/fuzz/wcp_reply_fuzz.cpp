// A station's reply from outside: a header, then elements until the
// terminator, as a get reply arrives. No crash, no allocation beyond the size
// limits, and every value goes through the value codec.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kv/kv.h"
#include "station/wcp/wcp_message.h"
#include "station/wcp/wcp_value_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < kWCPHeaderSize) return 0;
  WCPMessageHeader header;
  if (WCP_ParseHeader(bytes, &header) != 0) return 0;
  if (header.bodySize < -1 || header.bodySize > kWCPMaxBodySize) abort();
  size_t at = kWCPHeaderSize;
  while (length - at >= kWCPElementHeaderSize) {
    WCPPropertyElement element;
    if (WCP_ParseElementHeader(bytes + at, &element) != 0) return 0;
    if (element.size > kWCPMaxBodySize) abort();
    at += kWCPElementHeaderSize;
    if (element.size > length - at) return 0;
    std::vector<uint8_t> value(bytes + at, bytes + at + element.size);
    at += element.size;
    if (element.code == 0) return 0;
    if ((element.flags & kWCPElementScrambled) != 0) WCP_Descramble(value.data(), value.size());
    KVTypeRef object = nullptr;
    if (WCP_CreateValueFromWire(element.code, value.data(), value.size(), 1, &object) == 0) KVRelease(object);
  }
  return 0;
}
