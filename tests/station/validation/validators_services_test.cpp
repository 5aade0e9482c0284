/*
 * Runs the checks for DHCP, guest network, NAT, access list, RADIUS and sharing settings against
 * small made-up stations. Each table row gives a name, a list of capabilities, the stored values,
 * the codes to validate and the problems expected, written as the code followed by its problem
 * code. Base sets describe a setup that passes, and a row appends the values it changes, so it
 * differs from a passing one in little more than the rule under test. Two further tests call the
 * catalog directly, for the RADIUS decision and for the returned error.
 */
#include "core/base/four_char_code.h"
#include "station/validation/validators_services.h"

#include <gtest/gtest.h>

#include <string>

#include "station/common/station_errors.h"
#include "tests/station/validation/validator_cases.h"

namespace {

using four_char_codes::C;

// Values of the first radio are stored under this path, so R("raEA") gives "WiFi.radios.[0].raEA".
// Without the prefix the same code names a top-level value, as in the row for flat RADIUS port 0,
// which also passes true as its last field.
const char kRadio[] = "WiFi.radios.[0].";

std::string R(const char *code) {
  // The conversion to std::string has to come first, since two char pointers cannot be added.
  return std::string(kRadio) + code;
}

std::vector<CaseValue> With(std::vector<CaseValue> base, std::vector<CaseValue> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Builds a list whose rows are empty dictionaries, because the table limits depend on the number
// of rows alone. Rows(2) gives "<array><dict/><dict/></array>", and Rows(0) gives a list that is
// present but has no entries, which the empty access list rows need.
std::string Rows(int count) {
  std::string rows = "<array>";
  for (int i = 0; i < count; ++i) rows += "<dict/>";
  return rows + "</array>";
}

// DHCP on, NAT off, the range 10.0.1.2 to 10.0.1.200, a manual WAN address.
const std::vector<CaseValue> kRange = {Flag("raDS", true),           Flag("raNA", false),
                                       Text("dhBg", "10.0.1.2"),     Text("dhEn", "10.0.1.200"),
                                       Number("waCV", 1024),         Text("waIP", "192.168.1.5")};

// NAT on and the guest network on: the guest range texts empty.
const std::vector<CaseValue> kGuest = {Flag("raNA", true),       Flag(R("bsGE"), true),
                                       Text("gnBg", ""),         Text("gnEn", ""),
                                       Text("dhBg", "10.0.1.2"), Text("waIP", "192.168.1.5")};

// The radio in WPA2 Enterprise: RADIUS in use.
const std::vector<CaseValue> kEnterprise = {Flag(R("raEA"), true), Number(R("raWM"), 5),
                                            Text(R("raI1"), "10.0.1.20"), Text(R("raSe"), "secret")};

// Both ends are validated in each range row because a rule may report at one end or at both. A
// reversed range or one that spans two networks is reported at dhEn only, while a clash with the
// WAN address is reported at dhBg and dhEn.
const std::vector<const char *> kRangeCodes = {"dhBg", "dhEn"};
// These codes carry no radio prefix, although most rows store the values under the radio's path.
// The port codes also differ from the keys they check: bsP1 reads raAu and bsP2 reads raU2, so
// raAu at 65536 is expected as "bsP1 gErF".
const std::vector<const char *> kRADIUSCodes = {"raI1", "raSe", "raI2", "raS2", "bsP1", "bsP2"};

TEST(ServiceValidatorsTest, Table) {
  RunValidatorCases({
      // Main DHCP range.
      {"valid range", "", kRange, kRangeCodes, {}},
      {"WAN address in the range, NAT off", "", With(kRange, {Text("waIP", "10.0.1.5")}), kRangeCodes,
       {"dhBg dcWW", "dhEn dcWW"}},
      {"WAN host number in the range on another network, NAT off", "", With(kRange, {Text("waIP", "10.0.2.5")}),
       kRangeCodes, {}},
      {"WAN address beyond the range, NAT off", "", With(kRange, {Text("waIP", "10.0.1.201")}), kRangeCodes, {}},
      {"WAN on the range's network, NAT on", "", With(kRange, {Flag("raNA", true), Text("waIP", "10.0.1.250")}),
       kRangeCodes, {"dhBg dcWW", "dhEn dcWW"}},
      {"WAN elsewhere, NAT on", "", With(kRange, {Flag("raNA", true)}), kRangeCodes, {}},
      {"reversed range", "", With(kRange, {Text("dhBg", "10.0.1.200"), Text("dhEn", "10.0.1.2")}), kRangeCodes,
       {"dhEn dhRa"}},
      {"range across networks", "", With(kRange, {Text("dhEn", "10.0.2.200")}), kRangeCodes, {"dhEn dhRa"}},
      {"end at host 1", "", With(kRange, {Text("dhEn", "10.0.1.1")}), kRangeCodes, {"dhEn dhRa"}},
      {"beginning at host 1", "", With(kRange, {Text("dhBg", "10.0.1.1")}), kRangeCodes, {}},
      {"invalid beginning", "", With(kRange, {Text("dhBg", "10.0.1.0")}), kRangeCodes, {"dhBg gErE"}},
      {"invalid end", "", With(kRange, {Text("dhEn", "10.0.1.255")}), kRangeCodes, {"dhEn gErE"}},
      {"WAN about to change from manual to DHCP", "",
       With(kRange, {Text("waIP", "10.0.1.5"), Changed(Number("waCV", 768))}), kRangeCodes, {}},
      {"WAN manual as read and still manual", "",
       With(kRange, {Text("waIP", "10.0.1.5"), Changed(Number("waCV", 1024))}), kRangeCodes,
       {"dhBg dcWW", "dhEn dcWW"}},
      {"range unchecked without DHCP server", "",
       With(kRange, {Flag("raDS", false), Text("dhEn", "10.0.1.1"), Number("dhLe", 60)}), {"dhBg", "dhEn", "dhLe"},
       {}},
      {"short lease", "", With(kRange, {Number("dhLe", 599)}), {"dhLe"}, {"dhLe gErB"}},
      {"lease of 600 s", "", With(kRange, {Number("dhLe", 600)}), {"dhLe"}, {}},
      {"DHCP message without DMes", "", {Text("dhMg", "hello")}, {"dhMg"}, {"dhMg gErD"}},
      {"DHCP message of 256 bytes", "DMes", {Text("dhMg", std::string(256, 'm'))}, {"dhMg"}, {"dhMg gErC"}},
      {"option 95 of 255 bytes", "dh95", {Text("dh95", std::string(255, 'o'))}, {"dh95"}, {}},
      // Guest DHCP range.
      {"guest range falls back, main range elsewhere", "GstN", kGuest, {"bsGD"}, {}},
      {"guest range falls back onto the main range", "GstN", With(kGuest, {Text("dhBg", "172.16.42.10")}),
       {"bsGD"}, {"bsGD gnDh"}},
      {"reversed guest range", "GstN", With(kGuest, {Text("gnBg", "172.16.42.200"), Text("gnEn", "172.16.42.2")}),
       {"bsGD"}, {"bsGD dhRa"}},
      {"invalid guest end", "GstN", With(kGuest, {Text("gnEn", "172.16.42.0")}), {"bsGD"}, {"bsGD gErE"}},
      {"guest range on the WAN network", "GstN", With(kGuest, {Text("waIP", "172.16.42.250")}), {"bsGD"},
       {"bsGD dcWW"}},
      {"guest rules need NAT", "GstN",
       With(kGuest, {Flag("raNA", false), Text("dhBg", "172.16.42.10"), Number("gnLe", 10)}), {"bsGD", "gnLe"}, {}},
      {"guest rules need GstN", "", With(kGuest, {Text("dhBg", "172.16.42.10")}), {"bsGD"}, {}},
      {"guest rules need the guest network on", "GstN",
       With(kGuest, {Flag(R("bsGE"), false), Text("dhBg", "172.16.42.10")}), {"bsGD"}, {}},
      {"guest lease and texts", "GstN",
       With(kGuest, {Number("gnLe", 599), Text("gnMg", std::string(256, 'm')), Text("gn95", std::string(256, 'o'))}),
       {"gnLe", "gnMg", "gn95"}, {"gnLe gErB", "gnMg gErC", "gn95 gErC"}},
      {"guest lease 0", "GstN", With(kGuest, {Number("gnLe", 0)}), {"gnLe"}, {}},
      // NAT, DMZ, tables.
      {"port mapping protocol without NPMP", "", {Number("naFl", 1), Number("naAF", 1)}, {"naFl", "naAF"},
       {"naFl gErD", "naAF gErD"}},
      {"NAT flags with capabilities", "NPMP NAOL", {Number("naFl", 1), Number("naAF", 1)}, {"naFl", "naAF"}, {}},
      {"DMZ host", "NDeH", {Text("nDMZ", "10.0.1.9"), Text("dhSN", "255.255.255.0"), Text("dhBg", "10.0.1.2")},
       {"nDMZ"}, {}},
      {"DMZ host on another network", "NDeH",
       {Text("nDMZ", "10.0.2.9"), Text("dhSN", "255.255.255.0"), Text("dhBg", "10.0.1.2")}, {"nDMZ"},
       {"nDMZ gErE"}},
      {"DMZ host without NDeH", "", {Text("nDMZ", "10.0.1.9"), Text("dhSN", "255.255.255.0"), Text("dhBg", "10.0.1.2")},
       {"nDMZ"}, {"nDMZ gErD"}},
      {"no DMZ host", "", {Text("nDMZ", "")}, {"nDMZ"}, {}},
      {"20 port mappings", "", {{"pmTa", Rows(20)}}, {"pmTa"}, {}},
      {"21 port mappings", "", {{"pmTa", Rows(21)}}, {"pmTa"}, {"pmTa gErH"}},
      {"access list over the maximum", "", {Number("maAl", 2), {"acTa", Rows(3)}}, {"acTa"}, {"acTa gErH"}},
      {"access control on, empty list", "", {Number("maAl", 2), {"acTa", Rows(0)}, Flag(R("acEn"), true)},
       {"acTa"}, {"acTa acEm"}},
      {"access list kept by the radio", "", {Number("maAl", 2), {"acTa", Rows(0)}, {R("acTa"), Rows(3)}},
       {"acTa"}, {"acTa gErH"}},
      {"timed access control, empty list", "tACL", {Number("maAl", 2), {"acTa", Rows(0)}, Flag(R("acEn"), true)},
       {"acTa"}, {}},
      // RADIUS.
      {"no RADIUS, servers unset", "", {}, kRADIUSCodes, {}},
      {"RADIUS without a server", "", With(kEnterprise, {Text(R("raI1"), "")}), kRADIUSCodes, {"raI1 gErA"}},
      {"RADIUS server that does not parse", "", With(kEnterprise, {Text(R("raI1"), "10.0.1")}), kRADIUSCodes,
       {"raI1 gErA"}},
      {"RADIUS access control without a server", "", {Number(R("raFl"), 1)}, {"raI1"}, {"raI1 gErA"}},
      {"broadcast server without RADIUS", "", {Text(R("raI1"), "255.255.255.255")}, {"raI1"}, {"raI1 gErE"}},
      {"RADIUS without a secret", "", With(kEnterprise, {Text(R("raSe"), "")}), kRADIUSCodes, {"raSe gErA"}},
      {"33-byte secrets", "", {Text(R("raSe"), std::string(33, 's')), Text(R("raS2"), std::string(33, 's'))},
       kRADIUSCodes, {"raSe gErC", "raS2 gErC"}},
      {"33-byte secrets with 64RS", "64RS",
       {Text(R("raSe"), std::string(33, 's')), Text(R("raS2"), std::string(64, 's'))}, kRADIUSCodes, {}},
      {"65-byte secret with 64RS", "64RS", {Text(R("raSe"), std::string(65, 's'))}, kRADIUSCodes, {"raSe gErC"}},
      {"second server that does not parse", "", {Text(R("raI2"), "10.0.1")}, {"raI2"}, {"raI2 gErE"}},
      {"second server 0.0.0.0 (no address)", "", {Text(R("raI2"), "0.0.0.0")}, {"raI2"}, {}},
      {"RADIUS port 0 on the radio", "", With(kEnterprise, {Number(R("raAu"), 0)}), kRADIUSCodes, {"bsP1 gErA"}},
      {"ports above 65535 on the radio", "", {Number(R("raAu"), 65536), Number(R("raU2"), 70000)}, kRADIUSCodes,
       {"bsP1 gErF", "bsP2 gErF"}},
      {"radio ports without top-level ports", "", kEnterprise, {"bsP1", "bsP2"}, {}},
      {"flat RADIUS port 0", "",
       {Flag("raEA", true), Number("raWM", 3), Number("raAu", 0), Number("raU2", 1645)}, {"bsP1", "bsP2"},
       {"bsP1 gErA"}, true},
      // Services and sharing.
      {"time server of 256 bytes", "", {Text("ntSV", std::string(256, 't'))}, {"bsNP"}, {"bsNP gErC"}},
      {"USB flags without USB-", "", {Number("usbF", 1)}, {"usbF"}, {"usbF gErD"}},
      {"USB flags with USB-", "USB-", {Number("usbF", 1)}, {"usbF"}, {}},
      {"speaker password of 40 bytes, speakers off", "",
       {Flag("auPr", false), Text("auNP", std::string(40, 'p')), Text("auNN", std::string(60, 'n'))},
       {"auNP", "auNN"}, {"auNP gErD", "auNP gErC", "auNN gErD"}},
      {"speaker texts, speakers on", "",
       {Flag("auPr", true), Text("auNP", std::string(33, 'p')), Text("auNN", std::string(51, 'n'))},
       {"auNP", "auNN"}, {"auNP gErC", "auNN gErC"}},
      {"wide-area sharing without a wide-area host", "wTHO", {Number("usbF", 0x300), Flag("wbEn", false)},
       {"bsWP", "bsWF"}, {"bsWP rWAT", "bsWF rWAT"}},
      {"wide-area sharing with a wide-area host", "wTHO", {Number("usbF", 0x300), Flag("wbEn", true)},
       {"bsWP", "bsWF"}, {}},
      {"management over the WAN", "SySt SCoW",
       {Flag("raNA", true), Flag("raDS", true), Number("snAF", 0), Flag("waNM", false)}, {"bsSW", "bsWC"},
       {"bsSW waSN", "bsWC waCF"}},
      {"management over the WAN, warnings ignored", "SySt SCoW",
       {Flag("raNA", true), Flag("raDS", true), Number("snAF", 0), Flag("waNM", false),
        {"syIg",
         "<dict><key>problems</key><array><dict><key>code</key><string>waSN</string></dict>"
         "<dict><key>code</key><string>waCF</string></dict></array></dict>"}},
       {"bsSW", "bsWC"}, {}},
      {"management over the WAN without SCoW", "SySt",
       {Flag("raNA", true), Flag("raDS", true), Number("snAF", 0), Flag("waNM", false)}, {"bsSW", "bsWC"}, {}},
  });
}

// Neither the enterprise flag nor the mode is enough alone: mode 5 with raEA off gives false, and
// so does raEA on with mode 2. RADIUS access control counts by itself, so raFl at 1 gives true
// with no mode stored.
TEST(ServiceValidatorsTest, UsesRADIUS) {
  struct {
    const char *name;
    std::vector<CaseValue> values;
    bool expected;
  } cases[] = {
      {"personal", {Flag(R("raEA"), false), Number(R("raWM"), 5)}, false},
      {"WPA enterprise", {Flag(R("raEA"), true), Number(R("raWM"), 3)}, true},
      {"mode 8 enterprise", {Flag(R("raEA"), true), Number(R("raWM"), 8)}, true},
      {"802.1X with WEP", {Flag(R("raEA"), true), Number(R("raWM"), 2)}, false},
      {"RADIUS access control", {Number(R("raFl"), 1)}, true},
  };
  for (const auto &c : cases) {
    // The code and problem lists stay empty because this test asks the catalog one question and
    // does not go through RunValidatorCases.
    ValidatorCase station{c.name, "", c.values, {}, {}};
    auto made = MakeCaseStation(station);
    // The path of raI1 tells the function which radio is meant, and the deciding values are its
    // siblings under the same prefix. The temporary string behind c_str() lives until the end of
    // the full expression, so the pointer holds for the whole call.
    EXPECT_EQ(Catalog_UsesRADIUS(*made, R("raI1").c_str()), c.expected) << c.name;
  }
}

// raI2 that does not convert is reported and its error returned.
TEST(ServiceValidatorsTest, SecondServerReportsAndFails) {
  // The text "server" is no IPv4 address, so the conversion fails. The table compares problem
  // lists, so the return value needs a call of its own.
  ValidatorCase c{"", "", {Text(R("raI2"), "server")}, {}, {}};
  auto station = MakeCaseStation(c);
  size_t count = 0;
  ProblemRecord *array = nullptr;
  EXPECT_NE(Catalog_ValidateCode(*station, C("raI2"), &count, &array), 0);
  // Must stop the test on a mismatch, because the next check reads array[0], which exists only if
  // a problem was added.
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(array[0].problemCode, C("gErE"));
  // The record array belongs to the caller after the call and is released with free, not delete.
  free(array);
}

}  // namespace
