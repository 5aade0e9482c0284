/*
 * Finds a linked resource by name and type, hands its bytes to the PNG decoder and passes the
 * picture on only once decoding has succeeded.
 */
#include "app/statics/png_resource.h"

#include "core/kv/kv_errors.h"
#include "platform/sync/win_base.h"

namespace {

int32_t LastErrorOrGeneric() {
  DWORD error = GetLastError();
  return error ? static_cast<int32_t>(error) : kGenericErr;
}

// The resource's bytes, read-only for the program's life.
int32_t FindPngResource(LPCWSTR name, LPCWSTR type, const uint8_t **bytes, size_t *size) {
  HMODULE module = AfxGetResourceHandle();
  // Cleared so that an error read after a failed call comes from that call, not from an earlier
  // one.
  SetLastError(0);
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return LastErrorOrGeneric();
  DWORD length = SizeofResource(module, found);
  if (length == 0) return kSizeErr;
  HGLOBAL loaded = LoadResource(module, found);
  const void *locked = loaded ? LockResource(loaded) : nullptr;
  if (!locked) return LastErrorOrGeneric();
  *bytes = static_cast<const uint8_t *>(locked);
  *size = length;
  return 0;
}

}  // namespace

int32_t LoadPngResource(LPCWSTR name, LPCWSTR type, std::unique_ptr<PngImage> *image) {
  const uint8_t *bytes = nullptr;
  size_t size = 0;
  int32_t err = FindPngResource(name, type, &bytes, &size);
  if (err != 0) return err;
  // The picture is held here until Load succeeds; the early return on a decoder error frees it.
  auto decoded = std::make_unique<PngImage>();
  err = decoded->Load(bytes, size);
  if (err != kPngOk) return err;
  *image = std::move(decoded);
  return 0;
}
