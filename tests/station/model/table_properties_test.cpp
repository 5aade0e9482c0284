/*
 * Checks how station settings that travel as tables or packed data become the model's arrays and
 * dictionaries, and how they are turned back. Some tests call DecodeTableProperty and
 * EncodeTableProperty directly; others go through BaseStation, where StoreConverted takes a device
 * value in and GetWireValue hands one out. DeviceFormStation stores a whole fixture first, so that
 * one test can read it by key path and another can encode it again. Decoded and encoded results
 * are handed to a KVOwned, which releases them when the scope ends.
 */
#include "station/model/table_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_compress.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/model/table_records.h"
#include "station/wcp/wcp_codes.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/hex.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/settings_roundtrip.h"

namespace {

using four_char_codes::C;

// Returns a new reference, which the callers put into a KVOwned. For an empty vector the pointer
// may be null, with a length of 0.
KVTypeRef Data(const std::vector<uint8_t> &bytes) {
  return KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Two hex digits stand for each byte, so the 16-byte table header fills digits 0 to 31 and
// substr(32) starts at the first record. A value of another type fails the test here, but the read
// below still runs.
std::string DataHex(KVTypeRef data) {
  EXPECT_EQ(KVGetTypeID(data), kKVDataTypeID);
  return BytesToHex(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)));
}

// A failed read comes back as its error number in angle brackets, so the comparison with the
// expected text fails and shows the cause in the same message.
std::string Text(BaseStation &station, const char *path) {
  std::string text;
  int32_t err = station.GetStringAtPath(path, &text, kModeDevice);
  return err == 0 ? text : "<" + std::to_string(err) + ">";
}

// The result still belongs to the dictionary, so callers here do not release it. DeviceValue
// relies on a missing code giving null.
KVTypeRef Member(KVTypeRef dictionary, uint32_t code) {
  KVOwned key(KVStringCreateWithCString(nullptr, PropertyCodeToString(code).c_str(), kKVStringEncodingUTF8));
  return KVDictionaryGetValue(dictionary, key.get());
}

// The stored device value in its compact form; "" when there is none.
std::string DeviceValue(BaseStation &station, uint32_t code) {
  // Looks into the station's map itself and not through a getter, so the text shows what a store
  // left there.
  KVTypeRef value = Member(station.deviceValues, code);
  return value == nullptr ? "" : CompactXML(value);
}

// The packed-table header of format word and count, then the record bytes.
std::vector<uint8_t> Packed(uint32_t format, uint32_t count, const std::string &recordsHex) {
  // Both words go high byte first and eight zero bytes follow, 16 bytes in all: format 3 with one
  // row starts 00000003 00000001. The count is taken as given and not worked out from the records,
  // which lets a test claim more rows than it supplies.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(format >> 24), static_cast<uint8_t>(format >> 16),
                                static_cast<uint8_t>(format >> 8),  static_cast<uint8_t>(format),
                                static_cast<uint8_t>(count >> 24),  static_cast<uint8_t>(count >> 16),
                                static_cast<uint8_t>(count >> 8),   static_cast<uint8_t>(count),
                                0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> records = HexToBytes(recordsHex);
  bytes.insert(bytes.end(), records.begin(), records.end());
  return bytes;
}

// Stores every pair of the device-form fixture as the device reads do.
class DeviceFormStation : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = ReadStationFixture("device_form_tables.plist");
    ASSERT_NE(fixture_, nullptr);
    station_.bypassSettingsDispatch = true;  // raCr as the plain code
    KVDictionaryIterator *iterator = nullptr;
    ASSERT_EQ(KVDictionaryIteratorCreate(fixture_, &iterator), 0);
    KVTypeRef key = nullptr, value = nullptr;
    while (KVDictionaryIteratorNext(iterator, &key, &value)) {
      uint32_t code = 0;
      ASSERT_EQ(WCP_StringToCode(KVStringGetCStringPtr(key, kKVStringEncodingUTF8), -1, &code), 0);
      // An EXPECT, so a code that is refused gets named and the rest of the fixture is still
      // stored.
      EXPECT_EQ(station_.StoreConverted(code, value, kModeDevice), 0) << PropertyCodeToString(code);
    }
    free(iterator);
  }
  // The original values have to live until the test body is over, because EncodesBackByteIdentical
  // compares against them.
  void TearDown() override { KVRelease(fixture_); }

  KVTypeRef fixture_ = nullptr;
  BaseStation station_;
};

