// Inputs that reach the program from files, the registry, other processes
// and DNS-SD rather than from a station's replies: firmware image headers,
// the time-zone table, the station constants file, saved configurations,
// password-store items, sealed protect blobs, msg broadcast datagrams, the
// SRV target name, station URLs, schedule texts, the scan results a
// station reports and the kernel's nl80211 scan dump. The first byte selects the parser; the rest is its input.
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/stores/password_store.h"
#include "core/text/schedule_text.h"
#include "core/dnssd/client_manager_internal.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/msg/msg_internal.h"
#include "platform/protect/protect.h"
#include "platform/sync/win_base.h"
#include "platform/wlan/nl80211_scan.h"
#include "station/model/base_station.h"
#include "station/handle/base_station_handle.h"
#include "station/files/saved_configurations.h"
#include "station/settings/scan_records.h"
#include "station/common/station_constants.h"
#include "station/files/time_zones.h"
#include "station/wcp/wcp_firmware.h"

using four_char_codes::C;

namespace {

enum Parser : uint8_t {
  kFirmwareHeader,
  kTimeZoneTable,
  kStationConstants,
  kSavedConfiguration,
  kPasswordItem,
  kProtectBlob,
  kBroadcastDatagram,
  kServiceTarget,
  kStationURL,
  kScheduleText,
  kScanResults,
  kWlanScanDump,
  kParserCount,
};

void Check(bool condition) {
  if (!condition) abort();
}

// An in-memory file holding the bytes, read through its /proc path.
class MemoryFile {
 public:
  MemoryFile(const uint8_t *bytes, size_t length) : fd_(memfd_create("fuzz", MFD_CLOEXEC)) {
    if (fd_ >= 0 && length != 0 && write(fd_, bytes, length) != static_cast<ssize_t>(length)) {
      close(fd_);
      fd_ = -1;
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  const char *path() const { return path_.c_str(); }

 private:
  int fd_;
  std::string path_;
};

std::string Text(const uint8_t *bytes, size_t length) {
  return std::string(reinterpret_cast<const char *>(bytes), length);
}

void FirmwareHeader(const uint8_t *bytes, size_t length) {
  uint32_t productId = 0, version = 0;
  uint8_t flags = 0;
  const uint8_t *payload = nullptr;
  size_t payloadSize = 0;
  if (WCP_GetFirmwareImageInfo(bytes, length, &productId, &version, &flags, &payload, &payloadSize) == 0) {
    Check(payload >= bytes && payload + payloadSize <= bytes + length);
  }
}

void TimeZoneTable(const uint8_t *bytes, size_t length) {
  MemoryFile file(bytes, length);
  if (!file.ok() || LoadTimeZoneTable(file.path()) != 0) return;
  int32_t count = GetTimeZoneCount();
  for (int32_t i = 0; i < count; ++i) {
    const char *name = GetTimeZoneName(i);
    bool isDST = false;
    GetTimeZoneOffset(i, &isDST);
    GetTimeZoneCountryCode(i);
    if (name != nullptr) Check(FindTimeZoneIndex(name) >= 0);
    KVTypeRef setting = nullptr;
    if (MakeTimeZoneSetting(i, &setting) == 0) KVRelease(setting);
  }
  ReleaseTimeZoneTable();
}

void Constants(const uint8_t *bytes, size_t length) {
  MemoryFile file(bytes, length);
  if (file.ok()) StationConstants_Load(file.path());
}

void SavedConfiguration(const uint8_t *bytes, size_t length) {
  MemoryFile file(bytes, length);
  KVTypeRef settings = nullptr;
  if (file.ok() && LoadConfigurationFile(file.path(), &settings) == 0) KVRelease(settings);
  std::string name, macText;
  ParseConfigurationFileName(Text(bytes, length).c_str(), &name, &macText);
}

void PasswordItem(const uint8_t *bytes, size_t length) {
  KVTypeRef item = nullptr;
  if (KVBinaryRead(nullptr, bytes, length, &item) != 0) return;
  if (KVIsDictionary(item)) {
    PasswordStoreAttribute wanted[] = {{C("acct"), 0, nullptr}, {C("svce"), 0, nullptr}};
    PasswordStoreAttributeList attributes = {2, wanted};
    uint32_t itemClass = 0, secretLength = 0;
    void *secret = nullptr;
    if (PasswordStore_ReadItem(static_cast<KVDictionaryRef>(item), &itemClass, &attributes, &secretLength,
                               &secret) == 0) {
      PasswordStore_FreeItemData(&attributes, secret);
    }
  }
  KVRelease(item);
}

void ProtectBlob(const uint8_t *bytes, size_t length) {
  DATA_BLOB in = {static_cast<DWORD>(length), const_cast<BYTE *>(bytes)};
  DATA_BLOB out = {};
  if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) LocalFree(out.pbData);
}

// Sent from this process over a socket pair with credentials, as another
// process of the user sends it.
void BroadcastDatagram(const uint8_t *bytes, size_t length) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  int on = 1;
  setsockopt(ends[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
  if (send(ends[1], bytes, length, MSG_DONTWAIT) >= 0) MsgBroadcast_Receive(ends[0]);
  close(ends[0]);
  close(ends[1]);
}

void ServiceTarget(const uint8_t *bytes, size_t length) {
  char text[kTallyhoNameTextSize];
  for (char escape : {'\0', '\\'}) {
    if (__TallyhoManager_DomainNameToText(text, bytes, length, escape) != nullptr) {
      Check(strlen(text) < sizeof(text));
    }
  }
}

void StationURL(const uint8_t *bytes, size_t length) {
  KVTypeRef dictionary = nullptr;
  if (ParseBaseStationURL(Text(bytes, length).c_str(), &dictionary) == 0) KVRelease(dictionary);
}

// A schedule read from text, written and read again, is the same.
void ScheduleText(const uint8_t *bytes, size_t length) {
  std::string text = Text(bytes, length);
  uint32_t days = 0;
  int window[6];
  if (ParseScheduleDays(text.c_str(), &days) != 0) return;
  if (ParseScheduleTimes(text.c_str(), &window[0], &window[1], &window[2], &window[3], &window[4],
                         &window[5]) != 0) {
    return;
  }
  char written[kScheduleTextSize];
  if (ScheduleToText(days, window[0], window[1], window[2], window[3], window[4], window[5], written) != 0)
    return;
  uint32_t daysAgain = 0;
  int again[6];
  Check(ParseScheduleDays(written, &daysAgain) == 0 && daysAgain == days);
  Check(ParseScheduleTimes(written, &again[0], &again[1], &again[2], &again[3], &again[4], &again[5]) == 0);
  Check(memcmp(again, window, sizeof(window)) == 0);
}

// The raSR value of a station, as KVB0.
void ScanResults(const uint8_t *bytes, size_t length) {
  KVTypeRef value = nullptr;
  if (KVBinaryRead(nullptr, bytes, length, &value) != 0) return;
  BaseStation station;
  KVTypeRef records = nullptr;
  if (station.SetProperty(C("raSR"), value, kModeCurrent) == 0 &&
      Settings_CopyScanResults(&station, &records) == 0) {
    for (int32_t i = 0; i < KVArrayGetCount(records); ++i) {
      KVTypeRef record = KVArrayGetValueAtIndex(records, i);
      Settings_HasVendorIEFlag(record);
      Settings_HasPreSharedKey(record);
    }
    KVRelease(records);
  }
  KVRelease(value);
}

// One datagram of the dump, of an arbitrary family number taken from its
// first two bytes; each BSS found keeps at most the datagram's bytes.
void WlanScanDump(const uint8_t *bytes, size_t length) {
  if (length < 2) return;
  uint16_t family = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  WlanScanElements elements;
  bool done = false;
  if (Nl80211_ReadScanDatagram(bytes + 2, length - 2, family, &elements, &done) != 0) return;
  Check(elements.size() <= kNl80211MaxBssCount);
  for (const auto &entry : elements) Check(entry.second.size() <= length);
}

}  // namespace

// Protect keys and broadcast sockets go to a folder of this run only,
// removed at exit.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static char folder[] = "/tmp/wd-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) abort();
  atexit([] { std::filesystem::remove_all(folder); });
  setenv("XDG_CONFIG_HOME", folder, 1);
  setenv("XDG_RUNTIME_DIR", folder, 1);
  RegisterWindowMessageW(u"WDFuzzBroadcast");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < 1) return 0;
  const uint8_t *input = bytes + 1;
  size_t size = length - 1;
  switch (static_cast<Parser>(bytes[0] % kParserCount)) {
    case kFirmwareHeader: FirmwareHeader(input, size); break;
    case kTimeZoneTable: TimeZoneTable(input, size); break;
    case kStationConstants: Constants(input, size); break;
    case kSavedConfiguration: SavedConfiguration(input, size); break;
    case kPasswordItem: PasswordItem(input, size); break;
    case kProtectBlob: ProtectBlob(input, size); break;
    case kBroadcastDatagram: BroadcastDatagram(input, size); break;
    case kServiceTarget: ServiceTarget(input, size); break;
    case kStationURL: StationURL(input, size); break;
    case kScheduleText: ScheduleText(input, size); break;
    case kScanResults: ScanResults(input, size); break;
    case kWlanScanDump: WlanScanDump(input, size); break;
    case kParserCount: break;
  }
  return 0;
}
