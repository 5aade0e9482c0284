#include "tests/sim/station/sim_constants.h"

#include <openssl/bn.h>

#include <cstring>

#include "core/kv/kv.h"
#include "tests/sim/station/sim_file.h"

SimConstants SimConstants_Defaults() {
  // Placeholders: real stations use other values.
  SimConstants constants{};
  memcpy(constants.scrambleTable, "PLACEHOLDER-WCP1", sizeof(constants.scrambleTable));
  constants.scrambleAddend = 0x5A;
  constants.factoryPassword = "walnut";
  memcpy(constants.sendSalt, "PLACEHOLDER-SLT1", sizeof(constants.sendSalt));
  memcpy(constants.receiveSalt, "PLACEHOLDER-SLT2", sizeof(constants.receiveSalt));
  BIGNUM *prime = BN_get_rfc2409_prime_1024(nullptr);
  if (prime) BN_bn2binpad(prime, constants.exchangePrime, sizeof(constants.exchangePrime));
  BN_free(prime);
  return constants;
}

int32_t SimConstants_Load(const std::string &path, SimConstants *constants) {
  KVTypeRef root = nullptr;
  int32_t err = SimFile_ReadPropertyList(path, &root);
  if (err) return err;
  SimConstants loaded = *constants;
  if (KVGetTypeID(root) != kKVDictionaryTypeID) err = kTypeErr;

  KVTypeRef table = err ? nullptr : KVDictionaryGetValue(root, KVSTR(kSimKeyScrambleTable));
  if (table) {
    if (KVGetTypeID(table) != kKVDataTypeID) {
      err = kTypeErr;
    } else if (KVDataGetLength(table) != sizeof(loaded.scrambleTable)) {
      err = kRangeErr;
    } else {
      memcpy(loaded.scrambleTable, KVDataGetBytePtr(table), sizeof(loaded.scrambleTable));
    }
  }
  const struct {
    const char *key;
    uint8_t *out;
    size_t size;
  } fixed[] = {{kSimKeySendSalt, loaded.sendSalt, sizeof(loaded.sendSalt)},
               {kSimKeyReceiveSalt, loaded.receiveSalt, sizeof(loaded.receiveSalt)},
               {kSimKeyExchangePrime, loaded.exchangePrime, sizeof(loaded.exchangePrime)}};
  for (const auto &field : fixed) {
    KVStringRef key = KVStringCreateWithCString(nullptr, field.key, kKVStringEncodingUTF8);
    KVTypeRef value = err || !key ? nullptr : KVDictionaryGetValue(root, key);
    KVRelease(key);
    if (!value) continue;
    if (KVGetTypeID(value) != kKVDataTypeID) {
      err = kTypeErr;
    } else if (static_cast<size_t>(KVDataGetLength(value)) != field.size) {
      err = kRangeErr;
    } else {
      memcpy(field.out, KVDataGetBytePtr(value), field.size);
    }
  }
  KVTypeRef addend = err ? nullptr : KVDictionaryGetValue(root, KVSTR(kSimKeyScrambleAddend));
  if (addend) {
    int64_t value = 0;
    if (KVGetTypeID(addend) != kKVNumberTypeID || !KVNumberGetValue(addend, kKVNumberSInt64Type, &value)) {
      err = kTypeErr;
    } else if (value < 0 || value > 255) {
      err = kRangeErr;
    } else {
      loaded.scrambleAddend = static_cast<uint8_t>(value);
    }
  }
  KVTypeRef password = err ? nullptr : KVDictionaryGetValue(root, KVSTR(kSimKeyFactoryPassword));
  if (password) {
    if (KVGetTypeID(password) != kKVStringTypeID) {
      err = kTypeErr;
    } else {
      loaded.factoryPassword = KVStringGetCStringPtr(password, kKVStringEncodingUTF8);
    }
  }
  KVRelease(root);
  if (!err) *constants = loaded;
  return err;
}
