/*
 * Builds the configuration file header, encrypts or decrypts the protected part, strips secrets
 * from the radios, parses a file's XML and flattens a change report into settings. The functions
 * share no state and work on dictionaries handed in by the caller, mostly through ConfigMember and
 * ConfigSetMember, which make a key string for the one call. New results are held by a KVOwned
 * until they are complete, so a failing call hands out no partial object.
 */
#include "station/files/config_file.h"

#include <openssl/crypto.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/crypto/aes_ctr.h"
#include "core/crypto/sha1.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/kv/kv_xml.h"
#include "station/common/station_errors.h"
#include "station/files/config_file_internal.h"
#include "station/model/base_station_internal.h"

namespace {

void PutBigEndian(uint8_t *bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

constexpr const char *kRadioSecretKeys[] = {"raCr", "raWE", "raSe", "raS2"};

// Stops at the first error with the earlier keys already removed, so after a failure the
// dictionary may be partly stripped.
int32_t RemoveSecretMembers(KVTypeRef dictionary) {
  for (const char *key : kRadioSecretKeys) {
    KVOwned keyString(CreateKeyString(key));
    if (keyString.get() == nullptr) return kNoMemoryErr;
    int32_t err = KVDictionaryRemoveValue(dictionary, keyString.get());
    if (err != 0) return err;
  }
  return 0;
}

}  // namespace

void ConfigExportHeader(uint32_t productId, uint8_t header[kConfigHeaderSize]) {
  memset(header, 0, kConfigHeaderSize);
  // sizeof counts the terminator, so 13 - 1 = 12 characters are copied; bytes 12 to 15 keep the
  // zeros of the memset.
  memcpy(header, kConfigHeaderKey, sizeof kConfigHeaderKey - 1);
  PutBigEndian(header + 16, productId);
  PutBigEndian(header + 20, kConfigFormatVersion);
}

// The value still belongs to the dictionary and must not be released. Null stands both for an
// absent member and for a key string that could not be made.
KVTypeRef ConfigMember(KVTypeRef dictionary, const char *key) {
  KVOwned keyString(CreateKeyString(key));
  return keyString.get() == nullptr ? nullptr : KVDictionaryGetValue(dictionary, keyString.get());
}

int32_t ConfigSetMember(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  KVOwned keyString(CreateKeyString(key));
  if (keyString.get() == nullptr) return kNoMemoryErr;
  return KVDictionarySetValue(dictionary, keyString.get(), value);
}

// Counter mode combines the bytes with a key stream, so the same call encrypts and decrypts and
// the output is as long as the input.
int32_t ConfigCryptProtectedPart(const char *password, size_t passwordLength, const uint8_t *bytes,
                                 size_t length, KVDataRef *outData) {
  // The data functions take an int32_t length; this keeps the casts below from changing the value.
  if (length > INT32_MAX) return kSizeErr;
  uint8_t digest[20];
  SHA1Digest(passwordLength, digest, password);
  const uint8_t counter[16] = {};
  AESCTRContext context{};
  int32_t err = AESCTR_Init(&context, digest, counter);
  // Wiped before the error check so that the digest is cleared on both paths; the context is
  // likewise cleared on each exit after a successful init.
  OPENSSL_cleanse(digest, sizeof digest);
  if (err != 0) return err;
  KVDataRef data = KVDataCreateMutable(nullptr, static_cast<int32_t>(length));
  if (data == nullptr) {
    AESCTR_Clear(&context);
    return kNoMemoryErr;
  }
  KVOwned owned(data);
  if (length > 0) {
    err = KVDataAppendBytes(data, bytes, static_cast<int32_t>(length));
    // Runs in place on the copy just appended, leaving the caller's bytes unchanged.
    if (err == 0) err = AESCTR_Crypt(&context, KVDataGetBytePtr(data), length, KVDataGetBytePtr(data));
  }
  AESCTR_Clear(&context);
  if (err != 0) return err;
  *outData = static_cast<KVDataRef>(owned.release());
  return 0;
}

// Edits the radios in place, so an error at a later radio leaves the earlier ones already
// stripped. An entry of radios that is not a dictionary is an error, whereas a missing "vaps"
// array or an odd entry in it is passed over.
int32_t ConfigRemoveRadioSecrets(KVTypeRef wifi) {
  KVTypeRef radios = ConfigMember(wifi, "radios");
  if (!KVIsArray(radios)) return kAbsentErr;
  int32_t count = KVArrayGetCount(radios);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef radio = KVArrayGetValueAtIndex(radios, i);
    if (!KVIsDictionary(radio)) return kNotFoundErr;
    int32_t err = RemoveSecretMembers(radio);
    if (err != 0) return err;
    KVTypeRef vaps = ConfigMember(radio, "vaps");
    if (!KVIsArray(vaps)) continue;
    int32_t vapCount = KVArrayGetCount(vaps);
    for (int32_t j = 0; j < vapCount; ++j) {
      KVTypeRef vap = KVArrayGetValueAtIndex(vaps, j);
      if (!KVIsDictionary(vap)) continue;
      err = RemoveSecretMembers(vap);
      if (err != 0) return err;
    }
  }
  return 0;
}

