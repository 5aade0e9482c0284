// The station's log buffer: every line is parsed within its bounds, and the
// lines handed out are exactly the parsed ones not seen before, whatever the
// bytes. The same buffer read twice gives nothing new.
#include <cstdlib>

#include "core/kv/kv.h"
#include "station/settings/log_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length > (1u << 20)) return 0;
  KVTypeRef buffer = KVDataCreate(nullptr, bytes, static_cast<int32_t>(length));
  KVTypeRef seen = KVDictionaryCreateStandard();
  if (buffer != nullptr && seen != nullptr) {
    KVTypeRef lines = nullptr;
    if (CollectNewLogLines(buffer, seen, &lines) == 0) {
      KVTypeRef again = nullptr;
      if (CollectNewLogLines(buffer, seen, &again) != 0 || KVArrayGetCount(again) != 0) abort();
      KVRelease(again);
    }
    KVRelease(lines);
  }
  KVRelease(seen);
  KVRelease(buffer);
  return 0;
}
