// The Wireless Zero Configuration records as the client reads them: layout
// kinds from file versions, where each part of an interface record lies,
// bands from frequencies, and the network records to and from the
// assistant's structures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assistant/wireless/wzc_networks.h"
#include "assistant/wireless/wzc_support.h"

namespace {

// Packs two 16-bit parts into one DWORD, high part first: 5 and 1 give 0x00050001. A version is
// passed as two such words, major and minor in the first, build and revision in the second.
constexpr DWORD Version(DWORD high, DWORD low) {
  return high << 16 | low;
}

struct VersionCase {
  DWORD major, minor, build, revision;
  int kind;
  bool longRecords;
};

// Within build 2600 the cases sit on both sides of each boundary: revision 2095 is kind 1, 2096 to
// 2657 kind 2, and 2658 starts kind 3. The higher parts decide first, so 2599 with revision 9999
// stays kind 1 and 2601 with revision 0 is already kind 3. In these cases the short record form
// goes with kind 1.
TEST(WZCVersions, LayoutKindAndRecordFormFollowTheFileVersion) {
  const VersionCase cases[] = {
      {5, 1, 2600, 2180, 2, true},  {5, 1, 2600, 5512, 3, true},  {5, 1, 2600, 1106, 1, false},
      {5, 1, 2600, 2095, 1, false}, {5, 1, 2600, 2096, 2, true},  {5, 1, 2600, 2657, 2, true},
      {5, 1, 2600, 2658, 3, true},  {5, 0, 3000, 0, 1, false},    {5, 1, 2599, 9999, 1, false},
      {5, 1, 2601, 0, 3, true},     {6, 0, 6000, 16386, 3, true},
  };
  for (const VersionCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "." << c.build << "." << c.revision);
    DWORD ms = Version(c.major, c.minor);
    DWORD ls = Version(c.build, c.revision);
    EXPECT_EQ(WZCLayoutKindFromVersion(ms, ls), c.kind);
    EXPECT_EQ(WZCUsesLongRecords(ms, ls), c.longRecords);
  }
}

TEST(CWZCSupport, EachKindPutsTheListsWhereItsLayoutHasThem) {
  // Each kind moves the lists 8 bytes further and makes the record 8 bytes longer, so the distance
  // from the visible list to the end stays 24 bytes: 80 - 56, 88 - 64 and 96 - 72.
  const struct {
    int kind;
    DWORD size;
    size_t visibleOffset;
  } cases[] = {{1, 80, 56}, {2, 88, 64}, {3, 96, 72}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    CWZCSupport support;
    support.SetLayoutKind(c.kind);
    EXPECT_EQ(support.RecordSize(), c.size);
    // ClearRecord stores its argument in the first DWORD, which is read back below as 7. It comes
    // before the setters because clearing afterwards would wipe the lists.
    support.ClearRecord(7);
    support.SetVisibleList(RAW_DATA{16, 0x1234});
    support.SetPreferredList(RAW_DATA{24, 0x5678});
    EXPECT_EQ(WzcReadDword(support.Record(), 0), 7u);
    // A RAW_DATA lies in the record as two DWORDs, the byte count and then the reference. The
    // preferred list therefore begins 8 bytes after the visible one.
    EXPECT_EQ(WzcReadDword(support.Record(), c.visibleOffset), 16u);
    EXPECT_EQ(WzcReadDword(support.Record(), c.visibleOffset + 4), 0x1234u);
    EXPECT_EQ(WzcReadDword(support.Record(), c.visibleOffset + 8), 24u);
    EXPECT_EQ(WzcReadDword(support.Record(), c.visibleOffset + 12), 0x5678u);
    EXPECT_EQ(support.PreferredList().pData, 0x5678u);
    // The preferred list is the last item but one: the record ends with the control data.
    EXPECT_EQ(c.visibleOffset + 3 * sizeof(RAW_DATA), size_t{c.size});
  }
}