// Each path starts at a property code, picks a row by its index and ends at a member of that row.
// Numbers are read as decimal text here, so waCV shows 66565 for 0x10405.
TEST_F(DeviceFormStation, DecodesToTheModelForm) {
  struct Case {
    const char *path;
    const char *expected;
  } cases[] = {
      {"acTa.[0].PeerMAC", "00:11:24:00:00:A1"},
      {"acTa.[0].Description", "Kitchen"},
      {"acTa.[1].Description", "Caf\u00e9 table by door"},  // exactly 20 bytes, no NUL
      {"pmTa.[0].PORT_MAP_PRIV_IP", "10.0.1.2"},
      {"pmTa.[0].PORT_MAP_PRIV_PORT", "80"},
      {"pmTa.[0].PORT_MAP_PUB_PORT", "8080"},
      {"pmTa.[1].PORT_MAP_PUB_PORT", "2222"},
      {"prnR.[0].USB_PRINTER_NAME", "Laser"},
      {"prnR.[0].USB_PRINTER_UNIQUEID", "USB-0001"},
      {"prnR.[0].USB_PRINTER_MAKE_MODEL", "Acme LX 1"},
      {"WiFi.radios.[0].raMA", "00:11:24:00:00:05"},
      {"WiFi.radios.[0].raCr", "radio secret"},
      {"WiFi.radios.[0].raI1", ""},
      {"WiFi.radios.[0].raI2", "10.0.1.9"},
      {"WiFi.radios.[0].legacywds.[0].PeerMAC", "00:11:24:00:00:09"},
      {"WiFi.radios.[0].vaps.[1].raCr", "guest secret"},
      {"WiFi.radios.[1].raCr", ""},
      {"WiFi.radios.[1].raI2", ""},
      {"6aut", "1"},
      {"raCr", "top secret"},
      {"waCV", "66565"},
  };
  for (const Case &c : cases) EXPECT_EQ(Text(station_, c.path), c.expected) << c.path;

  bool plugged = false;
  ASSERT_EQ(station_.GetBoolAtPath("prnR.[0].USB_PRINTER_PLUGGED_IN", &plugged, kModeDevice), 0);
  EXPECT_TRUE(plugged);
  // The kept record has its three numbers in host order.
  KVTypeRef entry = nullptr;
  ASSERT_EQ(station_.GetPropertyAtPath("prnR.[0].USB_PRINTER_ENTRY", &entry, kModeDevice), 0);
  // Must hold before the copies below: the last one reads bytes 718 and 719, the final two of a
  // 720-byte record.
  ASSERT_EQ(KVDataGetLength(entry), 720);
  // Copied with memcpy, since the data pointer need not be aligned for 16-bit reads. The numbers
  // compare equal on any host only if decoding has swapped them: wire bytes 01 02 have to read as
  // 0x0102, which a little-endian host keeps as 02 01.
  uint16_t numbers[3];
  memcpy(&numbers[0], KVDataGetBytePtr(entry), 2);
  memcpy(&numbers[1], KVDataGetBytePtr(entry) + 2, 2);
  memcpy(&numbers[2], KVDataGetBytePtr(entry) + 718, 2);
  EXPECT_EQ(numbers[0], 0x0102);
  EXPECT_EQ(numbers[1], 0x0304);
  EXPECT_EQ(numbers[2], 0x0506);
  // A radio with a text raMO asks for the station address to be refreshed.
  EXPECT_TRUE(station_.refreshRadioAddress);
}

// The reverse of the decoding test: the station holds only model values by now, so equal output
// means that decoding dropped nothing the device form needs.
TEST_F(DeviceFormStation, EncodesBackByteIdentical) {
  for (uint32_t code : {C("acTa"), C("pmTa"), C("prnR"), C("WiFi"), C("6aut"), C("raCr"), C("waCV")}) {
    std::string name = PropertyCodeToString(code);
    KVTypeRef original = Member(fixture_, code);
    ASSERT_NE(original, nullptr) << name;
    KVTypeRef encoded = nullptr;
    bool converted = false;
    ASSERT_EQ(station_.GetWireValue(code, &encoded, &converted, kModeDevice), 0) << name;
    // A true flag means that the wire value was made for this call and is the caller's to release,
    // hence the KVOwned right after it.
    EXPECT_TRUE(converted);
    KVOwned owned(encoded);
    EXPECT_TRUE(KVEqual(encoded, original)) << name << ": " << CompactXML(encoded);
    KVDataRef a = nullptr, b = nullptr;
    // Both values are also serialized and compared byte by byte, so that the match does not rest
    // on KVEqual's idea of equality alone.
    ASSERT_EQ(KVBinaryWrite(nullptr, encoded, &a), 0);
    ASSERT_EQ(KVBinaryWrite(nullptr, original, &b), 0);
    KVOwned ownedA(a), ownedB(b);
    EXPECT_EQ(DataHex(a), DataHex(b)) << name;
  }
}

