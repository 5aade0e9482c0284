// Error codes of the update engine besides those of core/kv/kv_errors.h.
#pragma once

#include <cstdint>

// A signature does not match its data under the selected key; or a signed
// firmware image is not the version (or source version) that its catalogue
// entry or its name in the cache says.
inline constexpr int32_t kUpdateSignatureErr = -6733;
// A firmware image or its signature is empty (or missing).
inline constexpr int32_t kUpdateEmptyImageErr = -4;
// A firmware image is for another product than the one requested.
inline constexpr int32_t kUpdateWrongProductErr = -29;
