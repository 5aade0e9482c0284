/*
 * Checks a detached signature against its data through OpenSSL's EVP interface. The selector picks
 * one encoded public key from the station constants, which is decoded anew on each call, and the
 * digest and the RSA check then run in one step over the whole buffer. The variant for data
 * objects checks and unwraps its arguments and passes their bytes to the raw one, so the verdicts
 * are the same.
 */
#include "app/update/update_signature.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "app/update/update_errors.h"
#include "core/kv/kv.h"
#include "station/common/station_constants.h"

namespace {

// Quality is tested first, so selector 3, with both bits set, takes the quality key. Higher bits
// are ignored.
size_t KeyIndex(uint32_t keySelector) {
  if ((keySelector & kUpdateKeySelectQuality) != 0) return kUpdateKeyQuality;
  if ((keySelector & kUpdateKeySelectDevelopment) != 0) return kUpdateKeyDevelopment;
  return kUpdateKeyProduction;
}

struct KeyFree {
  void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

int32_t VerifyUpdateSignature(const void *data, size_t length, const void *signature, size_t signatureLength,
                              uint32_t keySelector) {
  if ((data == nullptr && length != 0) || (signature == nullptr && signatureLength != 0)) return kParamErr;
  const uint8_t *der = StationConstants_Get()->updateKeys[KeyIndex(keySelector)];
  // d2i_PUBKEY moves the pointer it is given past the bytes it read, hence the local der.
  std::unique_ptr<EVP_PKEY, KeyFree> key(d2i_PUBKEY(nullptr, &der, kUpdateKeyLength));
  if (key == nullptr || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return kGenericErr;
  // The key is decoded by now, so a bad key is reported ahead of an empty signature.
  if (signatureLength == 0) return kUpdateSignatureErr;
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (context == nullptr) return kNoMemoryErr;
  // RSA keys verify PKCS#1 v1.5 by default.
  if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1) return kGenericErr;
  int result = EVP_DigestVerify(context.get(), static_cast<const unsigned char *>(signature), signatureLength,
                                static_cast<const unsigned char *>(data), length);
  // EVP_DigestVerify can also give a negative value for a failure, so only exactly 1 counts as
  // valid.
  return result == 1 ? 0 : kUpdateSignatureErr;
}

int32_t VerifySignatureData(KVTypeRef data, KVTypeRef signature, uint32_t keySelector) {
  if (data == nullptr || signature == nullptr) return kUpdateEmptyImageErr;
  if (!KVIsData(data) || !KVIsData(signature)) return kTypeErr;
  return VerifyUpdateSignature(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)),
                               KVDataGetBytePtr(signature), static_cast<size_t>(KVDataGetLength(signature)),
                               keySelector);
}
