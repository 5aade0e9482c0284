// XML property lists from outside: no crash, and whatever reads back can be
// written as XML and as KVB0, and the XML reads again to the same tree and
// the same text.
#include <cstdlib>
#include <cstring>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  KVTypeRef object = nullptr;
  if (KVLXMLReadBytes(nullptr, bytes, length, &object) != kNoErr) return 0;
  KVDataRef written = nullptr;
  if (KVLXMLWriteData(nullptr, object, &written) != kNoErr) abort();
  KVTypeRef again = nullptr;
  if (KVLXMLReadBytes(nullptr, KVDataGetBytePtr(written), static_cast<size_t>(KVDataGetLength(written)), &again) !=
      kNoErr) {
    abort();
  }
  if (!KVEqual(object, again)) abort();
  KVDataRef rewritten = nullptr;
  if (KVLXMLWriteData(nullptr, again, &rewritten) != kNoErr) abort();
  if (KVDataGetLength(rewritten) != KVDataGetLength(written) ||
      memcmp(KVDataGetBytePtr(rewritten), KVDataGetBytePtr(written), static_cast<size_t>(KVDataGetLength(written))) !=
          0) {
    abort();
  }
  KVDataRef binary = nullptr;
  if (KVBinaryWrite(nullptr, object, &binary) != kNoErr) abort();
  KVRelease(binary);
  KVRelease(rewritten);
  KVRelease(again);
  KVRelease(written);
  KVRelease(object);
  return 0;
}