// A row takes 8 bytes: four for the address, two for the private port and two for the public one.
// Port 80 is 0x0050 and 8080 is 0x1f90, both high byte first.
TEST(PackedTables, PortMapEncodingIsBigEndian) {
  BaseStation station;
  KVOwned rows(ParseCompactXML(
      "<array><dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1.2</string><key>PORT_MAP_PRIV_PORT</key>"
      "<string>80</string><key>PORT_MAP_PUB_PORT</key><string>8080</string></dict></array>"));
  KVTypeRef encoded = nullptr;
  ASSERT_EQ(EncodeTableProperty(station, C("pmTa"), rows.get(), &encoded), 0);
  KVOwned owned(encoded);
  EXPECT_EQ(DataHex(encoded), "00000000" "00000001" "0000000000000000" "0a000102" "0050" "1f90");

  // A row with empty port texts keeps the ports at zero.
  KVOwned noPorts(ParseCompactXML(
      "<array><dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1.2</string><key>PORT_MAP_PRIV_PORT</key>"
      "<string></string></dict></array>"));
  // The private port is empty text and the public port is missing altogether; either way its two
  // bytes stay zero and the row is still sent.
  ASSERT_EQ(EncodeTableProperty(station, C("pmTa"), noPorts.get(), &encoded), 0);
  KVOwned owned2(encoded);
  EXPECT_EQ(DataHex(encoded).substr(32), "0a00010200000000");

  // Port texts out of range are not read either: no other port instead.
  KVOwned wideRows(ParseCompactXML(
      "<array><dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1.2</string><key>PORT_MAP_PRIV_PORT</key>"
      "<string>65616</string><key>PORT_MAP_PUB_PORT</key><string>-1</string></dict></array>"));
  // Cutting 65616 down to 16 bits would give 65616 - 65536 = 80, a valid but different port, and
  // -1 would become 65535. Both fields must be zero instead.
  ASSERT_EQ(EncodeTableProperty(station, C("pmTa"), wideRows.get(), &encoded), 0);
  KVOwned owned4(encoded);
  EXPECT_EQ(DataHex(encoded).substr(32), "0a00010200000000");

  KVOwned badRow(
      ParseCompactXML("<array><dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1</string></dict></array>"));
  // An address that cannot be read fails the whole table, unlike an unreadable port. The failing
  // calls yield no result to release, so no KVOwned follows them.
  EXPECT_EQ(EncodeTableProperty(station, C("pmTa"), badRow.get(), &encoded), kNullValueErr);
  KVOwned notDictionary(ParseCompactXML("<array><string>x</string></array>"));
  EXPECT_EQ(EncodeTableProperty(station, C("pmTa"), notDictionary.get(), &encoded), kNullValueErr);
  // The default of a table never read is empty data: a header without rows.
  KVOwned empty(Data({}));
  ASSERT_EQ(EncodeTableProperty(station, C("acTa"), empty.get(), &encoded), 0);
  KVOwned owned3(encoded);
  EXPECT_EQ(DataHex(encoded), "00000000000000000000000000000000");
}

