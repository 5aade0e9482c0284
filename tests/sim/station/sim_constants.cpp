/*
 * Supplies the built-in protocol constants and overlays them with the values of a property list.
 * SimConstants_Load edits a copy and hands it back only when every present key was valid. The
 * first error is kept in err, which turns each later lookup into a null and so skips the remaining
 * keys. A key the file lacks leaves its constant alone.
 */
#include "tests/sim/station/sim_constants.h"

#include <openssl/bn.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/kv/kv.h"
#include "tests/sim/station/sim_file.h"

SimConstants SimConstants_Defaults() {
  // Placeholders: real stations use other values.
  SimConstants constants{};
  // The literal has exactly 16 characters, so the table is filled and the closing NUL stays out.
  memcpy(constants.scrambleTable, "PLACEHOLDER-WCP1", sizeof(constants.scrambleTable));
  constants.scrambleAddend = 0x5A;
  constants.factoryPassword = "walnut";
  memcpy(constants.sendSalt, "PLACEHOLDER-SLT1", sizeof(constants.sendSalt));
  memcpy(constants.receiveSalt, "PLACEHOLDER-SLT2", sizeof(constants.receiveSalt));
  BIGNUM *prime = BN_get_rfc2409_prime_1024(nullptr);
  // Pads on the left to the full field; without a prime from OpenSSL the field keeps the zeros of
  // its initialiser.
  if (prime) BN_bn2binpad(prime, constants.exchangePrime, sizeof(constants.exchangePrime));
  BN_free(prime);
  return constants;
}

namespace {

// Collects into a local vector, so a bad entry leaves *out as it was. An empty array is valid and
// gives an empty list.
int32_t LoadSRPGroups(KVTypeRef groups, std::vector<SimSRPGroup> *out) {
  if (!KVIsArray(groups)) return kTypeErr;
  std::vector<SimSRPGroup> loaded;
  for (int32_t i = 0; i < KVArrayGetCount(groups); ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(groups, i);
    if (!KVIsDictionary(entry)) return kTypeErr;
    KVTypeRef modulus = KVDictionaryGetValue(entry, KVSTR("modulus"));
    KVTypeRef generator = KVDictionaryGetValue(entry, KVSTR("generator"));
    int64_t g = 0;
    if (!modulus || !KVIsData(modulus) || !generator || !KVIsNumber(generator) ||
        !KVNumberGetValue(generator, kKVNumberSInt64Type, &g)) {
      return kTypeErr;
    }
    // g is held in 64 bits so that the range is tested before the narrowing cast: 4294967295
    // passes, 1 and 4294967296 do not.
    if (KVDataGetLength(modulus) == 0 || g < 2 || g > UINT32_MAX) return kRangeErr;
    const uint8_t *bytes = KVDataGetBytePtr(modulus);
    loaded.push_back({std::vector<uint8_t>(bytes, bytes + KVDataGetLength(modulus)), static_cast<uint32_t>(g)});
  }
  *out = std::move(loaded);
  return 0;
}

}  // namespace

int32_t SimConstants_Load(const std::string &path, SimConstants *constants) {
  KVTypeRef root = nullptr;
  int32_t err = SimFile_ReadPropertyList(path, &root);
  if (err) return err;
  // Starts from what the caller passed in, so the defaults have to be in place before the call.
  SimConstants loaded = *constants;
  if (!KVIsDictionary(root)) err = kTypeErr;

  KVTypeRef table = err ? nullptr : KVDictionaryGetValue(root, KVSTR(kSimKeyScrambleTable));
  if (table) {
    if (!KVIsData(table)) {
      err = kTypeErr;
    } else if (KVDataGetLength(table) != sizeof(loaded.scrambleTable)) {
      err = kRangeErr;
    } else {
      memcpy(loaded.scrambleTable, KVDataGetBytePtr(table), sizeof(loaded.scrambleTable));
    }
  }
  // Each row points into the copy, not into *constants, which keeps a failure halfway through from
  // showing.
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
    // value is borrowed from root, not from the key string, so it outlives this release.
    KVRelease(key);
    if (!value) continue;
    if (!KVIsData(value)) {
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
    // Read as a wide integer so that 256 is refused below instead of wrapping to 0.
    if (!KVIsNumber(addend) || !KVNumberGetValue(addend, kKVNumberSInt64Type, &value)) {
      err = kTypeErr;
    } else if (value < 0 || value > 255) {
      err = kRangeErr;
    } else {
      loaded.scrambleAddend = static_cast<uint8_t>(value);
    }
  }
  KVTypeRef password = err ? nullptr : KVDictionaryGetValue(root, KVSTR(kSimKeyFactoryPassword));
  if (password) {
    if (!KVIsString(password)) {
      err = kTypeErr;
    } else {
      loaded.factoryPassword = KVStringGetCStringPtr(password, kKVStringEncodingUTF8);
    }
  }
  KVTypeRef groups = err ? nullptr : KVDictionaryGetValue(root, KVSTR(kSimKeySRPGroups));
  if (groups) err = LoadSRPGroups(groups, &loaded.srpGroups);
  // Released on success and failure alike; what was taken from the tree has been copied by now.
  KVRelease(root);
  if (!err) *constants = loaded;
  return err;
}
