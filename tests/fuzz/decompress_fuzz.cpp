// kvlz containers from outside: no crash, and whatever comes out compresses
// and decompresses back to the same bytes.
#include <cstdlib>
#include <cstring>

#include "core/kv/kv_compress.h"
#include "core/kv/kv_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  uint8_t *plain = nullptr;
  size_t plainLength = 0;
  if (DecompressBytes(bytes, length, &plain, &plainLength) != kNoErr) return 0;
  uint8_t *container = nullptr;
  size_t containerLength = 0;
  if (CompressBytes(plain, plainLength, &container, &containerLength) != kNoErr) abort();
  uint8_t *again = nullptr;
  size_t againLength = 0;
  if (DecompressBytes(container, containerLength, &again, &againLength) != kNoErr) abort();
  if (againLength != plainLength || memcmp(again, plain, plainLength) != 0) abort();
  free(again);
  free(container);
  free(plain);
  return 0;
}
