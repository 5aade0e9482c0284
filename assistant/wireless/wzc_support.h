// CWZCSupport: one interface record of the Wireless Zero Configuration
// library in the layout of the library's build, and where each part of it
// lies (platform/wlan/wzc_records.h). The layout kind comes from the
// library's file version. GUI thread only, as its client.
#pragma once

#include <array>
#include <cstdint>

#include "platform/wlan/wzc.h"
#include "platform/wlan/wzc_records.h"

// The layout kind of a file version (major << 16 | minor, build << 16 |
// revision): 1 below 5.1.2600.2096, 2 up to 5.1.2600.2657, 3 from 2600.2658
// and for later versions.
int WZCLayoutKindFromVersion(DWORD versionMS, DWORD versionLS);
// The long network records (712 bytes) from 5.1.2600.2096 on.
bool WZCUsesLongRecords(DWORD versionMS, DWORD versionLS);

// The (authentication, cipher) pair of WPA2 with AES.
constexpr DWORD kWZCWPA2AuthMode = 6;
constexpr DWORD kWZCAESCipher = 6;

class CWZCSupport {
 public:
  CWZCSupport() = default;
  virtual ~CWZCSupport();

  // 0 until a kind is set.
  int LayoutKind() const { return kind_; }
  void SetLayoutKind(int kind);
  // Forgets the kind and the record.
  void Reset();

  BYTE *Record() { return record_.data(); }
  DWORD RecordSize() const { return wzc_layout::InterfaceRecordSize(kind_); }

  // Zero-fills the record and sets the reference of its identifier text.
  void ClearRecord(WZC_REF interfaceGuid);
  DWORD ControlFlags() const { return Dword(wzc_layout::kControlFlags); }
  RAW_DATA CurrentSSID() const { return Raw(wzc_layout::kCurrentSSID); }
  RAW_DATA VisibleList() const { return Raw(wzc_layout::kVisibleList); }
  void SetVisibleList(RAW_DATA item) { SetRaw(wzc_layout::kVisibleList, item); }
  RAW_DATA PreferredList() const { return Raw(wzc_layout::kPreferredList); }
  void SetPreferredList(RAW_DATA item) { SetRaw(wzc_layout::kPreferredList, item); }
  // A negative authentication mode becomes 0.
  void ClampAuthenticationMode();
  DWORD AuthenticationMode() const { return Dword(wzc_layout::kAuthenticationMode); }
  // Third layout only: whether the pair list holds WPA2 with AES.
  bool SupportsWPA2WithAES() const;

 private:
  DWORD Dword(size_t offset) const { return WzcReadDword(record_.data(), offset); }
  RAW_DATA Raw(wzc_layout::RawItem item) const;
  void SetRaw(wzc_layout::RawItem item, RAW_DATA value);

  int kind_ = 0;
  std::array<BYTE, wzc_layout::InterfaceRecordSize(wzc_layout::kLastKind)> record_{};
};
