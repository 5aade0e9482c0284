/*
 * Turns password text into WEP and WPA key bytes and translates between security types and
 * security modes. MakeWirelessKey chooses by kind: WEP text is first tried as a literal key and
 * then hashed as a passphrase, while other kinds go through MakeWPAKey, which fetches the stored
 * network name and mixes it into the key. The last derived WPA key is kept in a memo shared by all
 * callers, so asking again with the same passphrase and name skips the slow derivation, and an
 * atomic counter records how often that work was started.
 */
#include "station/settings/wireless_keys.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "core/crypto/md5.h"
#include "core/crypto/pbkdf2.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_utilities.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/settings/settings_dispatch.h"
#include "station/settings/wpa_key_memo.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"

namespace {

constexpr size_t kWEPConstantLength = sizeof(StationConstants::wepConstant);

// Counts derivations begun, not keys asked for: an answer from the memo adds nothing. Relaxed
// order is enough, as no other data depends on the count.
std::atomic<uint64_t> wpaDerivations{0};

WPAKeyMemo &LastDerivedKey() {
  static WPAKeyMemo memo;
  return memo;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 2 * count hex digits into count bytes; false for any other text.
bool DecodeHex(const char *text, size_t length, size_t count, std::vector<uint8_t> *out) {
  // Checked first so that the loop stays inside the text. The output is replaced only after each
  // digit has been read, so a failure leaves it as it was.
  if (length != 2 * count) return false;
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    int high = HexValue(text[2 * i]);
    int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  *out = std::move(bytes);
  return true;
}

}  // namespace

bool WEPKeyFromText(const char *text, int32_t keySize, std::vector<uint8_t> *outKey, bool noDerive) {
  if (text == nullptr || outKey == nullptr) return false;
  size_t k = 0;
  if (keySize == kWEPKeySize40) k = kWEP40KeyLength;
  else if (keySize == kWEPKeySize128) k = kWEP128KeyLength;
  else return false;
  size_t length = strlen(text);
  if (length == 0) return false;
  // The accepted forms differ in length, so they cannot be confused. For a k of 5, abcde,
  // 6162636465, "abcde" in double quotes, $6162636465 and 0x6162636465 all give the same five
  // bytes.
  if (length == k) {
    outKey->assign(text, text + k);
    return true;
  }
  if (DecodeHex(text, length, k, outKey)) return true;
  if (length == k + 2 && text[0] == '"' && text[length - 1] == '"') {
    outKey->assign(text + 1, text + 1 + k);
    return true;
  }
  if (length == 2 * k + 1 && text[0] == '$' && DecodeHex(text + 1, length - 1, k, outKey)) return true;
  if (length == 2 * k + 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      DecodeHex(text + 2, length - 2, k, outKey)) {
    return true;
  }
  if (noDerive) {
    outKey->clear();
    return false;
  }
  // Text in none of these forms counts as a passphrase and is hashed, whatever its length.
  return WEPKeyFromPassphrase(text, keySize == kWEPKeySize128, outKey) == 0;
}

int32_t WEPKeyFromPassphrase(const char *passphrase, bool is128, std::vector<uint8_t> *outKey) {
  if (passphrase == nullptr || outKey == nullptr) return kBadArgumentErr;
  size_t length = strlen(passphrase);
  std::vector<uint8_t> text;
  try {
    text.resize(length + kWEPConstantLength);
  } catch (const std::bad_alloc &) {
    return kNoMemoryErr;
  }
  memcpy(text.data(), passphrase, length);
  memcpy(text.data() + length, StationConstants_Get()->wepConstant, kWEPConstantLength);

  // MD5Final zeroes the whole context: the second and third rounds start
  // from zero chaining values, as the stations compute them.
  MD5Context context;
  uint8_t digest[16];
  MD5Init(&context);
  MD5Update(&context, text.data(), text.size());
  MD5Final(digest, &context);
  MD5Update(&context, digest, sizeof digest);
  MD5Final(digest, &context);
  MD5Update(&context, digest, sizeof digest);
  MD5Final(digest, &context);
  // The key is the front of the last digest, so for one passphrase the shorter key is the
  // beginning of the longer one.
  outKey->assign(digest, digest + (is128 ? kWEP128KeyLength : kWEP40KeyLength));
  return 0;
}

bool WPAKeyFromPassphrase(const char *passphrase, const char *networkName, std::vector<uint8_t> *outKey,
                          bool *derived) {
  if (passphrase == nullptr || outKey == nullptr) return false;
  size_t length = strlen(passphrase);
  // 8 to 63 printable ASCII characters are a passphrase. Text of other lengths must be a finished
  // key in hex, two digits for each byte.
  if (length >= 8 && length <= 63) {
    for (size_t i = 0; i < length; ++i) {
      auto c = static_cast<uint8_t>(passphrase[i]);
      if (c < 32 || c > 126) return false;
    }
    if (networkName == nullptr) networkName = "";
    // Cut before the memo is asked, so that the lookup, the derivation and the kept entry agree on
    // the same name.
    const std::string name(networkName, strnlen(networkName, kPBKDF2MaxSaltLength));
    if (!LastDerivedKey().Find(passphrase, name, outKey)) {
      uint8_t key[kWPAKeyLength];
      wpaDerivations.fetch_add(1, std::memory_order_relaxed);
      if (WPAPassphraseToPSK(passphrase, length, name.data(), name.size(), key) != 0) return false;
      outKey->assign(key, key + kWPAKeyLength);
      // A plain memset of an array about to go out of scope may be dropped by the compiler; this
      // call is not.
      OPENSSL_cleanse(key, sizeof key);
      LastDerivedKey().Keep(passphrase, name, *outKey);
    }
    if (derived != nullptr) *derived = true;
    return true;
  }
  if (!DecodeHex(passphrase, length, kWPAKeyLength, outKey)) return false;
  if (derived != nullptr) *derived = false;
  return true;
}

uint64_t WPAKeyDerivationCount() { return wpaDerivations.load(std::memory_order_relaxed); }

int32_t BaseStation::MakeWPAKey(const char *keyPath, const char *passphrase, std::vector<uint8_t> *outKey,
                                bool *derived) {
  if (keyPath == nullptr || passphrase == nullptr || outKey == nullptr) return kBadArgumentErr;
  std::string namePath;
  // The name is looked up beside the code that ends keyPath, so the caller can pass the path of
  // the password itself.
  KeyPathReplaceLast(keyPath, "raNm", &namePath);
  KVTypeRef name = nullptr;
  int32_t err = Settings_GetStored(*this, namePath.c_str(), &name, kModeCurrent);
  if (err != 0) return err;
  char *nameText = nullptr;
  err = KVStringCopyUTF8(name, &nameText);
  if (err != 0) return err;
  bool made = WPAKeyFromPassphrase(passphrase, nameText, outKey, derived);
  // Freed before the result is looked at, so that success and failure both release the copy.
  free(nameText);
  return made ? 0 : kNoKeyErr;
}

bool BaseStation::MakeWirelessKey(const char *keyPath, const char *password, int32_t securityKind,
                                  std::vector<uint8_t> *outKey) {
  if (password == nullptr || outKey == nullptr) return false;
  if (securityKind == kWEPKeySize40 || securityKind == kWEPKeySize128) {
    return WEPKeyFromText(password, securityKind, outKey, false);
  }
  // Kinds that are not WEP take the WPA way, and its different errors all come out as false.
  return MakeWPAKey(keyPath, password, outKey, nullptr) == 0;
}

int32_t SecurityModeFromWirelessSecurityType(int32_t type) {
  switch (type) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 7;
    default: return 1;
  }
}

// Not a full inverse of the function above: mode 6 gives type 3, which leads back to 4, and mode 8
// gives type 4, which leads back to 5. Modes 9 to 12 give 0.
int32_t WirelessSecurityTypeFromSecurityMode(int32_t securityMode) {
  switch (securityMode) {
    case 2: return 1;
    case 3: return 2;
    case 4:
    case 6: return 3;
    case 5:
    case 8: return 4;
    case 7: return 5;
    default: return 0;
  }
}
