// CWZCSupport: the layout kinds of the interface record.
#include "assistant/wireless/wzc_support.h"

namespace {

// Picks one of three layouts of the interface record from the library's file version, and reads
// and writes the record's items through it. SetLayoutKind has to come before the raw items are
// used: with kind 0 they read as empty and writes to them do nothing. Setting a kind also clears
// the record, because the item offsets depend on it.
constexpr DWORD Version(DWORD high, DWORD low) {
  return high << 16 | low;
}
constexpr DWORD kVersion51 = Version(5, 1);
constexpr DWORD kSecondLayoutFrom = Version(2600, 2096);
constexpr DWORD kThirdLayoutFrom = Version(2600, 2658);
// More pairs than any adapter reports: a count past it is not read.
constexpr DWORD kMaxPairs = 4096;

}  // namespace

int WZCLayoutKindFromVersion(DWORD versionMS, DWORD versionLS) {
  if (versionMS < kVersion51) return 1;
  if (versionMS > kVersion51) return 3;
  if (versionLS < kSecondLayoutFrom) return 1;
  return versionLS < kThirdLayoutFrom ? 2 : 3;
}

bool WZCUsesLongRecords(DWORD versionMS, DWORD versionLS) {
  return WZCLayoutKindFromVersion(versionMS, versionLS) > 1;
}

CWZCSupport::~CWZCSupport() = default;

void CWZCSupport::SetLayoutKind(int kind) {
  kind_ = kind >= wzc_layout::kFirstKind && kind <= wzc_layout::kLastKind ? kind : 0;
  record_.fill(0);
}

void CWZCSupport::Reset() {
  SetLayoutKind(0);
}

void CWZCSupport::ClearRecord(WZC_REF interfaceGuid) {
  record_.fill(0);
  WzcWriteDword(record_.data(), wzc_layout::kGuid, interfaceGuid);
}

RAW_DATA CWZCSupport::Raw(wzc_layout::RawItem item) const {
  if (kind_ == 0) return RAW_DATA{};
  return WzcReadRaw(record_.data(), wzc_layout::RawItemOffset(kind_, item));
}

void CWZCSupport::SetRaw(wzc_layout::RawItem item, RAW_DATA value) {
  if (kind_ != 0) WzcWriteRaw(record_.data(), wzc_layout::RawItemOffset(kind_, item), value);
}

void CWZCSupport::ClampAuthenticationMode() {
  // A mode with the top bit set reads as negative and becomes 0; others stay unchanged.
  if (static_cast<int32_t>(AuthenticationMode()) < 0)
    WzcWriteDword(record_.data(), wzc_layout::kAuthenticationMode, 0);
}

bool CWZCSupport::SupportsWPA2WithAES() const {
  if (kind_ != 3) return false;
  DWORD count = Dword(wzc_layout::kPairCount);
  if (count == 0 || count > kMaxPairs) return false;
  const BYTE *pairs = WzcMemory_Get(Dword(wzc_layout::kPairList), count * wzc_layout::kPairSize);
  if (pairs == nullptr) return false;
  for (DWORD i = 0; i < count; ++i) {
    size_t offset = i * wzc_layout::kPairSize;
    // Both values must stand in the same pair; the mode in one and the cipher in another do not
    // count.
    if (WzcReadDword(pairs, offset) == kWZCWPA2AuthMode && WzcReadDword(pairs, offset + 4) == kWZCAESCipher)
      return true;
  }
  return false;
}