// Whatever the decoder objects to, the station's stored value must be the same before and after.
// The cases cover a count that claims more than the bytes hold, a header cut off at 7 bytes, and
// format words that the property does not use.
TEST(PackedTables, MalformedHeadersStoreNothing) {
  // The printer case with 1438 digits supplies 719 bytes, one short of a record. The count
  // 0x80000000 guards the size arithmetic: times 720 it is a multiple of 2 to the 32nd, so a
  // 32-bit product would be 0 and would agree with the empty record part.
  struct Case {
    uint32_t code;
    std::vector<uint8_t> bytes;
    int32_t decodeError;
    // Differs from decodeError for a foreign format: the decoder reports kForeignValueErr, while
    // StoreConverted skips the value and returns 0, though it stores nothing.
    int32_t storeError;
  } cases[] = {
      {C("acTa"), Packed(0, 1, ""), kBadArgumentErr, kBadArgumentErr},
      {C("acTa"), Packed(1, 0, ""), kForeignValueErr, 0},
      {C("wdLs"), Packed(0, 0xffffffff, std::string(80, '0')), kBadArgumentErr, kBadArgumentErr},
      {C("pmTa"), Packed(0, 2, "0a0001020050 1f90"), kBadArgumentErr, kBadArgumentErr},
      {C("pmTa"), HexToBytes("00000000000000"), kBadArgumentErr, kBadArgumentErr},
      {C("prnR"), Packed(0, 0, ""), kForeignValueErr, 0},
      {C("prnR"), Packed(3, 1, std::string(1438, '0')), kTooShortErr, kTooShortErr},
      {C("prnR"), Packed(3, 0x80000000, ""), kTooShortErr, kTooShortErr},
  };
  for (const Case &c : cases) {
    // A new station for each case, so that nothing an earlier case did can show up in the value
    // noted as before.
    BaseStation station;
    std::string before = DeviceValue(station, c.code);
    KVOwned data(Data(c.bytes));
    KVTypeRef decoded = nullptr;
    EXPECT_EQ(DecodeTableProperty(station, c.code, data.get(), &decoded), c.decodeError)
        << PropertyCodeToString(c.code) << " " << c.bytes.size();
    EXPECT_EQ(station.StoreConverted(c.code, data.get(), kModeDevice), c.storeError);
    EXPECT_EQ(DeviceValue(station, c.code), before) << PropertyCodeToString(c.code);
  }

  // An empty value and a header without records are empty tables.
  BaseStation station;
  for (const std::vector<uint8_t> &bytes : {std::vector<uint8_t>{}, Packed(0, 0, "")}) {
    KVOwned data(Data(bytes));
    KVTypeRef decoded = nullptr;
    ASSERT_EQ(DecodeTableProperty(station, C("acTa"), data.get(), &decoded), 0);
    KVOwned owned(decoded);
    EXPECT_EQ(CompactXML(decoded), "<array/>");
  }
}

