/*
 * Copies a disk record's name into a CString through a UTF-8 buffer, leaving the caller's string
 * untouched whenever it returns false.
 */
#include "agent/disks/disk_name.h"

#include <vector>

bool DiskNameText(KVTypeRef disk, CString *name) {
  KVTypeRef value = KVIsDictionary(disk) ? KVDictionaryGetValue(disk, KVSTR("name")) : nullptr;
  if (!KVIsString(value)) return false;
  int64_t size = KVStringGetMaximumSizeForEncoding(KVStringGetLength(value), kKVStringEncodingUTF8);
  if (size < 0) return false;
  // The extra byte is for the terminating null.
  std::vector<char> text(static_cast<size_t>(size) + 1);
  if (!KVStringGetCString(value, text.data(), text.size(), kKVStringEncodingUTF8)) return false;
  *name = CString(text.data());
  return true;
}