// The mode is stored unsigned but judged by its sign bit: 0x80000000 and 0xFFFFFFFF both become 0,
// while 7 is kept.
TEST(CWZCSupport, NegativeAuthenticationModeBecomesZero) {
  CWZCSupport support;
  support.SetLayoutKind(2);
  for (DWORD mode : {0xFFFFFFFFu, 0x80000000u, 7u}) {
    WzcWriteDword(support.Record(), wzc_layout::kAuthenticationMode, mode);
    support.ClampAuthenticationMode();
    EXPECT_EQ(support.AuthenticationMode(), static_cast<int32_t>(mode) < 0 ? 0u : mode);
  }
}

// A pair list block in service memory, freed at the end.
struct Pairs {
  // Lays each pair out as two DWORDs, 8 bytes in all, and puts the block into service memory. The
  // record holds just the reference, so this object has to outlive the calls that read the pairs.
  explicit Pairs(const std::vector<std::pair<DWORD, DWORD>> &pairs)
      : count(static_cast<DWORD>(pairs.size())) {
    std::vector<BYTE> bytes(pairs.size() * 8);
    for (size_t i = 0; i < pairs.size(); ++i) {
      WzcWriteDword(bytes.data(), i * 8, pairs[i].first);
      WzcWriteDword(bytes.data(), i * 8 + 4, pairs[i].second);
    }
    reference = WzcMemory_Alloc(bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  ~Pairs() { WzcMemory_Free(reference); }
  DWORD count;
  WZC_REF reference;
};

// Support needs a first value of 6 and a second value of 6 in the same pair. With {6, 4} and {4,
// 6} both numbers occur, but in different pairs, so the answer is no. Kinds 1 and 2 answer no even
// when the matching pair is written at the same offsets.
TEST(CWZCSupport, WPA2WithAESOnlyFromThePairsOfTheThirdLayout) {
  const struct {
    int kind;
    std::vector<std::pair<DWORD, DWORD>> pairs;
    DWORD claimedCount;  // 0: the real count
    bool supported;
  } cases[] = {
      {3, {{4, 2}, {6, 6}}, 0, true},
      {3, {{4, 2}, {7, 4}}, 0, false},
      {3, {{6, 4}, {4, 6}}, 0, false},
      {2, {{6, 6}}, 0, false},
      {1, {{6, 6}}, 0, false},
      // A count past the block is not read.
      {3, {{4, 2}}, 2, false},
  };
  for (const auto &c : cases) {
    Pairs pairs(c.pairs);
    CWZCSupport support;
    support.SetLayoutKind(c.kind);
    support.ClearRecord(1);
    // In the last case the record claims 2 pairs, which need 16 bytes, while the block holds 8.
    // The claimed count must be checked against the size of the block before any pair is read.
    WzcWriteDword(support.Record(), wzc_layout::kPairCount,
                  c.claimedCount != 0 ? c.claimedCount : pairs.count);
    WzcWriteDword(support.Record(), wzc_layout::kPairList, pairs.reference);
    EXPECT_EQ(support.SupportsWPA2WithAES(), c.supported) << c.kind << " " << c.pairs.size();
  }
}

// The unit is told from the size of the number. 10999 still counts as MHz and gives 5, while 11000
// gives 2, which fits a reading in kHz as 11 MHz. The bands part just above 2500 MHz, so 2501 is
// already 5, and a frequency of 0 falls to band 2.
TEST(WZCBand, FrequencyInMHzOrKHzGivesTheBand) {
  const struct {
    DWORD value;
    DWORD band;
  } cases[] = {
      {2437000, 2}, {2437, 2}, {2412, 2},    {2484000, 2}, {2500, 2},  {2500000, 2}, {2501, 5},
      {5180000, 5}, {5180, 5}, {5825000, 5}, {10999, 5},   {11000, 2}, {0, 2},
  };
  for (const auto &c : cases) EXPECT_EQ(WZCBandFromFrequency(c.value), c.band) << c.value;
}

// Builds a short-form network record. The SSID length and key length are passed apart from the
// bytes, so a test can claim 33 while the copy stays within the 32 bytes of the field. The other
// fields hold fixed values that the tests look for, such as 5200000 kHz, which is band 5.
std::vector<BYTE> Record(const std::string &ssid, DWORD ssidLength, DWORD keyLength) {
  std::vector<BYTE> record(wzc_config::kShortSize);
  WzcWriteDword(record.data(), wzc_config::kSSIDLength, ssidLength);
  memcpy(record.data() + wzc_config::kSSID, ssid.data(), std::min<size_t>(ssid.size(), 32));
  WzcWriteDword(record.data(), wzc_config::kKeyLength, keyLength);
  for (DWORD i = 0; i < 32; ++i) record[wzc_config::kKeyMaterial + i] = static_cast<BYTE>(0xA0 + i);
  WzcWriteDword(record.data(), wzc_config::kPrivacy, 4);
  WzcWriteDword(record.data(), wzc_config::kAuthenticationMode, 7);
  WzcWriteDword(record.data(), wzc_config::kInfrastructureMode, 1);
  WzcWriteDword(record.data(), wzc_config::kDSFrequency, 5200000);
  const BYTE mac[6] = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
  memcpy(record.data() + wzc_config::kMacAddress, mac, 6);
  return record;
}

// Both readers refuse the claimed length of 33 with the same error, although the record itself is
// otherwise identical to the accepted one.
TEST(WZCNetworks, SSIDOfThirtyTwoBytesIsReadAndThirtyThreeIsRefused) {
  std::string longest(32, 'n');
  VisibleNetwork network;
  ASSERT_EQ(WZCVisibleNetworkFromRecord(Record(longest, 32, 0).data(), &network), 0u);
  EXPECT_EQ(std::u16string(network.ssid), std::u16string(32, u'n'));
  EXPECT_EQ(network.band, 5u);
  EXPECT_EQ(network.privacy, 4u);
  EXPECT_EQ(network.authenticationMode, 7u);
  // The last of the six address bytes shows that the address was copied to its end.
  EXPECT_EQ(network.bssid[5], 0x55);
  EXPECT_EQ(WZCVisibleNetworkFromRecord(Record(longest, 33, 0).data(), &network), ERROR_BAD_ENVIRONMENT);
  WZCNetworkSettings settings;
  EXPECT_EQ(WZCSettingsFromRecord(Record(longest, 33, 0).data(), &settings), ERROR_BAD_ENVIRONMENT);
}

TEST(WZCNetworks, SSIDBytesAreReadAsUTF8) {
  // Nine bytes make six characters: the accented e takes two bytes and the euro sign three. The
  // length field of the record counts bytes, hence ssid.size().
  std::string ssid = "Caf\xC3\xA9 \xE2\x82\xAC";
  VisibleNetwork network;
  ASSERT_EQ(WZCVisibleNetworkFromRecord(Record(ssid, static_cast<DWORD>(ssid.size()), 0).data(), &network),
            0u);
  EXPECT_EQ(std::u16string(network.ssid), u"Caf\u00e9 \u20ac");
}

TEST(WZCNetworks, SettingsCarryTheKeyUpToThirtyTwoBytes) {
  WZCNetworkSettings settings;
  ASSERT_EQ(WZCSettingsFromRecord(Record("Home", 4, 32).data(), &settings), 0u);
  EXPECT_EQ(settings.length, kWZCNetworkSettingsSize);
  EXPECT_EQ(settings.keyLength, 32u);
  // The last key byte, 0xBF, shows that a key of the full 32 bytes arrives uncut; one byte more is
  // refused.
  EXPECT_EQ(settings.keyMaterial[31], 0xA0 + 31);
  EXPECT_EQ(std::u16string(settings.ssid), u"Home");
  EXPECT_EQ(WZCSettingsFromRecord(Record("Home", 4, 33).data(), &settings), ERROR_BAD_ENVIRONMENT);
}

TEST(WZCNetworks, RecordFromSettingsRefusesWhatDoesNotFit) {
  WZCNetworkSettings settings{};
  settings.keyLength = 5;
  memcpy(settings.keyMaterial, "abcde", 5);
  settings.privacy = 0;
  settings.authenticationMode = 1;
  // The 0xEE fill makes bytes that were never written visible, so the zero checks below prove that
  // the record was cleared or written up to its last byte.
  std::vector<BYTE> record(wzc_config::kLongSize, 0xEE);
  // The limit of 32 applies to the encoded bytes and not to the characters. Sixteen accented
  // letters of two bytes each just fit, and the x added in the second call makes 33.
  ASSERT_EQ(
      WZCRecordFromSettings(u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                            u"\u00e9\u00e9\u00e9",
                            settings, record.data(), wzc_config::kLongSize),
      0u);  // 16 characters, 32 bytes
  EXPECT_EQ(WzcReadDword(record.data(), wzc_config::kLength), wzc_config::kLongSize);
  EXPECT_EQ(WzcReadDword(record.data(), wzc_config::kSSIDLength), 32u);
  EXPECT_EQ(record[wzc_config::kKeyMaterial + 5], 0);
  EXPECT_EQ(record[wzc_config::kLongSize - 1], 0);  // the long form is zero-filled
  EXPECT_EQ(
      WZCRecordFromSettings(u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                            u"\u00e9\u00e9\u00e9x",
                            settings, record.data(), wzc_config::kLongSize),
      ERROR_BAD_ENVIRONMENT);
  // The SSID fits here, so the key length alone causes the refusal. Writing gives
  // ERROR_INVALID_PARAMETER, whereas reading a record with an oversized key gives
  // ERROR_BAD_ENVIRONMENT.
  settings.keyLength = 33;
  EXPECT_EQ(WZCRecordFromSettings(u"Home", settings, record.data(), wzc_config::kShortSize),
            ERROR_INVALID_PARAMETER);
}

TEST(WZCNetworks, ListBlockShorterThanItsCountIsRefused) {
  // One byte short of a header and two records, while the count at the start of the block says 2.
  std::vector<BYTE> block(wzc_config::kListHeader + 2 * wzc_config::kShortSize - 1);
  WzcWriteDword(block.data(), 0, 2);
  WZC_REF reference = WzcMemory_Alloc(block.data(), static_cast<DWORD>(block.size()));
  WZCRecordList list;
  EXPECT_EQ(
      WZCReadRecordList(RAW_DATA{static_cast<DWORD>(block.size()), reference}, wzc_config::kShortSize, &list),
      ERROR_INVALID_DATA);
  // A length claimed past the block.
  EXPECT_EQ(WZCReadRecordList(RAW_DATA{static_cast<DWORD>(block.size()) + 1, reference},
                              wzc_config::kShortSize, &list),
            ERROR_INVALID_DATA);
  // Lowers the count to 1 inside the service memory itself. The block is now longer than it needs
  // to be, and the bytes after the first record do no harm.
  WzcWriteDword(WzcMemory_Get(reference, 4), 0, 1);
  EXPECT_EQ(
      WZCReadRecordList(RAW_DATA{static_cast<DWORD>(block.size()), reference}, wzc_config::kShortSize, &list),
      0u);
  EXPECT_EQ(list.count, 1u);
  WzcMemory_Free(reference);
  // An empty RAW_DATA is a valid empty list and no error. The count must be reset, since the same
  // list object still holds 1 from the call before.
  EXPECT_EQ(WZCReadRecordList(RAW_DATA{}, wzc_config::kShortSize, &list), 0u);
  EXPECT_EQ(list.count, 0u);
}

}  // namespace
