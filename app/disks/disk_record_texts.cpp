/*
 * Turns the values of a key-value disk record into display texts and flags. The readers fetch a
 * value through ValueOf and check its type before using it, so a missing key and a wrong type end
 * the same way. DiskTreeLabel joins the capacity from DiskMegabytesText to the label from
 * DiskHardwareLabel, which picks its format by which parts are present.
 */
#include "app/disks/disk_record_texts.h"

#include <cstdint>
#include <cstdlib>

#include "app/display/quantity_texts.h"
#include "app/strings/format_localized.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "core/kv/kv_utilities.h"

namespace {

constexpr UINT IDS_THREE_PART_LABEL = 354;
constexpr UINT IDS_TWO_PART_LABEL = 372;
constexpr uint64_t kBytesPerMegabyte = 1048576;
// Beyond this many megabytes the byte count would not fit 64 bits; such a
// count is far past the largest one a text is made for.
constexpr int64_t kLargestMegabytes = static_cast<int64_t>(UINT64_MAX / kBytesPerMegabyte);

// Null stands for a record that is not a dictionary, a key string that could not be made, or an
// absent key. The callers here do not release the value they get.
KVTypeRef ValueOf(KVTypeRef record, const char *key) {
  if (!KVIsDictionary(record)) return nullptr;
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return name.get() ? KVDictionaryGetValue(record, name.get()) : nullptr;
}

CString Formatted(UINT formatId, const CString &first, const CString &second) {
  CString format;
  format.LoadString(formatId);
  return FormatLocalized(format.GetString(), first.GetString(), second.GetString());
}

}  // namespace

bool DiskMegabytesText(KVTypeRef record, const char *key, CString *text) {
  KVTypeRef value = ValueOf(record, key);
  int64_t megabytes = 0;
  if (!KVIsNumber(value) || !KVNumberGetValue(value, kKVNumberSInt64Type, &megabytes)) return false;
  // The upper bound is 17592186044415 (2^44 - 1), so the product below cannot overflow. A count
  // outside the range still returns true, because the value was a number.
  if (megabytes >= 0 && megabytes <= kLargestMegabytes) {
    ByteSizeToText(static_cast<uint64_t>(megabytes) * kBytesPerMegabyte, text);
  }
  return true;
}

CString DiskRecordText(KVTypeRef record, const char *key) {
  KVTypeRef value = ValueOf(record, key);
  const char *utf8 = nullptr;
  char *toFree = nullptr;
  // The conversion may hand back a buffer in toFree. The CString takes its own UTF-16 form of the
  // text before that buffer is freed, and free accepts null.
  if (!KVIsString(value) || KVStringGetUTF8Text(value, &utf8, &toFree) != 0) return CString();
  CString text(utf8);
  free(toFree);
  return text;
}

bool DiskRecordFlag(KVTypeRef record, const char *key) {
  KVTypeRef value = ValueOf(record, key);
  return KVIsBoolean(value) && KVBooleanGetValue(value);
}

CString DiskHardwareLabel(KVTypeRef disk) {
  CString vendor = DiskRecordText(disk, "vendor");
  CString product = DiskRecordText(disk, "product");
  CString revision = DiskRecordText(disk, "revision");
  // Emptying the product makes the choices below treat it as absent: vendor "A", product "A",
  // revision "1" gives the two-part label of "A" and "1".
  if (product == vendor) product.Empty();
  if (!vendor.IsEmpty()) {
    if (!product.IsEmpty() && !revision.IsEmpty()) {
      CString format;
      format.LoadString(IDS_THREE_PART_LABEL);
      return FormatLocalized(format.GetString(), vendor.GetString(), product.GetString(),
                             revision.GetString());
    }
    if (!revision.IsEmpty()) return Formatted(IDS_TWO_PART_LABEL, vendor, revision);
    if (!product.IsEmpty()) return Formatted(IDS_TWO_PART_LABEL, vendor, product);
    return vendor;
  }
  if (!product.IsEmpty() && !revision.IsEmpty()) return Formatted(IDS_TWO_PART_LABEL, product, revision);
  if (!product.IsEmpty()) return product;
  if (!revision.IsEmpty()) return revision;
  // Reached only when vendor, product and revision are all empty.
  return DiskRecordText(disk, "info");
}

CString DiskTreeLabel(KVTypeRef disk) {
  if (ValueOf(disk, "info") == nullptr) return DiskRecordText(disk, "name");
  CString label;
  DiskMegabytesText(disk, "size", &label);
  CString hardware = DiskHardwareLabel(disk);
  if (!hardware.IsEmpty()) label += u" - " + hardware;
  return label;
}
