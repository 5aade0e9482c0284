/*
 * Checks the conversions between older and newer forms of a station's tables, the choice of tables
 * to copy from one station to another, and the search for a free DHCP address. Conversions run
 * through Convert, which turns either the result or the error into text, and Compact puts the
 * expected XML into the same form for comparison. The Stations fixture supplies a source and a
 * destination: the source's tables and the destination's capabilities together decide what is
 * copied. The address search reads its range and reservations from one station.
 */
#include "station/model/table_conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/table_records.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// The compact form of the converter's result, or its error.
template <typename Converter>
std::string Convert(Converter converter, const std::string &input) {
  KVOwned in(ParseCompactXML(input));
  KVTypeRef out = nullptr;
  int32_t err = converter(in.get(), &out);
  // Takes over the result before the error is checked, so it is released on both ways out, after
  // CompactXML has read it.
  KVOwned owned(out);
  return err != 0 ? "error " + std::to_string(err) : CompactXML(out);
}

// Sends the expected text through the same parser and printer as the result in Convert, so that
// the two compare as values and not by how the XML happens to be written here.
std::string Compact(const std::string &text) {
  KVOwned object(ParseCompactXML(text));
  return CompactXML(object.get());
}

// The entry that the timed access list starts with: the all-zero address, no day marked and the
// description NoAccess. It comes before the entries made from the MAC list.
constexpr char kNoAccessEntry[] =
    "<dict><key>wirelessAccessTimes</key><array><string>days=-------;t=0-0</string></array>"
    "<key>macAddress</key><string>00:00:00:00:00:00</string><key>expiryTime</key><integer>-1</integer>"
    "<key>description</key><string>NoAccess</string></dict>";

// Even an empty MAC list gives the NoAccess entry. Each listed address then gets an entry with all
// seven days marked, where NoAccess has seven dashes, and with the same expiryTime of -1. PeerMAC
// and Description move to macAddress and description.
TEST(TableConversions, MACListToTimedAccess) {
  EXPECT_EQ(Convert(Settings_MACListToTimedAccess, "<array/>"),
            Compact(std::string("<dict><key>entries</key><array>") + kNoAccessEntry + "</array></dict>"));
  EXPECT_EQ(Convert(Settings_MACListToTimedAccess,
                    "<array><dict><key>PeerMAC</key><string>02:00:00:00:00:01</string>"
                    "<key>Description</key><string>Laptop</string></dict></array>"),
            Compact(std::string("<dict><key>entries</key><array>") + kNoAccessEntry +
                    "<dict><key>wirelessAccessTimes</key><array><string>days=mtwtfss;t=0-0</string></array>"
                    "<key>macAddress</key><string>02:00:00:00:00:01</string>"
                    "<key>description</key><string>Laptop</string><key>expiryTime</key><integer>-1</integer>"
                    "</dict></array></dict>"));
  // An entry without a description ends the conversion.
  EXPECT_EQ(Convert(Settings_MACListToTimedAccess,
                    "<array><dict><key>PeerMAC</key><string>02:00:00:00:00:01</string></dict></array>"),
            "error " + std::to_string(kNotFoundErr));
  // Called directly, because Convert hands over a parsed object and here the input itself has to
  // be null.
  KVTypeRef out = nullptr;
  EXPECT_EQ(Settings_MACListToTimedAccess(nullptr, &out), kBadArgumentErr);
}

