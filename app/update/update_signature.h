// The detached signatures of update catalogues and firmware images: RSA
// PKCS#1 v1.5 over the SHA-1 digest of the data, under one of the signing
// keys of the station constants (station/common/station_constants.h).
//
// Key selector: bit 1 (kUpdateKeySelectQuality) takes the quality-assurance
// key, else bit 0 (kUpdateKeySelectDevelopment) the development key, else the
// production key. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"

inline constexpr uint32_t kUpdateKeySelectProduction = 0;
inline constexpr uint32_t kUpdateKeySelectDevelopment = 1;
inline constexpr uint32_t kUpdateKeySelectQuality = 2;

// 0 when valid; kUpdateSignatureErr when it does not match (or is empty);
// kGenericErr when the key cannot be decoded; kParamErr for a null pointer
// with a length; kNoMemoryErr.
int32_t VerifyUpdateSignature(const void *data, size_t length, const void *signature, size_t signatureLength,
                              uint32_t keySelector);

// The same over two data objects; kUpdateEmptyImageErr when either is null,
// kTypeErr when either is not data.
int32_t VerifySignatureData(KVTypeRef data, KVTypeRef signature, uint32_t keySelector);
