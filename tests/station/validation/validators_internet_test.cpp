/*
 * Checks the rules for WAN addresses, DNS servers, modem, PPPoE, dial-in and connection sharing,
 * mostly through one large table. Each case builds its own station, applies capabilities and then
 * values in order, validates the listed codes into one problem list and compares the result as a
 * set of property and problem pairs. Shared base lists describe a working setup, and small helpers
 * append the values a case wants to differ. Separate tests call the dial string check and the
 * predicates directly, and cover a value that cannot be read, which the table cannot express
 * because it ignores returned errors.
 */
#include "core/base/four_char_code.h"
#include "station/validation/validators_internet.h"

#include <gtest/gtest.h>

#include <string>

#include "station/common/station_errors.h"
#include "tests/station/validation/validator_cases.h"

namespace {

using four_char_codes::C;

const std::vector<CaseValue> kManualWAN = {
    Number("waIn", 16), Number("waCV", 1024), Text("waIP", "10.0.2.5"), Text("waSM", "255.255.255.0"),
    Text("waRA", "10.0.2.1"), Text("waD1", "10.0.2.1"), Text("waD2", "")};

std::vector<CaseValue> ManualWAN(std::vector<CaseValue> more) {
  std::vector<CaseValue> values = kManualWAN;
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

// A modem setup that passes its rules. Value 0 in hw01 is what makes the modem present, and waIn 4
// selects the modem connection; the modem rules are skipped when waIn is 16, even if the phone
// number is empty.
const std::vector<CaseValue> kModem = {Number("hw01", 0), Number("waIn", 4), Text("moPN", "555-1234"),
                                       Text("moAP", ""), Number("moID", 600), Number("moMP", 1),
                                       Number("moCC", 22), Number("moCI", 3)};

// Overrides by appending, so Modem with moID 45 ends up with 45 in place of 600.
std::vector<CaseValue> Modem(std::vector<CaseValue> more) {
  std::vector<CaseValue> values = kModem;
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

// 2304 is 0x900. A case below uses 0x294D, which contains the same 0x900 among other bits and must
// still count as PPPoE, so waCV cannot be compared as a whole number. NAT and DHCP are both on,
// which the sharing rule accepts.
const std::vector<CaseValue> kPPPoE = {Number("waIn", 16), Number("waCV", 2304), Flag("raNA", true),
                                       Flag("raDS", true)};

// Overrides by appending too: a case that turns raNA off or writes another waCV leaves the rest of
// the PPPoE setup as it was.
std::vector<CaseValue> PPPoE(std::vector<CaseValue> more) {
  std::vector<CaseValue> values = kPPPoE;
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

// The codes are validated in turn into one list, so a case using this set must expect the problems
// of all six properties. A case about a single property names just that code.
const std::vector<const char *> kWANCodes = {"waCV", "waIP", "waSM", "waRA", "waD1", "waD2"};
// The country settings have no codes of their own here: bsCC covers both, and a bad moCC or a bad
// moCI is reported under bsCC.
const std::vector<const char *> kModemCodes = {"moPN", "moAP", "moUN", "moPW", "moID", "moMP", "bsCC"};
// The server itself is judged at bsDI and its values at their own codes, so one cause can give two
// problems: without ReDI, a dial-in user name is reported as well as bsDI.
const std::vector<const char *> kDialInCodes = {"bsDI", "pdUN", "pdPW", "pdAR", "pdID", "pdMC"};

// Written to syIg, this suppresses nDNS while waD1 stays empty, so the case with it and the one
// without differ in the ignore list alone.
const std::string kIgnoreNDNS =
    "<dict><key>problems</key><array><dict><key>code</key><string>nDNS</string></dict></array></dict>";

// Many cases come in pairs that differ in one value or capability, so that a limit is seen from
// both sides: a client id of 63 bytes passes and one of 64 does not. Keep both halves when
// changing a limit. The last case ends with true, which leaves out WiFi and puts raSt at the top
// level.
TEST(InternetValidatorsTest, Table) {
  // One digit over the limit of 255. Its characters are all allowed, so the length is the sole
  // reason for the problem.
  std::string digits256(256, '5');
  // One byte over the limit for account texts. The problem code depends on the property: an
  // overlong moPW gives gErE, while moUN, pePW and pdPW give gErC.
  std::string long256(256, 'a');
  RunValidatorCases({
      // Manual WAN addresses.
      {"router on the WAN subnet", "", kManualWAN, kWANCodes, {}},
      {"router outside a /24", "", ManualWAN({Text("waRA", "10.0.1.1")}), kWANCodes, {"waRA rsMM"}},
      {"router inside a /16", "", ManualWAN({Text("waRA", "10.0.1.1"), Text("waSM", "255.255.0.0")}), kWANCodes, {}},
      {"link-local WAN takes any router", "",
       ManualWAN({Text("waRA", "10.0.1.1"), Text("waIP", "169.254.7.9")}), kWANCodes, {}},
      {"empty router", "", ManualWAN({Text("waRA", "")}), kWANCodes, {"waRA gErE"}},
      {"router that does not parse", "", ManualWAN({Text("waRA", "10.0.2")}), kWANCodes, {"waRA gErE"}},
      {"empty WAN address", "", ManualWAN({Text("waIP", "")}), {"waIP"}, {"waIP gErA"}},
      {"WAN address that does not parse", "", ManualWAN({Text("waIP", "10.0.2.x")}), {"waIP"}, {"waIP gErE"}},
      // The model reads the zero address as no address.
      {"WAN address 0.0.0.0", "", ManualWAN({Text("waIP", "0.0.0.0")}), {"waIP"}, {"waIP gErA"}},
      {"empty subnet mask", "", ManualWAN({Text("waSM", "")}), {"waSM"}, {"waSM gErE"}},
      {"addresses unchecked with DHCP", "", {Number("waIn", 16), Number("waCV", 768), Text("waIP", ""),
                                            Text("waRA", ""), Text("waSM", "")},
       {"waIP", "waSM", "waRA"}, {}},
      // DNS servers.
      {"no DNS server", "SySt", ManualWAN({Text("waD1", "")}), {"waD1", "waD2"}, {"waD1 nDNS"}},
      {"no DNS server, ignored", "SySt", ManualWAN({Text("waD1", ""), {"syIg", kIgnoreNDNS}}), {"waD1"}, {}},
      {"no DNS server without SySt", "", ManualWAN({Text("waD1", "")}), {"waD1"}, {}},
      {"no DNS server with DHCP", "SySt", {Number("waCV", 768), Text("waD1", ""), Text("waD2", "")}, {"waD1"}, {}},
      {"second server only", "SySt", ManualWAN({Text("waD1", ""), Text("waD2", "10.0.2.2")}), {"waD1", "waD2"}, {}},
      {"broadcast servers", "", ManualWAN({Text("waD1", "255.255.255.255"), Text("waD2", "0.0.0.0")}),
       {"waD1", "waD2"}, {"waD1 gErE"}},
      {"broadcast second server", "", {Text("waD2", "255.255.255.255")}, {"waD2"}, {"waD2 gErE"}},
      // Configuration method, lengths, port speed.
      {"DHCP only with DHCP WAN", "", {Number("waIn", 16), Number("waCV", 768), Flag("raNA", false),
                                      Flag("raDS", true)},
       {"waCV"}, {"waCV DHSt"}},
      {"manual tunnel with DHCP WAN", "", {Number("waIn", 16), Number("waCV", 768), Flag("raNA", true),
                                          Number("6cfg", 3), Number("6aut", 0)},
       {"waCV"}, {"waCV v6TM"}},
      {"manual tunnel with manual WAN", "", ManualWAN({Number("6cfg", 3), Number("6aut", 0)}), {"waCV"}, {}},
      {"client id of 63 bytes", "", {Text("waDC", std::string(63, 'c'))}, {"waDC"}, {}},
      {"client id of 64 bytes", "", {Text("waDC", std::string(64, 'c'))}, {"waDC"}, {"waDC gErC"}},
      {"domain of 257 bytes", "", {Text("waDN", std::string(257, 'd'))}, {"waDN"}, {"waDN gErC"}},
      {"port off without DisE", "SDuW", {Number("waSD", 15)}, {"waSD"}, {"waSD pcDE"}},
      {"port off with DisE", "SDuW DisE", {Number("waSD", 15)}, {"waSD"}, {}},
      {"speed without SDuW", "", {Number("waSD", 1)}, {"waSD"}, {"waSD gErD"}},
      // Modem.
      {"modem defaults", "", kModem, kModemCodes, {}},
      {"dial string with a blank", "", Modem({Text("moPN", "555 1234")}), kModemCodes, {"moPN gErE"}},
      {"dial string of 256 digits", "", Modem({Text("moPN", digits256)}), kModemCodes, {"moPN gErC"}},
      {"dial string of 255 digits", "", Modem({Text("moPN", std::string(255, '5'))}), kModemCodes, {}},
      {"no phone number", "", Modem({Text("moPN", "")}), kModemCodes, {"moPN gErA"}},
      {"alternate number with a letter", "", Modem({Text("moAP", "9,555x")}), kModemCodes, {"moAP gErE"}},
      {"modem account texts of 256 bytes", "", Modem({Text("moUN", long256), Text("moPW", long256)}),
       kModemCodes, {"moUN gErC", "moPW gErE"}},
      {"idle time and dialing mode", "", Modem({Number("moID", 45), Number("moMP", 3)}), kModemCodes,
       {"moID gErE", "moMP gErE"}},
      {"country code 99", "", Modem({Number("moCC", 99)}), kModemCodes, {"bsCC gErE"}},
      {"country index 38", "", Modem({Number("moCI", 38)}), kModemCodes, {"bsCC gErE"}},
      {"modem rules need the modem", "", {Number("waIn", 16), Text("moPN", ""), Number("moID", 45)}, kModemCodes,
       {}},
      // Connection type and PPPoE.
      {"modem connection without modem", "", {Number("hw01", 1), Number("waIn", 4)}, {"bsIC"}, {"bsIC gErE"}},
      {"unknown interface", "", {Number("waIn", 8)}, {"bsIC"}, {"bsIC gErE"}},
      {"PPPoE texts of 256 bytes", "", PPPoE({Text("peUN", long256), Text("pePW", long256), Number("peID", 45)}),
       {"peUN", "pePW", "peID"}, {"peUN gErC", "pePW gErC", "peID gErE"}},
      {"PPPoE beside bits of the station's own", "",
       PPPoE({Number("waCV", 0x294D), Text("peUN", long256), Number("peID", 45)}), {"peUN", "peID"},
       {"peUN gErC", "peID gErE"}},
      {"PPPoE texts unchecked without PPPoE", "",
       {Number("waIn", 16), Number("waCV", 768), Text("peUN", long256), Number("peID", 45)},
       {"peUN", "peID"}, {}},
      {"service name of 256 bytes", "", {Text("peSN", long256)}, {"peSN"}, {"peSN gErC"}},
      // Dial-in server.
      {"dial-in without ReDI", "", {Number("hw01", 0), Number("pdFl", 1), Text("pdUN", "guest")}, kDialInCodes,
       {"bsDI gErD", "pdUN gErD"}},
      {"dial-in without modem", "ReDI", {Number("hw01", 1), Number("pdFl", 1)}, kDialInCodes, {"bsDI gErD"}},
      {"dial-in values", "ReDI",
       {Number("hw01", 0), Number("pdFl", 1), Text("pdPW", long256), Number("pdAR", 0), Number("pdID", 45),
        Number("pdMC", 600)},
       kDialInCodes, {"pdPW gErC", "pdAR gErE", "pdID gErE", "pdMC gErE"}},
      {"dial-in accepted values", "ReDI",
       {Number("hw01", 0), Number("pdFl", 1), Text("pdUN", "guest"), Number("pdAR", 7), Number("pdID", 1800),
        Number("pdMC", 28800)},
       kDialInCodes, {}},
      // Connection sharing, run once at bsRM.
      {"PPPoE without NAT", "", PPPoE({Flag("raNA", false)}), {"bsRM"}, {"bsRM rmBP"}},
      {"modem without DHCP", "", Modem({Flag("raNA", true), Flag("raDS", false)}), {"bsRM"}, {"bsRM rmBP"}},
      {"PPPoE sharing", "", kPPPoE, {"bsRM"}, {}},
      {"sharing while joining", "",
       {Number("waIn", 16), Number("waCV", 768), Flag("raDS", true), Number("WiFi.radios.[0].raSt", 1)},
       {"bsRM"}, {"bsRM rmST"}},
      {"bridging while joining", "",
       {Number("waIn", 16), Number("waCV", 768), Flag("raDS", false), Flag("raNA", false),
        Number("WiFi.radios.[0].raSt", 1)},
       {"bsRM"}, {}},
      {"sharing while joining, flat radio", "",
       {Number("waIn", 16), Number("waCV", 768), Flag("raNA", true), Number("raSt", 1)}, {"bsRM"}, {"bsRM rmST"},
       true},
  });
}

// Digits, parentheses, commas, dots, hyphens and the star are accepted, while a blank, a plus or a
// hash is not. An empty string passes here, although validating an empty moPN reports gErA, so a
// missing number is judged outside this check.
TEST(InternetValidatorsTest, DialString) {
  struct {
    std::string text;
    int32_t result;
  } cases[] = {
      {"", 0},
      {"555-1234", 0},
      {"(0)9,,555.12*34", 0},
      {"555 1234", kInvalidValueErr},
      {"+1555", kInvalidValueErr},
      {"#31#", kInvalidValueErr},
      {std::string(255, '1'), 0},
      {std::string(256, '1'), kTooLongErr},
      {std::string(256, '1') + "x", kInvalidValueErr},
  };
  // Characters outrank length: 256 digits give kTooLongErr, but the same digits followed by x give
  // kInvalidValueErr.
  for (const auto &c : cases) EXPECT_EQ(Catalog_CheckDialString(c.text.c_str()), c.result) << c.text;
  EXPECT_EQ(Catalog_CheckDialString(nullptr), kBadArgumentErr);
}

TEST(InternetValidatorsTest, Predicates) {
  // Used just to build a station, so the name, codes and expected problems stay empty.
  ValidatorCase pppoe{"", "", {Number("waIn", 16), Number("waCV", 2304), Number("hw01", 1)}, {}, {}};
  auto station = MakeCaseStation(pppoe);
  EXPECT_TRUE(Catalog_IsPPPoE(*station, "peID"));
  EXPECT_FALSE(Catalog_HasModem(*station, "bsIC"));
  // These writes are changes on top of the values stored as read from the device, and the
  // predicates must follow the changed ones.
  ASSERT_EQ(station->SetIntProperty(C("waIn"), 4, kModeCurrent), 0);
  ASSERT_EQ(station->SetIntProperty(C("hw01"), 0, kModeCurrent), 0);
  EXPECT_FALSE(Catalog_IsPPPoE(*station, "peID"));
  EXPECT_TRUE(Catalog_HasModem(*station, "bsIC"));
}

// A read that fails ends the validator with its error and no problem.
TEST(InternetValidatorsTest, UnreadableValueEndsTheRule) {
  // The mask 255.255 does not parse, and the router rule needs it to compare subnets.
  ValidatorCase manual{"", "", ManualWAN({Text("waSM", "255.255")}), {}, {}};
  auto station = MakeCaseStation(manual);
  size_t count = 0;
  ProblemRecord *array = nullptr;
  // The router itself is fine, so the failure to read the mask is returned as an error and not
  // recorded as a problem of waRA.
  EXPECT_NE(Catalog_ValidateCode(*station, C("waRA"), &count, &array), 0);
  EXPECT_EQ(count, 0u);
  // Validating the mask itself turns the same bad value into a gErE problem and succeeds. The list
  // was still empty, so the single record comes from this call.
  EXPECT_EQ(Catalog_ValidateCode(*station, C("waSM"), &count, &array), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(array[0].problemCode, C("gErE"));
  free(array);
}

}  // namespace