// The old form has one public and one private port with no protocol, so each is written for both
// TCP and UDP: 8080 becomes both public ports and 80 both private ones. The private port also
// serves as the description, and the single address becomes a list of hosts.
TEST(TableConversions, PortMapToFirewall) {
  EXPECT_EQ(
      Convert(Settings_PortMapToFirewall,
              "<array><dict><key>PORT_MAP_PUB_PORT</key><string>8080</string>"
              "<key>PORT_MAP_PRIV_IP</key><string>10.0.1.5</string>"
              "<key>PORT_MAP_PRIV_PORT</key><string>80</string></dict></array>"),
      Compact("<dict><key>entries</key><array><dict><key>entryEnabled</key><true/>"
              "<key>tcpPublicPorts</key><string>8080</string><key>udpPublicPorts</key><string>8080</string>"
              "<key>hosts</key><array><string>10.0.1.5</string></array>"
              "<key>tcpPrivatePorts</key><string>80</string><key>udpPrivatePorts</key><string>80</string>"
              "<key>description</key><string>80</string></dict></array>"
              "<key>firewallEnabled</key><true/></dict>"));
  // The firewall is enabled even when there is nothing to map. An entry without its keys, by
  // contrast, fails the whole conversion instead of being left out.
  EXPECT_EQ(Convert(Settings_PortMapToFirewall, "<array/>"),
            Compact("<dict><key>entries</key><array/><key>firewallEnabled</key><true/></dict>"));
  EXPECT_EQ(Convert(Settings_PortMapToFirewall, "<array><dict/></array>"),
            "error " + std::to_string(kNotFoundErr));
}

TEST(TableConversions, RowConversionsKeepToTheirFields) {
  KVOwned entry(KVDictionaryCreateStandard());
  const uint8_t mac[6] = {2, 0, 0, 0xab, 0xcd, 0xef};
  // The description of 25 letters is cut to its first 20, ending at t, and the address bytes are
  // written as two upper-case digits each, with leading zeros.
  ASSERT_TRUE(Settings_MakeMACEntry(mac, "abcdefghijklmnopqrstuvwxy", entry.get()));
  EXPECT_EQ(CompactXML(entry.get()),
            Compact("<dict><key>Description</key><string>abcdefghijklmnopqrst</string>"
                    "<key>PeerMAC</key><string>02:00:00:AB:CD:EF</string></dict>"));
  // One byte less than a full record. The conversion has to refuse it, although the printer's name
  // and unique ID are both present.
  std::vector<uint8_t> shortRecord(kPrinterRecordSize - 1);
  KVOwned data(KVDataCreate(nullptr, shortRecord.data(), static_cast<int32_t>(shortRecord.size())));
  KVOwned printer(
      ParseCompactXML("<dict><key>USB_PRINTER_NAME</key><string>P</string>"
                      "<key>USB_PRINTER_UNIQUEID</key><string>U</string></dict>"));
  ASSERT_EQ(KVDictionarySetValue(printer.get(), KVSTR("USB_PRINTER_ENTRY"), data.get()), 0);
  uint8_t record[kPrinterRecordSize];
  EXPECT_FALSE(Settings_DictionaryToPrinterRecord(printer.get(), record));
}

TEST(TableConversions, DefaultServiceMappings) {
  KVOwned services(Settings_CreateDefaultServiceMappings());
  ASSERT_EQ(KVArrayGetCount(services.get()), kDefaultServiceCount);
  // Index 1 stands for the whole list here. Ports are kept as text, which lets one entry hold a
  // range such as 137-138, and the private ports equal the public ones. The service starts out
  // disabled.
  EXPECT_EQ(
      CompactXML(KVArrayGetValueAtIndex(services.get(), 1)),
      Compact("<dict><key>type</key><string>Windows Sharing</string><key>entryEnabled</key><false/>"
              "<key>tcpPrivatePorts</key><string>139</string><key>tcpPublicPorts</key><string>139</string>"
              "<key>udpPrivatePorts</key><string>137-138</string>"
              "<key>udpPublicPorts</key><string>137-138</string>"
              "<key>advertiseService</key><false/><key>serviceType</key><string></string></dict>"));
}

struct Stations : ::testing::Test {
  BaseStation source;
  BaseStation destination;

