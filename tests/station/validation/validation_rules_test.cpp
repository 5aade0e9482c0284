/*
 * Tests the validation rules with tables of cases, where a case names a code to validate, the
 * settings to change first, the capabilities to take away and the problems expected. Its station
 * is loaded anew from a dual-band fixture and brought to a state without problems, so that what
 * validation reports comes from the case's own changes. The problem records are turned into text
 * keys and compared as an ordered list. Texts that XML cannot carry are written to the station
 * directly, and the IPv4 address check is tested on its own, without a station.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/model/key_paths.h"
#include "station/validation/problem_lists.h"
#include "station/validation/validation.h"
#include "tests/station/settings/settings_station_fixture.h"

namespace {

// The problem's text key as text.
std::string TextKey(const ProblemRecord &record) {
  // The owner keeps the key alive until its characters have been copied into the returned string.
  KVOwned key(Catalog_ProblemTextKey(record));
  const char *text = key.get() != nullptr ? KVStringGetCStringPtr(key.get(), kKVStringEncodingUTF8) : nullptr;
  return text != nullptr ? text : "<none>";
}

struct Setting {
  std::string path;
  std::string value;  // compact XML
};

// The settings are written in the order given. The expected problems must match in number and
// order, and an empty list means that the setting passes.
struct Case {
  const char *name;
  const char *code;
  std::vector<Setting> settings;
  std::vector<const char *> without;  // capabilities removed
  std::vector<std::string> problems;
  // The code returned by validation itself. Finding problems still gives 0; another value means
  // that the setting could not be judged, as with a syslog host of "10.0.1".
  int32_t result = 0;
  // Marks the station as loaded from a file, for which an empty password is accepted.
  bool imported = false;
};

// The limits under test count bytes, and 'x' takes one, so the length is also the byte count.
std::string Text(size_t length) {
  return "<string>" + std::string(length, 'x') + "</string>";
}

std::string Number(int64_t value) {
  return "<integer>" + std::to_string(value) + "</integer>";
}

constexpr char kTrue[] = "<true/>";
constexpr char kFalse[] = "<false/>";
// Keys of 5, 13 and 32 bytes, the lengths that the rules accept for WEP 40, WEP 128 and WPA. The
// cases turn on the length, not on the content.
constexpr char kKey5[] = "<data>AQIDBAU=</data>";
constexpr char kKey13[] = "<data>AQIDBAUGBwgJCgsMDQ==</data>";
constexpr char kKey32[] = "<data>AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=</data>";
constexpr char kNoKey[] = "<data></data>";
// A dual-band radio mode: 5 GHz mode 5 in the high half, 2.4 GHz mode 6 in the low half.
constexpr int64_t kDualBand = 0x50006;

// Radio 0 is the 5 GHz radio, radio 1 the 2.4 GHz radio (WPA2 Personal,
// 802.11n b/g, channel 11 of the legal channels 1 to 11, WDS on).
std::string R0(const char *name) {
  return std::string("WiFi.radios.[0].") + name;
}
std::string R1(const char *name) {
  return std::string("WiFi.radios.[1].") + name;
}
// Paths into the guest network, whose security mode and key lie here, while its name and its on
// switch are written on the radio itself with R1.
std::string G1(const char *name) {
  return std::string("WiFi.radios.[1].vaps.[*].") + name;
}

// The fixture without its own problems.
std::unique_ptr<BaseStation> CleanStation() {
  // The values written here meet the rules tested below: 3600 lies within the group key limits,
  // the log level 0 passes even without SysL, one peer is enough for WDS, and the guest name
  // differs from the network's own name, "Office".
  auto station = LoadStationFixture("validation_dual_band.plist");
  const Setting clean[] = {
      {"slvl", Number(0)},
      {R0("raKT"), Number(3600)},
      {R1("legacywds"), "<array><dict><key>PeerMAC</key><string>02:00:00:00:00:09</string></dict></array>"},
      {R1("bsGN"), "<string>Office Guest</string>"},
  };
  // The non-fatal check is needed here, because a fatal one can be used just in functions that
  // return nothing.
  for (const Setting &s : clean) EXPECT_EQ(Write(*station, s.path.c_str(), s.value), 0) << s.path;
  return station;
}

// Runs the cases one after the other on stations of their own, so no change carries over. A
// setting or capability that cannot be prepared ends the whole table, while a wrong validation
// result is reported with the case's name and the next case still runs.
void Check(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    auto station = CleanStation();
    for (const Setting &s : c.settings) ASSERT_EQ(Write(*station, s.path.c_str(), s.value), 0) << c.name << ": " << s.path;
    for (const char *capability : c.without) {
      // Capabilities go after the settings, so the writes meet the full set of the fixture and
      // validation meets the reduced one.
      ASSERT_EQ(station->RemoveCapability(KeyPathGetCode(capability)), 0);
    }
    station->loadedFromFile = c.imported;
    size_t count = 0;
    // Validation hands over an array that the caller must free. Starting with null and a count of
    // 0 keeps the loop and free harmless when nothing is returned.
    ProblemRecord *array = nullptr;
    uint32_t code = KeyPathGetCode(c.code);
    EXPECT_EQ(Catalog_ValidateCode(*station, code, &count, &array), c.result) << c.name;
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; ++i) keys.push_back(TextKey(array[i]));
    free(array);
    EXPECT_EQ(keys, c.problems) << c.name;
  }
}

using V = std::vector<std::string>;

TEST(ValidatorRules, SystemAndLogging) {
  // The text limits are tested in pairs around the edge: 64 bytes for syNm and syCt, 32 for syPW,
  // 128 for syLo. A missing capability matters just when the feature is in use: without SysL,
  // level 1 is a problem and level 0 is not. A wide-area name is demanded when wbEn is on and the
  // station has wTHO. The trailing "0, true" of the imported password case sets the result and the
  // import mark.
  Check({
      {"name of 64 bytes", "syNm", {{"syNm", Text(64)}}, {}, {}},
      {"name of 65 bytes", "syNm", {{"syNm", Text(65)}}, {}, V{"syNm.C"}},
      {"empty name", "syNm", {{"syNm", Text(0)}}, {}, V{"syNm.A"}},
      {"password of 32 bytes", "syPW", {{"syPW", Text(32)}}, {}, {}},
      {"password of 33 bytes", "syPW", {{"syPW", Text(33)}}, {}, V{"syPW.C"}},
      {"empty password", "syPW", {{"syPW", Text(0)}}, {}, V{"syPW.A"}},
      {"empty imported password", "syPW", {{"syPW", Text(0)}}, {}, {}, 0, true},
      {"contact of 64 bytes", "syCt", {{"syCt", Text(64)}}, {}, {}},
      {"contact of 65 bytes", "syCt", {{"syCt", Text(65)}}, {}, V{"syCt.C"}},
      {"location of 128 bytes", "syLo", {{"syLo", Text(128)}}, {}, {}},
      {"location of 129 bytes", "syLo", {{"syLo", Text(129)}}, {}, V{"syLo.C"}},
      {"no syslog host", "slCl", {{"slCl", "<string></string>"}}, {"SysL"}, {}},
      {"syslog host", "slCl", {}, {}, {}},
      {"syslog host 0.0.0.0", "slCl", {{"slCl", "<string>0.0.0.0</string>"}}, {}, {}},
      {"syslog broadcast", "slCl", {{"slCl", "<string>255.255.255.255</string>"}}, {}, V{"slCl.slCI"}},
      {"syslog without SysL", "slCl", {}, {"SysL"}, V{"slCl.D"}},
      {"syslog host not an address", "slCl", {{"slCl", "<string>10.0.1</string>"}}, {}, {}, -6750},
      {"syslog level 7", "slvl", {{"slvl", Number(7)}}, {}, {}},
      {"syslog level 8", "slvl", {{"slvl", Number(8)}}, {}, V{"slvl.slLI"}},
      {"syslog level without SysL", "slvl", {{"slvl", Number(1)}}, {"SysL"}, V{"slvl.D"}},
      {"syslog level 0 without SysL", "slvl", {}, {"SysL"}, {}},
      {"wide-area name missing", "wbHN", {{"wbEn", kTrue}}, {}, V{"wbHN.B"}},
      {"wide-area name given", "wbHN", {{"wbEn", kTrue}, {"wbHN", "<string>home</string>"}}, {}, {}},
      {"wide-area name without wTHO", "wbHN", {{"wbEn", kTrue}}, {"wTHO"}, {}},
      {"advertising without wide area", "wbAC", {{"wbAC", kTrue}}, {}, V{"wbAC.rWAT"}},
      {"advertising with wide area", "wbAC", {{"wbAC", kTrue}, {"wbEn", kTrue}}, {}, {}},
  });
}

// The key of a problem may carry another code than the one validated: checking bsRN reports
// raNm.C. Values that ask nothing of a missing capability pass, such as a power of 100 without
// TxPw, where 50 is a problem.
TEST(ValidatorRules, Radios) {
  // In raLC, channel n belongs to bit n - 1. Channel 14 needs bit 13, which 0x3FFF has and 0x1FFF
  // lacks, and 0xFFFF reaches from 1 to 16, so 0 and 17 are refused even with all its bits set. In
  // the dual-band mode the channel is judged as a 5 GHz one, so 36 passes and 6 does not. The
  // group key limits, 600 to 599999940, apply in WPA modes, so a value of 5 passes when raWM is 0.
  Check({
      {"network name of 32 bytes", "raNm", {{R1("raNm"), Text(32)}}, {}, {}},
      {"network name of 33 bytes", "bsRN", {{R1("raNm"), Text(33)}}, {}, V{"raNm.C"}},
      {"roaming with RaRo", "raRo", {{R1("raRo"), kTrue}}, {}, {}},
      {"roaming without RaRo", "raRo", {{R1("raRo"), kTrue}}, {"RaRo"}, V{"raRo.D"}},
      {"joining without BSTA", "raSt", {{R1("raSt"), Number(1)}}, {"BSTA"}, V{"raSt.smNS"}},
      {"joining with BSTA", "raSt", {{R1("raSt"), Number(1)}}, {}, {}},
      {"radio off without DisW", "raSt", {{R1("raSt"), Number(3)}}, {"DisW"}, V{"raSt.wdNS"}},
      {"power 100 without TxPw", "raPo", {}, {"TxPw"}, {}},
      {"power 50 without TxPw", "raPo", {{R1("raPo"), Number(50)}}, {"TxPw"}, V{"raPo.D"}},
      {"power 4", "raPo", {{R1("raPo"), Number(4)}}, {}, {}},
      {"power 3", "raPo", {{R1("raPo"), Number(3)}}, {}, V{"raPo.G"}},
      {"power 101", "raPo", {{R1("raPo"), Number(101)}}, {}, V{"raPo.F"}},
      {"group key 599", "raKT", {{R1("raKT"), Number(599)}}, {}, V{"raKT.ktTS"}},
      {"group key 600", "raKT", {{R1("raKT"), Number(600)}}, {}, {}},
      {"group key 599999940", "raKT", {{R1("raKT"), Number(599999940)}}, {}, {}},
      {"group key 599999941", "raKT", {{R1("raKT"), Number(599999941)}}, {}, V{"raKT.ktTL"}},
      {"group key unchecked without WPA", "raKT", {{R1("raKT"), Number(5)}, {R1("raWM"), Number(0)}}, {}, {}},
      {"group key of WPA mode 8", "raKT", {{R1("raKT"), Number(5)}, {R1("raWM"), Number(8)}}, {}, V{"raKT.ktTS"}},
      {"channel 14 with bit 13", "bsRC", {{R1("raCh"), Number(14)}, {R1("raLC"), Number(0x3FFF)}}, {}, {}},
      {"channel 14 without bit 13", "bsRC", {{R1("raCh"), Number(14)}, {R1("raLC"), Number(0x1FFF)}}, {}, V{"bsRC.E"}},
      {"channel 0", "bsRC", {{R1("raCh"), Number(0)}, {R1("raLC"), Number(0xFFFF)}}, {}, V{"bsRC.E"}},
      {"channel 17", "bsRC", {{R1("raCh"), Number(17)}, {R1("raLC"), Number(0xFFFF)}}, {}, V{"bsRC.E"}},
      {"channel 36 in 802.11a", "bsRC", {{R0("raMd"), Number(4)}}, {}, {}},
      {"channel 33 in 802.11a", "bsRC", {{R0("raMd"), Number(4)}, {R0("raCh"), Number(33)}}, {}, V{"bsRC.E"}},
      {"channel 165 at 5 GHz", "bsRC", {{R0("raCh"), Number(165)}}, {}, {}},
      {"channel 166 at 5 GHz", "bsRC", {{R0("raCh"), Number(166)}}, {}, V{"bsRC.E"}},
      {"channel 36 in dual band", "bsRC", {{R1("raMd"), Number(kDualBand)}, {R1("raCh"), Number(36)}}, {}, {}},
      {"channel 6 in dual band", "bsRC", {{R1("raMd"), Number(kDualBand)}, {R1("raCh"), Number(6)}}, {}, V{"bsRC.E"}},
      {"automatic channel with AChS", "bsRC", {{R1("raCA"), kTrue}, {R1("raCh"), Number(0)}}, {}, {}},
      {"automatic channel without AChS", "bsRC", {{R1("raCA"), kTrue}}, {"AChS"}, V{"bsRC.acNS"}},
      {"802.11g only without RaMS", "bs8M", {{R0("raMd"), Number(3)}, {R1("raMd"), Number(3)}}, {"sbDB", "RaMS"},
       V{"bs8M.D"}},
      {"802.11g only with RaMS", "bs8M", {{R0("raMd"), Number(3)}, {R1("raMd"), Number(3)}}, {"sbDB"}, {}},
  });
}

// Writable texts, secrets included, refuse C0 control characters and DEL;
// only the DHCP messages may hold line breaks and tabs. (XML files carry
// tabs, line breaks and DEL; binary lists and typing carry the others.)
TEST(ValidatorRules, ControlCharactersInText) {
  // Puts the text between the tags without escaping, so it must not contain XML markup.
  auto text = [](const std::string &value) { return "<string>" + value + "</string>"; };
  // The case that is too long has 64 letters and a tab, 65 bytes in all, and so breaks two rules;
  // the control character is listed before the length. Bytes above 0x7F, as in the accented name,
  // are no control characters. The DHCP message may hold CR, LF and tab, but DEL is refused there
  // too.
  Check({
      {"network name with a line feed and a tab",
       "raNm",
       {{R1("raNm"), text("Off\nice\t5")}},
       {},
       V{"raNm.E"}},
      {"RADIUS secret with CR LF", "raSe", {{R1("raSe"), text("rad\r\nius")}}, {}, V{"raSe.E"}},
      {"station name with DEL", "syNm", {{"syNm", text("Den\x7f")}}, {}, V{"syNm.E"}},
      {"too long and with a tab",
       "syNm",
       {{"syNm", text(std::string(64, 'x') + "\t")}},
       {},
       V{"syNm.E", "syNm.C"}},
      {"name beyond ASCII", "syNm", {{"syNm", text("Caf\xc3\xa9 \xe2\x82\xac")}}, {}, {}},
      {"guest DHCP message of two lines", "gnMg", {{"gnMg", text("Line one\r\n\tLine two")}}, {}, {}},
      {"guest DHCP message with DEL", "gnMg", {{"gnMg", text("Ring\x7f")}}, {}, V{"gnMg.E"}},
  });
  // Values that XML 1.0 cannot express, so they bypass the compact XML of the tables and reach the
  // station as string objects.
  struct Typed {
    const char *path;
    const char *value;
    std::vector<std::string> problems;
  };
  // A \x escape takes in the hex digits that follow it. Here the w ends \x1b, but a letter from a
  // to f in its place would become part of the number.
  const Typed typed[] = {
      {"syPW", "pass\x1bword", {"syPW.E"}},
      {"syNm", "\x01", {"syNm.E"}},
      {"gnMg", "Ring\x07", {"gnMg.E"}},
  };
  for (const Typed &t : typed) {
    auto station = CleanStation();
    KVOwned value(KVStringCreateWithCString(nullptr, t.value, kKVStringEncodingUTF8));
    ASSERT_EQ(station->SetPropertyAtPath(t.path, value.get(), kModeCurrent), 0) << t.path;
    size_t count = 0;
    ProblemRecord *array = nullptr;
    // These paths have a single component, so the path is also the code to validate.
    EXPECT_EQ(Catalog_ValidateCode(*station, KeyPathGetCode(t.path), &count, &array), 0);
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; ++i) keys.push_back(TextKey(array[i]));
    free(array);
    EXPECT_EQ(keys, t.problems) << t.path;
  }
}

// The key rules follow the mode: raWM 1 wants 5 bytes, 2 wants 13, and 3 refuses 13. No key is
// demanded with raEA on, in mode 8 or when the radio is off.
TEST(ValidatorRules, WirelessSecurity) {
  // With rTSN on, the passphrase in raCr is judged and needs 13 bytes. Once TSN- is removed the
  // key in raWE counts instead, which is why that case also writes a key of 32 bytes and passes
  // with 12 letters. An open network is reported just when SySt is present, the radio does not
  // join another network and syIg does not list opNW. The last case removes SySt to keep opNW out
  // of its list, leaving the conflict between open and Enterprise.
  Check({
      {"WPA2 with its key", "bsSK", {}, {}, {}},
      {"WEP 40 of 5 bytes", "bsSK", {{R1("raWM"), Number(1)}, {R1("raWE"), kKey5}}, {}, {}},
      {"WEP 40 of 13 bytes", "bsSK", {{R1("raWM"), Number(1)}, {R1("raWE"), kKey13}}, {}, V{"bsSK.iw4K"}},
      {"WEP 128 of 13 bytes", "bsSK", {{R1("raWM"), Number(2)}, {R1("raWE"), kKey13}}, {}, {}},
      {"WEP 128 of 5 bytes", "bsSK", {{R1("raWM"), Number(2)}, {R1("raWE"), kKey5}}, {}, V{"bsSK.iw1K"}},
      {"WPA without a key", "bsSK", {{R1("raWE"), kNoKey}}, {}, V{"bsSK.iWPA"}},
      {"WPA of a 13-byte key", "bsSK", {{R1("raWM"), Number(3)}, {R1("raWE"), kKey13}}, {}, V{"bsSK.iWPA"}},
      {"WPA Enterprise without a key", "bsSK", {{R1("raWE"), kNoKey}, {R1("raEA"), kTrue}}, {}, {}},
      {"WPA mode 8 without a key", "bsSK", {{R1("raWE"), kNoKey}, {R1("raWM"), Number(8)}}, {}, {}},
      {"transitional of 13 bytes", "bsSK", {{R1("rTSN"), kTrue}, {R1("raCr"), Text(13)}}, {}, {}},
      {"transitional of 12 bytes", "bsSK", {{R1("rTSN"), kTrue}, {R1("raCr"), Text(12)}}, {}, V{"bsSK.iTSN"}},
      {"transitional without TSN-", "bsSK", {{R1("rTSN"), kTrue}, {R1("raCr"), Text(12)}, {R1("raWE"), kKey32}},
       {"TSN-"}, {}},
      {"bad key of a radio that is off", "bsSK", {{R1("raSt"), Number(3)}, {R1("raWE"), kNoKey}}, {}, {}},
      {"open network", "bsSM", {{R1("raWM"), Number(0)}}, {}, V{"bsSM.opNW"}},
      {"open network without SySt", "bsSM", {{R1("raWM"), Number(0)}}, {"SySt"}, {}},
      {"open network, ignored",
       "bsSM",
       {{R1("raWM"), Number(0)},
        {"syIg", "<dict><key>problems</key><array><dict><key>code</key><string>opNW</string></dict></array></dict>"}},
       {},
       {}},
      {"open network of a joining radio", "bsSM", {{R1("raWM"), Number(0)}, {R1("raSt"), Number(1)}}, {}, {}},
      {"WPA without WPA-", "bsSM", {{R1("raWM"), Number(3)}}, {"WPA-"}, V{"bsSM.wsMU"}},
      {"WPA/WPA2 without AES-", "bsSM", {{R1("raWM"), Number(4)}}, {"AES-"}, V{"bsSM.wsMU"}},
      {"WPA2 without AES-", "bsSM", {}, {"AES-"}, V{"bsSM.wsMU"}},
      {"WPA2 Enterprise", "bsSM", {{R1("raEA"), kTrue}}, {}, {}},
      {"WEP Enterprise", "bsSM", {{R1("raWM"), Number(2)}, {R1("raEA"), kTrue}}, {}, V{"bsSM.E"}},
      {"open Enterprise without SySt", "bsSM", {{R1("raWM"), Number(0)}, {R1("raEA"), kTrue}}, {"SySt"}, V{"bsSM.E"}},
  });
}

TEST(ValidatorRules, WDS) {
  // Empty dictionaries are enough for peers, because these cases depend on their number: five pass
  // and six are too many.
  const char *peers6 = "<array><dict/><dict/><dict/><dict/><dict/><dict/></array>";
  const char *peers5 = "<array><dict/><dict/><dict/><dict/><dict/></array>";
  // A wdFl of 4 behaves as WDS off: it passes without WDS- and with no peers, while 2 with no
  // peers is a problem. The reported code names the setting in conflict, so checking bsWM can give
  // bsSM.wwNS or bs8M.wdFi. When a radio is both at 5 GHz and in Enterprise mode, just the
  // Enterprise problem is listed. A peer value that is no array fails with kTypeErr and lists
  // nothing.
  Check({
      {"WDS with a peer", "bsWM", {}, {}, {}},
      {"WDS flags 8", "bsWM", {{R1("wdFl"), Number(8)}}, {}, V{"bsWM.E"}},
      {"WDS flags 4 without WDS-", "bsWM", {{R1("wdFl"), Number(4)}}, {"WDS-"}, {}},
      {"WDS without WDS-", "bsWM", {}, {"WDS-"}, V{"bsWM.D"}},
      {"WDS in WPA without WPAW", "bsWM", {}, {"WPAW"}, V{"bsSM.wwNS"}},
      {"WDS in WPA2 Enterprise", "bsWM", {{R1("raEA"), kTrue}}, {}, V{"bsSM.wdEn"}},
      {"WDS in WEP without WPAW", "bsWM", {{R1("raWM"), Number(2)}}, {"WPAW"}, {}},
      // Without the dual-band capability radio 0 counts as the 2.4 GHz radio.
      {"WDS at 5 GHz", "bsWM", {}, {"sbDB"}, V{"bs8M.wdFi"}},
      {"WDS at 5 GHz in Enterprise", "bsWM", {{R0("raEA"), kTrue}}, {"sbDB"}, V{"bsSM.wdEn"}},
      {"five peers", "wdLs", {{R1("legacywds"), peers5}}, {}, {}},
      {"six peers", "wdLs", {{R1("legacywds"), peers6}}, {}, V{"wdLs.H"}},
      {"no peers", "wdLs", {{R1("legacywds"), "<array/>"}, {R1("wdFl"), Number(2)}}, {}, V{"wdLs.w1Nd"}},
      {"no peers without WDS", "wdLs", {{R1("legacywds"), "<array/>"}, {R1("wdFl"), Number(4)}}, {}, {}},
      {"peers not an array", "wdLs", {{R1("legacywds"), "<dict/>"}}, {}, {}, kTypeErr},
  });
}

// The guest name is checked just while the guest network is on, NAT is on and the station has
// GstN. With one of these gone, even an empty name passes.
TEST(ValidatorRules, GuestNetwork) {
  // The name of 33 bytes is also given to the main network, yet the length alone is reported, so a
  // name that is too long is not compared as well. Guest keys follow the lengths of the main
  // network: 5 bytes are too few for WEP 128, and with rTSN on a passphrase of 13 bytes passes.
  Check({
      {"guest name", "bsGN", {}, {}, {}},
      {"guest named like the network", "bsGN", {{R1("bsGN"), "<string>Office</string>"}}, {}, V{"bsGN.gnRn"}},
      {"empty guest name", "bsGN", {{R1("bsGN"), Text(0)}}, {}, V{"bsGN.A"}},
      {"guest name of 33 bytes", "bsGN", {{R1("bsGN"), Text(33)}, {R1("raNm"), Text(33)}}, {}, V{"bsGN.C"}},
      {"guest network off", "bsGN", {{R1("bsGN"), Text(0)}, {R1("bsGE"), kFalse}}, {}, {}},
      {"guest network without NAT", "bsGN", {{R1("bsGN"), Text(0)}, {R1("raNA"), kFalse}}, {}, {}},
      {"guest network without GstN", "bsGN", {{R1("bsGN"), Text(0)}}, {"GstN"}, {}},
      {"open guest network", "bsGP", {}, {}, {}},
      {"guest WEP 40 without a key", "bsGP", {{G1("raWM"), Number(1)}}, {}, V{"bsGP.iw4K"}},
      {"guest WEP 128 of 13 bytes", "bsGP", {{G1("raWM"), Number(2)}, {G1("raWE"), kKey13}}, {}, {}},
      {"guest WEP 128 of 5 bytes", "bsGP", {{G1("raWM"), Number(2)}, {G1("raWE"), kKey5}}, {}, V{"bsGP.iw1K"}},
      {"guest WPA2 without a key", "bsGP", {{G1("raWM"), Number(5)}}, {}, V{"bsGP.iWPA"}},
      {"guest WPA2 with key and pass phrase",
       "bsGP",
       {{G1("raWM"), Number(5)}, {G1("raWE"), kKey32}, {G1("raCr"), "<string>guest-pass</string>"}},
       {},
       {}},
      {"guest transitional of 13 bytes",
       "bsGP",
       {{G1("raWM"), Number(4)}, {G1("rTSN"), kTrue}, {G1("raCr"), Text(13)}},
       {},
       {}},
  });
}

TEST(CheckIPv4Address, Cases) {
  struct AddressCase {
    int family;
    uint32_t address;
    bool withMask;
    uint32_t mask;
    int32_t result;
  } cases[] = {
      {AF_INET, 0x0A000114, false, 0, 0},                  // 10.0.1.20
      {AF_INET, 0, false, 0, -26},                         // 0.0.0.0
      {AF_INET, 0xFFFFFFFF, false, 0, -26},                // 255.255.255.255
      {AF_INET, 0x0A000100, true, 0xFFFFFF00, -26},        // network address
      {AF_INET, 0x0A0001FF, true, 0xFFFFFF00, -26},        // broadcast of the subnet
      {AF_INET, 0x0A0001FE, true, 0xFFFFFF00, 0},
      {AF_INET, 0x0A000101, true, 0xFFFFFF00, 0},
      {AF_INET, 0x0A000101, true, 0xFFFFFFFF, -26},        // a /32 has no host part
      {AF_INET6, 0, false, 0, 0},
      {AF_INET6, 0xFFFFFFFF, true, 0xFFFFFF00, 0},
  };
  for (const AddressCase &c : cases) {
    // A null mask leaves out the subnet test, which differs from passing a mask of 0.
    EXPECT_EQ(Catalog_CheckIPv4Address(c.family, &c.address, c.withMask ? &c.mask : nullptr), c.result)
        << std::hex << c.address << "/" << c.mask;
  }
  // The family is decisive even for a null address: it is an error for IPv4 and passes for IPv6.
  EXPECT_EQ(Catalog_CheckIPv4Address(AF_INET, nullptr, nullptr), -4);
  EXPECT_EQ(Catalog_CheckIPv4Address(AF_INET6, nullptr, nullptr), 0);
}

}  // namespace
