#include "app/statics/png_resource.h"

#include "core/kv/kv_errors.h"
#include "platform/sync/win_base.h"

namespace {

int32_t LastErrorOrGeneric() {
  DWORD error = GetLastError();
  return error ? static_cast<int32_t>(error) : kGenericErr;
}

}  // namespace

int32_t FindPngResource(LPCWSTR name, LPCWSTR type, const uint8_t **bytes, size_t *size) {
  HMODULE module = AfxGetResourceHandle();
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