  void SetUp() override {
    // bsAT of the 2.4 GHz radio as a plain stored value.
    source.bypassSettingsDispatch = true;
  }
  // Stores the value as read from the device, so a station can hold a table whose capability it
  // lacks. A failed ASSERT leaves only this helper, not the test that called it.
  void Set(BaseStation &station, uint32_t code, const std::string &compact) {
    KVOwned value(ParseCompactXML(compact));
    ASSERT_EQ(station.SetProperty(code, value.get(), kModeDevice), 0);
  }
  // Replaces the whole WiFi value with a single radio that has nothing but bsAT, so no earlier
  // kind is left behind.
  void SetAccessKind(int32_t kind) {
    Set(source, C("WiFi"),
        "<dict><key>radios</key><array><dict><key>bsAT</key><integer>" + std::to_string(kind) +
            "</integer></dict></array></dict>");
  }
  // Lists the chosen codes in the order they are returned, joined by commas. An error comes back
  // as text starting with "error", which keeps it apart from an empty list of tables.
  std::string Tables() {
    KVTypeRef codes = nullptr;
    int32_t err = Settings_ListTablesToCopy(&destination, &source, &codes);
    KVOwned owned(codes);
    if (err != 0) return "error " + std::to_string(err);
    std::string text;
    for (int32_t i = 0; i < KVArrayGetCount(codes); ++i) {
      text += (i > 0 ? "," : "");
      text += KVStringGetCStringPtr(KVArrayGetValueAtIndex(codes, i), kKVStringEncodingUTF8);
    }
    return text;
  }
};

TEST_F(Stations, ListTablesToCopy) {
  constexpr char kEntries[] = "<dict><key>entries</key><array><dict/></array></dict>";
  SetAccessKind(3);
  Set(source, C("tACL"), kEntries);
  Set(source, C("acTa"), "<array><dict/></array>");
  Set(source, C("DRes"), "<dict><key>dhcpReservations</key><array><dict/></array></dict>");
  Set(source, C("usrd"), "<dict><key>users</key><array><dict/></array></dict>");
  Set(source, C("fire"), kEntries);
  Set(source, C("pmTa"), "<array><dict/></array>");
  // The source holds every table, but the destination has none of the capabilities, so only pmTa
  // remains. acTa is not offered either, as it goes with access kind 1 and not 3.
  EXPECT_EQ(Tables(), "pmTa");
  for (uint32_t capability : {C("tACL"), C("DRes"), C("UsDb"), C("FrWl")}) {
    ASSERT_EQ(destination.AddCapability(capability), 0);
  }
  // With the capabilities added, tACL, DRes and usrd appear, and fire takes the place of pmTa; the
  // two are not copied together.
  EXPECT_EQ(Tables(), "tACL,DRes,usrd,fire");
  SetAccessKind(1);
  Set(source, C("fire"), "<dict><key>entries</key><array/></dict>");
  // Kind 1 picks acTa instead of tACL. The source's fire has no entries now, so pmTa is copied
  // again although the destination could take fire.
  EXPECT_EQ(Tables(), "acTa,DRes,usrd,pmTa");
  Set(source, C("WiFi"),
      "<dict><key>radios</key><array><dict><key>bsAT</key><string>1</string></dict></array></dict>");
  // A bsAT stored as text gives no tables at all, without an error, even though DRes, usrd and
  // pmTa still have entries. A missing bsAT, checked next, is an error.
  EXPECT_EQ(Tables(), "");
  Set(source, C("WiFi"), "<dict><key>radios</key><array><dict/></array></dict>");
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with "error" whatever the number after it.
  EXPECT_NE(Tables().rfind("error", 0), std::string::npos);
  KVTypeRef codes = nullptr;
  EXPECT_EQ(Settings_ListTablesToCopy(&destination, &source, nullptr), kBadArgumentErr);
  EXPECT_EQ(Settings_ListTablesToCopy(nullptr, &source, &codes), kBadArgumentErr);
}

