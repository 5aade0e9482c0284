/*
 * Turns a disk's TXT record into entries of a KV record. The item "sys" gives the station's MAC
 * and the workgroup, the other readable items become volumes. ForEachPair drives the parsing: it
 * walks the pairs packed into one item's value and hands them to a lambda, which picks the codes
 * it knows and ignores the rest. AddDiskTXTToRecord needs the MAC first and touches the record
 * only after DiskMACFromTXT has succeeded.
 */
#include "agent/disks/disk_txt.h"

#include <dns_sd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/monitor/station_txt.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_string.h"
#include "core/text/text_hex.h"

namespace {

constexpr char kSystemItem[] = "sys";
constexpr size_t kValueSize = 256;
constexpr size_t kUUIDSize = 16;
// A TXT record longer than this is read up to it.
constexpr size_t kMaxTXTLength = UINT16_MAX;

// The dns_sd functions take a 16-bit length, so a longer one is clamped, not wrapped: 70000
// becomes 65535, where a bare cast would give 4464.
uint16_t TXTLength(size_t length) {
  return static_cast<uint16_t>(length < kMaxTXTLength ? length : kMaxTXTLength);
}

// Calls found(code, value, valueLength) for every pair of an item's value.
template <typename Found>
void ForEachPair(const char *text, size_t length, Found found) {
  uint32_t code = 0;
  char value[kValueSize];
  size_t valueLength = 0;
  // The parser gets the addresses of text and length and moves them past the pair it read, so the
  // loop ends at the first result other than kNoErr, be it the end or a malformed pair.
  while (ParseTXTPair(text, length, &code, value, sizeof value, &valueLength, &text, &length) == kNoErr) {
    found(code, value, valueLength);
  }
}

// False when the item is absent and also when its key stands without "=", as TXTRecordGetValuePtr
// returns null for both.
bool SystemItem(const uint8_t *txt, size_t length, const char **value, uint8_t *valueLength) {
  *value = static_cast<const char *>(TXTRecordGetValuePtr(TXTLength(length), txt, kSystemItem, valueLength));
  return *value != nullptr;
}

// adVF as "%i" reads it: decimal, "0x" hexadecimal or "0" octal, a sign
// allowed; false without a digit.
bool ScanFlags(const char *value, int64_t *flags) {
  char *end = nullptr;
  long long number = strtoll(value, &end, 0);
  // Only a value with no number at its start fails. Text after the number is ignored: "0x83" gives
  // 131, "010" gives 8, "12ab" gives 12.
  if (end == value) return false;
  *flags = number;
  return true;
}

int32_t AppendVolume(KVArrayRef volumes, const char *key, uint8_t keyLength, const char *text, size_t length) {
  KVTypeRef volume = nullptr;
  // The dictionary goes into the array at once with its name, and `volume` receives it so that the
  // pairs below can be added in place.
  int32_t error = KVAppendFormatted(nullptr, volumes, "{deviceName=%.*s%@}", int(keyLength), key, &volume);
  if (error != kNoErr) return error;
  ForEachPair(text, length, [&](uint32_t code, const char *value, size_t valueLength) {
    int64_t flags = 0;
    uint8_t uuid[kUUIDSize];
    // ForEachPair cannot be stopped from the lambda, so after a failure the remaining pairs are
    // passed over and the first error is kept.
    if (error != kNoErr) return;
    if (code == four_char_codes::C("adVN")) {
      error = KVAppendFormatted(nullptr, volume, "adVN=%.*s", int(valueLength), value);
    } else if (code == four_char_codes::C("adVF") && ScanFlags(value, &flags)) {
      error = KVAppendFormatted(nullptr, volume, "adVF=%lli", static_cast<long long>(flags));
    } else if (code == four_char_codes::C("adVU") && TextToUUID(value, valueLength, false, uuid) == kNoErr) {
      error = KVAppendFormatted(nullptr, volume, "adVU=%D", uuid, sizeof uuid);
    }
  });
  return error;
}

int32_t AppendVolumes(const uint8_t *txt, size_t length, KVArrayRef volumes) {
  uint16_t txtLength = TXTLength(length);
  uint16_t count = TXTRecordGetCount(txtLength, txt);
  for (uint16_t index = 0; index < count; index++) {
    // A TXT string has at most 255 bytes, so a key and its NUL fit, and the key's length fits the
    // uint8_t below.
    char key[256];
    uint8_t valueLength = 0;
    const void *value = nullptr;
    if (TXTRecordGetItemAtIndex(txtLength, txt, index, sizeof key, key, &valueLength, &value) !=
            kDNSServiceErr_NoError ||
        strcmp(key, kSystemItem) == 0) {
      continue;
    }
    // A key without "=" has a null value. It still becomes a volume, with nothing but its
    // deviceName.
    int32_t error = AppendVolume(volumes, key, static_cast<uint8_t>(strlen(key)), static_cast<const char *>(value),
                                 value ? valueLength : 0);
    if (error != kNoErr) return error;
  }
  return kNoErr;
}

}  // namespace

int32_t DiskMACFromTXT(const uint8_t *txt, size_t length, uint8_t mac[6]) {
  const char *value = nullptr;
  uint8_t valueLength = 0;
  if (!txt || !SystemItem(txt, length, &value, &valueLength)) return kNotFoundErr;
  int32_t error = kNotFoundErr;
  bool found = false;
  ForEachPair(value, valueLength, [&](uint32_t code, const char *text, size_t textLength) {
    // The first waMA decides, even when it does not convert; a later one is not tried.
    if (found || code != four_char_codes::C("waMA")) return;
    found = true;
    error = TextToMACAddress(text, textLength, 6, mac);
  });
  return error;
}

int32_t AddDiskTXTToRecord(const uint8_t *txt, size_t length, KVDictionaryRef record) {
  uint8_t mac[6];
  int32_t error = DiskMACFromTXT(txt, length, mac);
  // Whatever the MAC parser reports becomes kNotFoundErr here.
  if (error != kNoErr) return kNotFoundErr;
  KVArrayRef volumes = nullptr;
  error = KVAppendFormatted(nullptr, record, "waMA=%Dvolumes=[%@]", mac, sizeof mac, &volumes);
  if (error == kNoErr) error = AppendVolumes(txt, length, volumes);
  const char *value = nullptr;
  uint8_t valueLength = 0;
  // The result needs no check: DiskMACFromTXT found this item in the same bytes above.
  SystemItem(txt, length, &value, &valueLength);
  bool haveWorkgroup = false;
  ForEachPair(value, valueLength, [&](uint32_t code, const char *text, size_t textLength) {
    if (error != kNoErr || haveWorkgroup || code != four_char_codes::C("SMBw")) return;
    haveWorkgroup = true;
    error = KVAppendFormatted(nullptr, record, "SMBw=%.*s", int(textLength), text);
  });
  return error;
}