int32_t ParseConfigurationData(const void *bytes, size_t length, KVTypeRef *outConfiguration,
                               bool *outHasProtectedPart) {
  if (outConfiguration == nullptr || (bytes == nullptr && length > 0)) return kParamErr;
  KVOwned configuration;
  if (KVLXMLReadBytes(nullptr, bytes, length, configuration.out()) != 0) return kMalformedErr;
  // The type test must come first, since ConfigMember looks the key up in a dictionary. Only the
  // header's presence is tested, not its contents.
  if (!KVIsDictionary(configuration.get()) ||
      ConfigMember(configuration.get(), kConfigHeaderKey) == nullptr) {
    return kNotFoundErr;
  }
  if (outHasProtectedPart != nullptr) {
    *outHasProtectedPart = ConfigMember(configuration.get(), kSecurePropertiesKey) != nullptr;
  }
  *outConfiguration = configuration.release();
  return 0;
}

// For example, Changed {A: {Current: 1, Previous: 2}} and Unchanged {B: 3} give A = 1 and B = 3
// beside the header entry. Either section may be missing.
KVTypeRef ConvertChangeReportToSettings(KVTypeRef report) {
  if (!KVIsDictionary(report)) return nullptr;
  KVOwned settings(KVDictionaryCreateStandard());
  if (settings.get() == nullptr) return nullptr;
  KVTypeRef unchanged = ConfigMember(report, "Unchanged");
  // Merged first, so that a "Current" value written later replaces an unchanged one of the same
  // code.
  if (KVIsDictionary(unchanged) && KVDictionaryMergeFrom(settings.get(), unchanged) != 0) {
    return nullptr;
  }
  if (ConfigSetMember(settings.get(), kConfigHeaderKey, KVSTR("")) != 0) return nullptr;
  KVTypeRef changed = ConfigMember(report, "Changed");
  if (!KVIsDictionary(changed)) return settings.release();
  KVDictionaryIterator *iterator = nullptr;
  if (KVDictionaryIteratorCreate(changed, &iterator) != 0) return nullptr;
  KVTypeRef key = nullptr, entry = nullptr;
  bool failed = false;
  while (!failed && KVDictionaryIteratorNext(iterator, &key, &entry)) {
    KVTypeRef current = ConfigMember(entry, "Current");
    // An entry without "Current" is left out of the settings. A failed store only sets the flag,
    // because returning from inside the loop would leak the iterator.
    if (current != nullptr) failed = KVDictionarySetValue(settings.get(), key, current) != 0;
  }
  free(iterator);
  return failed ? nullptr : settings.release();
}