TEST(DHCPAddresses, IsAddressReserved) {
  KVOwned reservations(
      ParseCompactXML("<dict><key>dhcpReservations</key><array>"
                      "<dict><key>ipv4Address</key><string>10.0.1.2</string></dict>"
                      "<dict><key>macAddress</key><string>02:00:00:00:00:01</string></dict>"
                      "</array></dict>"));
  EXPECT_TRUE(Settings_IsAddressReserved("10.0.1.2", reservations.get()));
  EXPECT_FALSE(Settings_IsAddressReserved("10.0.1.02", reservations.get()));
  EXPECT_FALSE(Settings_IsAddressReserved("10.0.1.3", reservations.get()));
  EXPECT_FALSE(Settings_IsAddressReserved(nullptr, reservations.get()));
  EXPECT_FALSE(Settings_IsAddressReserved("10.0.1.2", nullptr));
}

// Builds a reservation list with nothing but addresses; an empty vector gives an empty array, not
// a missing one.
std::string Reservations(const std::vector<const char *> &addresses) {
  std::string text = "<dict><key>dhcpReservations</key><array>";
  for (const char *address : addresses) {
    text += std::string("<dict><key>ipv4Address</key><string>") + address + "</string></dict>";
  }
  return text + "</array></dict>";
}

TEST_F(Stations, FindFreeDHCPAddress) {
  struct Case {
    const char *first;
    const char *last;
    std::vector<const char *> reserved;
    int32_t err;
    uint32_t address;
  } cases[] = {
      {"10.0.1.2", "10.0.1.3", {}, 0, 0x0A000102},
      {"10.0.1.2", "10.0.1.3", {"10.0.1.2"}, 0, 0x0A000103},
      {"10.0.1.2", "10.0.1.3", {"10.0.1.3", "10.0.1.2"}, kNoFreeAddressErr, 0},
      {"10.0.1.3", "10.0.1.2", {"10.0.1.9"}, kNoFreeAddressErr, 0},
      // The range's end is the last address: the search ends there.
      {"255.255.255.254", "255.255.255.255", {"255.255.255.254", "255.255.255.255"}, kNoFreeAddressErr, 0},
      {"0.0.0.1", "255.255.255.255", {"0.0.0.1", "0.0.0.2"}, 0, 3},
      // No range: the model keeps 0.0.0.0 as empty text.
      {"", "10.0.1.200", {}, kNoFreeAddressErr, 0},
      {"", "10.0.1.200", {"10.0.1.2"}, kNoFreeAddressErr, 0},
      {"0.0.0.0", "10.0.1.200", {}, kNoFreeAddressErr, 0},
      {"10.0.1.2", "", {"10.0.1.2"}, kNoFreeAddressErr, 0},
      {"10.0.1", "10.0.1.200", {}, kUnderrunErr, 0},
  };
  ASSERT_EQ(destination.AddCapability(C("DRes")), 0);
  for (const Case &c : cases) {
    // Both ends and the reservations are set anew in each round, so no case sees values of the one
    // before.
    ASSERT_EQ(destination.SetStringProperty(C("dhBg"), c.first, kModeDevice), 0);
    ASSERT_EQ(destination.SetStringProperty(C("dhEn"), c.last, kModeDevice), 0);
    Set(destination, C("DRes"), Reservations(c.reserved));
    uint32_t address = 0;
    EXPECT_EQ(Settings_FindFreeDHCPAddress(&destination, &address), c.err) << c.first;
    if (c.err == 0) {
      EXPECT_EQ(address, c.address) << c.first;
    }
  }
  uint32_t address = 0;
  // source never got DRes, so the capability is found missing; destination has had it since the
  // start of this test.
  EXPECT_EQ(Settings_FindFreeDHCPAddress(&source, &address), kNoCapabilityErr);
  EXPECT_EQ(Settings_FindFreeDHCPAddress(nullptr, &address), kBadArgumentErr);
}

}  // namespace
