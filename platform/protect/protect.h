// Data protection for the current user, in place of CryptProtectData and
// CryptUnprotectData.
//
// Data are sealed with AES-256-GCM under the user's own random 32-byte key,
// kept in $XDG_CONFIG_HOME/wendock/protect.key (mode 0600, made by the first
// protection; programs that make it at the same moment agree on one key). A
// blob is "WDP1", a 12-byte random nonce, the ciphertext and the 16-byte tag.
// A changed blob, or one sealed under another key, does not open
// (ERROR_INVALID_DATA). Failures return FALSE with the reason in
// GetLastError(). Any thread.
#pragma once

#include "platform/sync/win_base.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE *pbData;
};

// `description` is accepted and not kept. `optionalEntropy`, `reserved` and
// `promptStruct` must be null and `flags` 0 (ERROR_INVALID_PARAMETER).
// `dataOut->pbData` is a new block for LocalFree.
BOOL CryptProtectData(const DATA_BLOB *dataIn, const WCHAR *description, const DATA_BLOB *optionalEntropy,
                      void *reserved, void *promptStruct, DWORD flags, DATA_BLOB *dataOut);

// `description` must be null (no description is kept); the other arguments as
// for CryptProtectData. The plaintext is a new block for LocalFree, which
// clears it.
BOOL CryptUnprotectData(const DATA_BLOB *dataIn, WCHAR **description, const DATA_BLOB *optionalEntropy,
                        void *reserved, void *promptStruct, DWORD flags, DATA_BLOB *dataOut);