// Every record becomes a dictionary of a few texts: the rows keep at most the
// memory per byte read a KVB0 value does (port maps, 8 bytes a row, cost the
// most).
TEST(PackedTables, RowsKeepBoundedBytesPerByteRead) {
  // With 8192 port maps the input is 16 + 8192 * 8 = 65552 bytes, so the decoded rows may keep
  // about 6.5 million bytes, or 800 a row.
  constexpr double kMostBytesPerByte = 100;
  constexpr uint32_t kRows = 1 << 13;
  for (uint32_t code : {C("pmTa"), C("acTa")}) {
    SCOPED_TRACE(PropertyCodeToString(code));
    size_t recordSize = code == C("pmTa") ? kPortMapRecordSize : kMACEntryRecordSize;
    std::vector<uint8_t> bytes = Packed(0, kRows, "");
    for (uint32_t i = 0; i < kRows; ++i) {
      std::vector<uint8_t> record(recordSize, 'a');
      // The row number goes into the leading bytes, so the rows have different addresses. With
      // equal rows, a decoder that shared equal texts would look cheaper than it is on real
      // tables.
      memcpy(record.data(), &i, sizeof i);
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    BaseStation station;
    KVOwned data(Data(bytes));
    // Taken after the input exists, so that its bytes are not charged to the rows. The second
    // reading comes while owned still holds the decoded table.
    size_t before = HeapBytesInUse();
    KVTypeRef decoded = nullptr;
    ASSERT_EQ(DecodeTableProperty(station, code, data.get(), &decoded), 0);
    KVOwned owned(decoded);
    EXPECT_LE(static_cast<double>(HeapBytesInUse() - before) / static_cast<double>(bytes.size()),
              kMostBytesPerByte);
    // Without this check a decoder that dropped rows would pass the memory limit easily.
    EXPECT_EQ(KVArrayGetCount(decoded), static_cast<int32_t>(kRows));
  }
}

// The description field has 20 bytes and needs no terminator when it is full. A longer text is
// shortened and not refused, but a UTF-8 character is never split.
TEST(PackedTables, DescriptionsAreCutOnACharacterBoundary) {
  BaseStation station;
  // The first text has 25 letters and keeps 20. The second has 19 letters and a two-byte
  // character, 21 bytes: cutting at 20 would leave c3 without its a9, so the character goes and a
  // zero takes its place. The third has 18 letters and the same character, exactly 20 bytes, and
  // is kept whole.
  struct Case {
    const char *description;
    const char *storedHex;  // the 20 description bytes of the record
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxy", "6162636465666768696a6b6c6d6e6f7071727374"},
      {"abcdefghijklmnopqrs\u00e9", "6162636465666768696a6b6c6d6e6f70717273" "00"},
      {"abcdefghijklmnopqr\u00e9", "6162636465666768696a6b6c6d6e6f707172c3a9"},
      {"", "0000000000000000000000000000000000000000"},
  };
  for (const Case &c : cases) {
    KVOwned entry(KVDictionaryCreateStandard());
    const uint8_t mac[6] = {0, 0x11, 0x24, 0, 0, 0x0c};
    ASSERT_TRUE(Settings_MakeMACEntry(mac, c.description, entry.get()));
    KVOwned rows(KVArrayCreateStandard());
    KVArrayAppendValue(rows.get(), entry.get());
    KVTypeRef encoded = nullptr;
    ASSERT_EQ(EncodeTableProperty(station, C("acTa"), rows.get(), &encoded), 0);
    KVOwned owned(encoded);
    std::string hex = DataHex(encoded);
    // One header and one 40-byte record make 56 bytes, or 112 digits. The address takes digits 32
    // to 43, the description 44 to 83, and the last 14 bytes must be zero.
    ASSERT_EQ(hex.size(), 2 * (16 + 40u));
    EXPECT_EQ(hex.substr(32, 12), "00112400000c");
    EXPECT_EQ(hex.substr(44, 40), c.storedHex) << c.description;
    EXPECT_EQ(hex.substr(84), std::string(28, '0'));
  }
}

// A printer row carries the record it was decoded from, and encoding writes the row's texts over a
// copy of it. The name lies at bytes 136 to 199, so byte 200 must come through untouched.
TEST(PackedTables, PrinterNameFieldIs64Bytes) {
  BaseStation station;
  std::vector<uint8_t> record(720, 0);
  // The kept record has its numbers in host order. On a little-endian host the bytes 00 07 mean
  // 0x0700, which goes out high byte first as 07 00; that is why the 7 is expected at the other
  // index below.
  record[1] = 7;
  memcpy(record.data() + 136, "Old", 3);
  memset(record.data() + 200, 0xee, 4);  // past the name field: carried
  KVOwned entry(Data(record));
  // Returns a new array for the caller to release. The array holds its own reference to the row,
  // so the local one is dropped after the append.
  auto Row = [&](const std::string &name) {
    KVTypeRef row = ParseCompactXML("<dict><key>USB_PRINTER_NAME</key><string>" + name +
                                    "</string><key>USB_PRINTER_UNIQUEID</key><string>id</string></dict>");
    KVDictionarySetValue(row, KVSTR("USB_PRINTER_ENTRY"), entry.get());
    KVTypeRef rows = KVArrayCreateStandard();
    KVArrayAppendValue(rows, row);
    KVRelease(row);
    return rows;
  };
  // 63 characters and a terminating zero fill the 64-byte field exactly.
  KVOwned fits(Row(std::string(63, 'n')));
  KVTypeRef encoded = nullptr;
  ASSERT_EQ(EncodeTableProperty(station, C("prnR"), fits.get(), &encoded), 0);
  KVOwned owned(encoded);
  // Points into the encoded value past its header, so it is good only while owned holds that
  // value.
  const uint8_t *bytes = KVDataGetBytePtr(encoded) + 16;
  EXPECT_EQ(DataHex(encoded).substr(0, 16), "0000000300000001");
  EXPECT_EQ(bytes[0], 7);  // host order back to big-endian
  EXPECT_EQ(bytes[1], 0);
  // The string is read up to the first zero byte, so this also proves the terminator at byte 199:
  // without it the text would run on into the 0xee bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes + 136)), std::string(63, 'n'));
  EXPECT_EQ(bytes[200], 0xee);
  EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 8), "id");

  // With 64 characters there is no room for the terminator. The name is refused and not shortened,
  // unlike a description in acTa.
  KVOwned tooLong(Row(std::string(64, 'n')));
  EXPECT_EQ(EncodeTableProperty(station, C("prnR"), tooLong.get(), &encoded), kNullValueErr);
  // The base64 text AAAA is three zero bytes, far from the 720 that a printer record has.
  KVOwned shortEntry(
      ParseCompactXML("<array><dict><key>USB_PRINTER_NAME</key><string>a</string>"
                      "<key>USB_PRINTER_UNIQUEID</key><string>b</string><key>USB_PRINTER_ENTRY</key>"
                      "<data>AAAA</data></dict></array>"));
  EXPECT_EQ(EncodeTableProperty(station, C("prnR"), shortEntry.get(), &encoded), kNullValueErr);
}

