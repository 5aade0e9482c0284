// A Wireless Zero Configuration library for tests: interfaces with their
// visible and preferred networks, written in the record layout and form the
// test chooses, every call counted, failures and ERROR_RETRY answers on
// demand, and the provisioning documents recorded.
//
// One thread at a time: the test, or the code under test while the test
// waits for it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/wlan/wzc_backend.h"
#include "platform/wlan/wzc_records.h"

namespace wdtest {

class FakeWzc final : public WzcBackend {
 public:
  struct Network {
    std::string ssid;  // bytes; its size goes into the record, at most 32 bytes of it
    BYTE mac[6] = {};
    DWORD controlFlags = 0;
    DWORD privacy = 1;
    DWORD rssi = 0;
    DWORD infrastructureMode = 1;
    DWORD authenticationMode = 0;
    DWORD frequency = 2437000;  // kHz
    DWORD keyIndex = 0;
    DWORD keyLength = 0;  // into the record as it stands, at most 32 bytes of key
    BYTE key[wzc_config::kKeyCapacity] = {};
  };

  struct Interface {
    std::u16string id;
    DWORD controlFlags = INTF_ENABLED;
    std::string currentSSID;  // empty: not reported
    std::vector<Network> visible;
    std::vector<Network> preferred;
    std::vector<std::pair<DWORD, DWORD>> pairs;  // (authentication, cipher), third layout
  };

  static Network Named(const std::string &ssid);
  static Interface Enabled(const char16_t *id);

  // The library.
  bool present = true;
  std::vector<std::string> missingEntryPoints;
  DWORD versionMS = 5 << 16 | 1;
  DWORD versionLS = 2600u << 16 | 5512;
  int layoutKind = 3;       // of the interface records written
  bool longRecords = true;  // of the network records written and read
  std::vector<Interface> interfaces;

  // Failures: queries answer the front of queryErrors first (0: as usual);
  // then those that ask any of silentFlags succeed without reporting a
  // field while silentQueries lasts.
  std::deque<DWORD> queryErrors;
  int silentQueries = 0;
  DWORD silentFlags = 0xFFFFFFFF;
  int silentRefreshes = 0;
  DWORD setError = 0;
  bool throwInQuery = false;
  HRESULT createProfileResult = S_OK;

  // Counts and arguments.
  int loads = 0;
  int unloads = 0;
  int enums = 0;
  int queries = 0;
  int sets = 0;
  int refreshes = 0;
  int createProfiles = 0;
  std::vector<DWORD> queryFlags;
  std::vector<uint64_t> setTimes;  // the platform clock at each write
  std::vector<std::u16string> provisioned;
  std::vector<GUID> provisionedFor;
  // Blocks the service handed out in records and not yet deleted.
  int liveBlocks = 0;

  bool Load(const std::u16string &fileName) override;
  void Unload() override;
  bool HasEntryPoint(const std::string &name) override;
  bool FileVersion(DWORD *ms, DWORD *ls) override;
  DWORD EnumInterfaces(std::vector<std::u16string> *list) override;
  DWORD QueryInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) override;
  DWORD SetInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) override;
  DWORD RefreshInterface(DWORD inFlags, std::vector<BYTE> *record, DWORD *outFlags) override;
  void DeleteIntfObj(BYTE *record, DWORD recordSize) override;
  HRESULT CreateProfile(const std::u16string &profileXml, const GUID &interfaceId) override;

 private:
  Interface *Find(const std::vector<BYTE> &record);
  WZC_REF Block(const std::vector<BYTE> &bytes);
  std::vector<BYTE> ListBlock(const std::vector<Network> &networks) const;
  DWORD NetworkRecordSize() const { return longRecords ? wzc_config::kLongSize : wzc_config::kShortSize; }
};

// Installs the fake for a test's lifetime.
class ScopedWzc {
 public:
  explicit ScopedWzc(FakeWzc *fake) { Wzc_SetBackend(fake); }
  ~ScopedWzc() { Wzc_SetBackend(nullptr); }
  ScopedWzc(const ScopedWzc &) = delete;
  ScopedWzc &operator=(const ScopedWzc &) = delete;
};

}  // namespace wdtest
