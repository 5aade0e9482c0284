// Device records of the DNS-SD client manager and their accessors.
#include <cstdio>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/dnssd/client_manager_internal.h"

namespace {

// Longest SSID text, without its NUL.
constexpr size_t kSSIDTextMax = 32;
// The text of "af".
constexpr size_t kFlagsTextSize = 16;

}  // namespace

// The first service whose domain is exactly "local." wins, else the first of the device's list.
// The result is null when the device has no services.
TallyhoManagerService *__TallyhoManagerDevice_PreferredService(TallyhoManagerDevice *device) {
  for (TallyhoManagerService *service = device->services; service; service = service->deviceNext) {
    if (strcmp(service->domain, "local.") == 0) return service;
  }
  return device->services;
}

// Walks the TXT bytes, where each item is a length byte followed by "key=value". For the bytes 4,
// "af=1" the "=" is at 2, so the key is the 2 characters "af" and the value is the 1 character
// from offset 3.
int32_t __TallyhoManager_DefaultTXTCallBack(TallyhoManagerRef, TallyhoManagerDevice *,
                                            TallyhoManagerService *preferredService, KVDictionaryRef record, void *) {
  KVTypeRef txt = KVDictionaryGetValue(record, KVSTR("txt"));
  size_t length = 0;
  const uint8_t *bytes = TallyhoManagerService_GetTXT(preferredService, &length);
  size_t offset = 0;
  while (offset < length) {
    size_t itemLength = bytes[offset];
    const char *item = reinterpret_cast<const char *>(bytes + offset + 1);
    // An item that claims more bytes than are left ends the walk without an error, and the pairs
    // added before it stay. The subtraction cannot wrap because offset is below length.
    if (itemLength > length - offset - 1) break;
    offset += 1 + itemLength;
    const void *equals = memchr(item, '=', itemLength);
    size_t keyLength = equals ? static_cast<size_t>(static_cast<const char *>(equals) - item) : itemLength;
    // An item without "=" is all key: the value starts at its end and is empty.
    size_t valueOffset = equals ? keyLength + 1 : itemLength;
    int32_t error = KVAppendFormatted(nullptr, txt, "%.*ks=%.*s", static_cast<int>(keyLength), item,
                                      static_cast<int>(itemLength - valueOffset), item + valueOffset);
    if (error != kNoErr) return error;
  }
  return kNoErr;
}

// Makes the record in three steps: the preferred service gives "name" and "key", every service of
// the device adds an entry to "services", and the TXT callback fills "txt". The caller owns the
// new record.
int32_t __TallyhoManagerDevice_CreateRecord(TallyhoManagerDevice *device, KVDictionaryRef *outRecord) {
  TallyhoManagerService *preferred = __TallyhoManagerDevice_PreferredService(device);
  if (!preferred || !preferred->deviceKey) return kNotFoundErr;
  TallyhoManager *manager = preferred->manager;
  KVTypeRef record = nullptr;
  KVTypeRef services = nullptr;
  // The last argument is an output: it receives the inner "services" array, which the loop below
  // fills. That array is part of the record, so the failure path releases the record alone.
  int32_t error = KVCreateFormatted(nullptr, &record, "{%kO=%.*s%kO=%s%kO={}%kO=[%@]}", KVSTR("name"),
                                    static_cast<int>(strlen(preferred->name)), preferred->name, KVSTR("key"),
                                    preferred->deviceKey, KVSTR("txt"), KVSTR("services"), &services);
  if (error != kNoErr) return error;
  for (TallyhoManagerService *service = device->services; service && error == kNoErr; service = service->deviceNext) {
    if (service->magic != kTallyhoServiceMagic) {
      error = kBadReferenceErr;
      break;
    }
    error = KVAppendFormatted(nullptr, services, "{%kO=%s%kO=%s%kO=%s%kO=%i%kO=%i%kO=%s}", KVSTR("name"),
                              service->name, KVSTR("type"), service->type, KVSTR("domain"), service->domain,
                              KVSTR("ifindex"), static_cast<int>(service->interfaceIndex), KVSTR("ifindexV6"),
                              static_cast<int>(service->interfaceIndexV6), KVSTR("ifname"), service->interfaceName);
  }
  if (error == kNoErr) {
    // Called last, when the "txt" dictionary it fills and the service entries are already in the
    // record.
    error = manager->txtCallback(manager, device, preferred, static_cast<KVDictionaryRef>(record),
                                 manager->callbackContext);
  }
  // A failure in the loop or the callback drops the half-built record and leaves *outRecord
  // untouched.
  if (error != kNoErr) {
    KVRelease(record);
    return error;
  }
  *outRecord = static_cast<KVDictionaryRef>(record);
  return kNoErr;
}

int32_t TallyhoManagerDevice_GetMACAddress(KVTypeRef record, uint8_t mac[6]) {
  return KVExtractFormatted(record, mac, "txt.wdMAC:mac");
}

KVStringRef TallyhoManagerDevice_CopyName(KVTypeRef record) {
  KVTypeRef name = nullptr;
  if (KVExtractFormatted(record, &name, "txt.name:KVString") == kNoErr) {
    return static_cast<KVStringRef>(KVRetain(name));
  }
  return KVSTR("<<UNKNOWN>>");
}

KVArrayRef TallyhoManagerDevice_CopySSIDList(KVTypeRef record) {
  KVArrayRef list = KVArrayCreateStandard();
  if (!list) return nullptr;
  // Numbering starts at 1 and a gap ends the list: with "ssid1" and "ssid3" present, the result
  // holds "ssid1" alone.
  for (unsigned index = 1;; ++index) {
    char key[16];
    // 16 bytes are enough for "ssid", the ten digits of the largest 32-bit index and the NUL.
    snprintf(key, sizeof key, "%s%u", "ssid", index);
    char text[kSSIDTextMax + 1];
    if (KVExtractFormatted(record, text, "txt.%ks:*utf8", key, sizeof text) != kNoErr) break;
    KVStringRef ssid = KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
    if (!ssid) break;
    KVArrayAppendValue(list, ssid);
    KVRelease(ssid);
  }
  return list;
}

// The text "1F" gives 31. Text that does not parse as hexadecimal gives 0 like a missing key, so a
// caller cannot tell these cases from flags that are really 0.
uint32_t TallyhoManagerDevice_GetFlags(KVTypeRef record) {
  char text[kFlagsTextSize];
  unsigned char flags = 0;
  if (KVExtractFormatted(record, text, "txt.af:*utf8", sizeof text) != kNoErr) return 0;
  if (sscanf(text, "%hhx", &flags) != 1) return 0;
  return flags;
}

// A result of 0 means either that the record carries no error or that the key could not be read.
int32_t TallyhoManagerDevice_GetError(KVTypeRef record) {
  int32_t error = 0;
  if (KVExtractFormatted(record, &error, "txt.err:err") != kNoErr) return 0;
  return error;
}