TEST(TableProperties, ArgumentsAndCodes) {
  BaseStation station;
  KVTypeRef out = nullptr;
  EXPECT_EQ(DecodeTableProperty(station, C("acTa"), nullptr, &out), kBadArgumentErr);
  // The missing result pointer is reported even though the value has the wrong form as well.
  EXPECT_EQ(DecodeTableProperty(station, C("acTa"), KVSTR("x"), nullptr), kBadArgumentErr);
  EXPECT_EQ(DecodeTableProperty(station, C("syNm"), KVSTR("x"), &out), kNotTableErr);
  EXPECT_EQ(EncodeTableProperty(station, C("syNm"), KVSTR("x"), &out), kNotTableErr);
  // A known code with a value of the wrong type gets another error than a code that is no table at
  // all.
  EXPECT_EQ(DecodeTableProperty(station, C("waCV"), KVSTR("x"), &out), kSizeErr);
  EXPECT_EQ(station.StoreConverted(C("syNm"), nullptr, kModeDevice), kBadArgumentErr);
  // A packed table that is not data is of an unexpected form: skipped.
  EXPECT_EQ(station.StoreConverted(C("pmTa"), KVSTR("x"), kModeDevice), 0);
  EXPECT_EQ(DeviceValue(station, C("pmTa")), "");
}

// The chosen kind replaces only some bits of waCV; the others are taken from the value the station
// already has.
TEST(TableProperties, ConnectionKindKeepsTheStationBits) {
  BaseStation station;
  ASSERT_EQ(station.SetIntProperty(C("waCV"), 0xf0f0f, kModeDevice), 0);
  // The start value has all four bits under 0xf00 set, so a bit that is not cleared shows up.
  // Choosing 0x400 clears 0xb00 and sends 0xf040f; 0x900 clears 0x600 and sends 0xf090f. Both
  // 0x100 and 0 go out with 0x300, giving 0xf030f.
  struct Case {
    int64_t chosen;
    int64_t sent;
  } cases[] = {
      {0x400, (0xf0f0f & ~0xb00) | 0x400},
      {0x900, (0xf0f0f & ~0x600) | 0x900},
      {0x100, (0xf0f0f & ~0xc00) | 0x300},
      {0x0, (0xf0f0f & ~0xc00) | 0x300},
  };
  for (const Case &c : cases) {
    KVOwned chosen(nullptr);
    KVNumberRef number = nullptr;
    ASSERT_EQ(KVLNumberCreate(nullptr, c.chosen, &number), 0);
    chosen.reset(number);
    KVTypeRef encoded = nullptr;
    // Each expected value starts from 0xf0f0f again, so encoding must not write its result back to
    // the station.
    ASSERT_EQ(EncodeTableProperty(station, C("waCV"), number, &encoded), 0);
    KVOwned owned(encoded);
    int64_t sent = 0;
    ASSERT_TRUE(KVNumberGetValue(encoded, kKVNumberSInt64Type, &sent));
    EXPECT_EQ(sent, c.sent) << std::hex << c.chosen;
  }
  KVTypeRef out = nullptr;
  // Number text is not parsed: the value has to be a number.
  EXPECT_EQ(EncodeTableProperty(station, C("waCV"), KVSTR("1024"), &out), kSizeErr);
}

