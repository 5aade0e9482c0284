// KVB0 documents from outside: no crash, and whatever reads back is written
// and read again to the same tree and the same bytes.
#include <cstdlib>
#include <cstring>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  KVTypeRef object = nullptr;
  if (KVBinaryRead(nullptr, bytes, length, &object) != kNoErr) return 0;
  KVDataRef written = nullptr;
  if (KVBinaryWrite(nullptr, object, &written) != kNoErr) abort();
  KVTypeRef again = nullptr;
  if (KVBinaryRead(nullptr, KVDataGetBytePtr(written), static_cast<size_t>(KVDataGetLength(written)), &again) !=
      kNoErr) {
    abort();
  }
  if (!KVEqual(object, again)) abort();
  KVDataRef rewritten = nullptr;
  if (KVBinaryWrite(nullptr, again, &rewritten) != kNoErr) abort();
  if (KVDataGetLength(rewritten) != KVDataGetLength(written) ||
      memcmp(KVDataGetBytePtr(rewritten), KVDataGetBytePtr(written), static_cast<size_t>(KVDataGetLength(written))) !=
          0) {
    abort();
  }
  KVRelease(rewritten);
  KVRelease(again);
  KVRelease(written);
  KVRelease(object);
  return 0;
}
