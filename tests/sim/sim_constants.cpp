/*
 * Supplies the simulated station's protocol constants, from code defaults or from a property list
 * laid over them. Loading edits a copy of the caller's struct, so that struct must be filled
 * beforehand, and absent keys keep its values. The first error turns later lookups into null,
 * which lets every path after a successful read reach the single release.
 */
#include "tests/sim/sim_constants.h"

#include <cstring>

#include "core/kv.h"
#include "tests/sim/sim_file.h"

SimConstants SimConstants_Defaults() {
  // Placeholders: real stations use other values.
  SimConstants constants{};
  // The literal has 16 characters, so the copy fills the table and leaves out the NUL.
  memcpy(constants.scrambleTable, "PLACEHOLDER-KEY!", sizeof(constants.scrambleTable));
  constants.scrambleAddend = 0;
  constants.factoryPassword = "walnut";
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
  KVTypeRef addend = err ? nullptr : KVDictionaryGetValue(root, KVSTR(kSimKeyScrambleAddend));
  if (addend) {
    int64_t value = 0;
    if (KVGetTypeID(addend) != kKVNumberTypeID || !KVNumberGetValue(addend, kKVNumberSInt64Type, &value)) {
      // The range is checked before narrowing, since 256 would otherwise become 0.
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
  // One bad key discards the values already taken from the others.
  if (!err) *constants = loaded;
  return err;
}