// What is sent depends on the station's state as well as on the value: profilesChanged decides
// between the whole list and the restore part, and the capabilities decide whether and in which
// container it goes.
TEST(TableProperties, ProfilesInBothContainerForms) {
  KVOwned profile(ParseCompactXML(
      "<dict><key>profiles</key><array><dict><key>name</key><string>Home</string></dict></array>"
      "<key>currentProfile</key><integer>0</integer><key>restore</key><dict><key>syNm</key>"
      "<string>Den</string></dict></dict>"));
  BaseStation station;
  KVTypeRef out = nullptr;
  // An unchanged list goes only as the restore profile, which needs rsPr.
  EXPECT_EQ(EncodeTableProperty(station, C("Prof"), profile.get(), &out), kNotPermittedErr);
  EXPECT_EQ(EncodeTableProperty(station, C("Prof"), KVSTR("x"), &out), kNotFoundErr);
  ASSERT_EQ(station.AddCapability(C("rsPr")), 0);
  ASSERT_EQ(EncodeTableProperty(station, C("Prof"), profile.get(), &out), 0);
  // Takes over the first result before out is used again for the second one.
  KVOwned packed(out);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(out)), 4), "kvlz");
  KVTypeRef decoded = nullptr;
  ASSERT_EQ(DecodeTableProperty(station, C("Prof"), out, &decoded), 0);
  KVOwned ownedDecoded(decoded);
  // The list and currentProfile are gone after the round trip, which shows that only the restore
  // part was packed.
  EXPECT_EQ(CompactXML(decoded), "<dict><key>restore</key><dict><key>syNm</key><string>Den</string></dict></dict>");
  EXPECT_TRUE(station.profilesDecoded);

  // A changed list goes whole; with bpli as a binary property list.
  station.profilesChanged = true;
  ASSERT_EQ(station.AddCapability(C("bpli")), 0);
  ASSERT_EQ(EncodeTableProperty(station, C("Prof"), profile.get(), &out), 0);
  KVOwned binary(out);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(out)), 4), "KVB0");
  ASSERT_EQ(DecodeTableProperty(station, C("Prof"), out, &decoded), 0);
  KVOwned ownedBinary(decoded);
  EXPECT_TRUE(KVEqual(decoded, profile.get()));

  KVOwned empty(Data({}));
  ASSERT_EQ(DecodeTableProperty(station, C("Prof"), empty.get(), &decoded), 0);
  KVOwned ownedEmpty(decoded);
  EXPECT_EQ(CompactXML(decoded), "<dict/>");
  // Bytes that fit neither container are refused, while empty data counts as an empty dictionary.
  KVOwned junk(Data({1, 2, 3}));
  EXPECT_EQ(DecodeTableProperty(station, C("Prof"), junk.get(), &decoded), kNoMemoryErr);
}

// A binary profile list is taken only when it has an XML form too: stations
// without bpli and configuration files carry it as XML.
TEST(TableProperties, BinaryProfilesWithoutAnXMLFormAreRefused) {
  // Puts the value into the first profile of a small list and writes that list in binary form. It
  // uses up one reference to the value, so a caller that wants to keep the value must pass a
  // retained one. The returned data is the caller's to release.
  auto binary = [](KVTypeRef value) {
    KVOwned profiles(ParseCompactXML("<dict><key>profiles</key><array><dict/></array></dict>"));
    KVTypeRef profile = KVArrayGetValueAtIndex(KVDictionaryGetValue(profiles.get(), KVSTR("profiles")), 0);
    EXPECT_EQ(KVDictionarySetValue(profile, KVSTR("value"), value), 0);
    KVRelease(value);
    KVDataRef data = nullptr;
    EXPECT_EQ(KVBinaryWrite(nullptr, profiles.get(), &data), 0);
    return data;
  };
  // Made with the general type callbacks so that a number can serve as a key. XML property lists
  // have text keys only, so this dictionary cannot be written as one.
  KVOwned numberKey(KVDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks,
                                            &kKVTypeDictionaryValueCallBacks));
  const int64_t kOne = 1;
  KVOwned one(KVNumberCreate(nullptr, kKVNumberSInt64Type, &kOne));
  ASSERT_EQ(KVDictionarySetValue(numberKey.get(), one.get(), kKVBooleanTrue), 0);
  struct Case {
    const char *name;
    KVTypeRef value;
    int32_t err;
  } cases[] = {
      {"month 13", KVDateCreate(nullptr, 3284, 13, 29, 0, 0, 0), kNotWritableErr},
      {"minute 63", KVDateCreate(nullptr, 2009, 10, 31, 23, 63, 58), kNotWritableErr},
      {"control character", KVStringCreateWithCString(nullptr, "a\x01", kKVStringEncodingUTF8), kNotWritableErr},
      {"number key", KVRetain(numberKey.get()), kBadReferenceErr},
      {"a calendar date", KVDateCreate(nullptr, 2009, 10, 31, 23, 59, 58), kNoErr},
  };
  // The result must be the same either way: a station that takes binary lists itself gets no
  // exception.
  for (bool bpli : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bpli ? " with bpli" : ""));
      BaseStation station;
      station.ClearProfileFlags();
      // Makes the encoding below send the whole list. An unchanged one would need rsPr, which this
      // station does not have.
      station.profilesChanged = true;
      if (bpli) {
        ASSERT_EQ(station.AddCapability(C("bpli")), 0);
      }
      KVOwned device(binary(KVRetain(c.value)));
      KVTypeRef decoded = nullptr;
      ASSERT_EQ(DecodeTableProperty(station, C("Prof"), device.get(), &decoded), c.err);
      EXPECT_EQ(station.profilesDecoded, c.err == kNoErr);
      if (c.err != kNoErr) {
        // A refused list leaves the result null, so there is nothing to release before the next
        // case.
        EXPECT_EQ(decoded, nullptr);
        continue;
      }
      // What is taken survives the station's own form.
      KVOwned model(decoded);
      KVTypeRef encoded = nullptr;
      ASSERT_EQ(EncodeTableProperty(station, C("Prof"), model.get(), &encoded), 0);
      KVOwned ownedEncoded(encoded);
      // Encodes the accepted list and decodes it once more, as XML or as binary depending on bpli,
      // and expects the same content.
      KVTypeRef again = nullptr;
      ASSERT_EQ(DecodeTableProperty(station, C("Prof"), encoded, &again), 0);
      KVOwned ownedAgain(again);
      EXPECT_TRUE(KVEqual(again, model.get()));
    }
  }
  // The table has held one reference to each value all along, since the lambda was given extra
  // ones.
  for (const Case &c : cases) KVRelease(c.value);
}

// The model keeps an unset address as empty text, but the wire needs the zero form of its kind:
// dotted, hardware or IPv6. An ordinary text such as syNm stays empty.
TEST(TableProperties, WireValuesOfEmptyAddresses) {
  BaseStation station;
  struct Case {
    uint32_t code;
    const char *sent;
  } cases[] = {{C("waIP"), "0.0.0.0"}, {C("raMA"), "00:00:00:00:00:00"}, {C("6NS1"), "::"}, {C("syNm"), ""}};
  for (const Case &c : cases) {
    ASSERT_EQ(station.SetStringProperty(c.code, "", kModeDevice), 0);
    KVTypeRef value = nullptr;
    // Starts as true so that the check below proves the call wrote false. False also means that
    // the value is not the caller's to release, and so no KVOwned is used.
    bool converted = true;
    // The value was stored as a device value but is found in the current mode, so that mode falls
    // back to the device values. The changed mode does not: the last line of this test gets
    // kAbsentErr.
    ASSERT_EQ(station.GetWireValue(c.code, &value, &converted, kModeCurrent), 0);
    EXPECT_FALSE(converted);
    EXPECT_STREQ(KVStringGetCStringPtr(value, kKVStringEncodingUTF8), c.sent);
  }
  ASSERT_EQ(station.SetStringProperty(C("waIP"), "10.0.1.1", kModeDevice), 0);
  KVTypeRef value = nullptr;
  bool converted = true;
  ASSERT_EQ(station.GetWireValue(C("waIP"), &value, &converted, kModeCurrent), 0);
  EXPECT_STREQ(KVStringGetCStringPtr(value, kKVStringEncodingUTF8), "10.0.1.1");
  EXPECT_EQ(station.GetWireValue(C("waIP"), nullptr, &converted, kModeCurrent), kBadArgumentErr);
  EXPECT_EQ(station.GetWireValue(C("waIP"), &value, nullptr, kModeCurrent), kBadArgumentErr);
  EXPECT_EQ(station.GetWireValue(C("syNm"), &value, &converted, kModeChanged), kAbsentErr);
}

}  // namespace
