/*
 * Tests how typed text becomes a wireless key, and how security types and security modes map to
 * one another. WEP keys are read straight from hex digits or characters or derived from a
 * passphrase; their tests load a known constant first, because the expected derived bytes belong
 * to it. WPA keys come from 64 hex digits or from a passphrase salted with the network name, so
 * the tests that go through a station set its radio name before they ask for a key. The reuse of
 * derived keys is watched through a counter, read before and after a call.
 */
#include "station/settings/wireless_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/crypto/pbkdf2.h"
#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "tests/support/hex.h"
#include "tests/support/temp_folder.h"

namespace {

using four_char_codes::C;

std::string Hex(const std::vector<uint8_t> &bytes) {
  return BytesToHex(bytes);
}

// Loads a WEP constant of 10 11 .. 1f for the test and the defaults after it.
class WEPConstant : public ::testing::Test {
 protected:
  // The path string is a temporary that lives until the load call has returned, so its characters
  // stay valid during the call. A failed assertion here makes the test framework skip the test
  // body.
  void SetUp() override {
    ASSERT_EQ(StationConstants_Load(Write("<key>wepPassphraseConstant</key><data>EBESExQVFhcYGRobHB0eHw==</data>")
                                        .c_str()),
              0);
  }
  // Loading a list without members drops the test's constant again, so that later tests in the
  // same process do not derive with it.
  void TearDown() override { EXPECT_EQ(StationConstants_Load(Write("").c_str()), 0); }
  // Wraps the members in a property list and returns its path. The same file is overwritten by a
  // second call, so a path must be loaded before the next call.
  std::string Write(const std::string &members) {
    std::string path = folder_.File("wep-constant.plist");
    FILE *file = fopen(path.c_str(), "wb");
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + members +
                       "</dict></plist>\n";
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }

  TempFolder folder_;
};

TEST_F(WEPConstant, PassphraseDerivationContinuesFromTheZeroedDigest) {
  // Expected bytes from an independent MD5 whose second and third rounds
  // start from zero chaining values.
  std::vector<uint8_t> key;
  // The flag chooses the length: true gives 13 bytes, false gives 5. For this passphrase the short
  // key, 2c46a89cdc, is the start of the long one.
  ASSERT_EQ(WEPKeyFromPassphrase("walnut tree", true, &key), 0);
  EXPECT_EQ(Hex(key), "2c46a89cdc796ecb46d85f2622");
  ASSERT_EQ(WEPKeyFromPassphrase("walnut tree", false, &key), 0);
  EXPECT_EQ(Hex(key), "2c46a89cdc");
  // An empty passphrase still derives a key; a null one is refused with an error code.
  ASSERT_EQ(WEPKeyFromPassphrase("", true, &key), 0);
  EXPECT_EQ(Hex(key), "ef004ec3db3f7a1b55cd8a0b86");
  EXPECT_EQ(WEPKeyFromPassphrase(nullptr, true, &key), kBadArgumentErr);

  // Text that is no key form of the size is derived, unless told not to.
  ASSERT_TRUE(WEPKeyFromText("walnut tree", kWEPKeySize128, &key, false));
  EXPECT_EQ(Hex(key), "2c46a89cdc796ecb46d85f2622");
  // The vector holds 13 bytes from the call before, so finding it empty shows that a refusal
  // clears the output.
  EXPECT_FALSE(WEPKeyFromText("walnut tree", kWEPKeySize128, &key, true));
  EXPECT_TRUE(key.empty());
}

TEST_F(WEPConstant, KeyTextForms) {
  // A 40-bit key is 10 hex digits, bare or after 0x, 0X or $, or else 5 characters; a 128-bit key
  // is 26 digits or 13 characters. Enclosing quotes are removed and an inner one is kept, so
  // "ab"de" gives 61 62 22 64 65. The last two rows allow derivation and still fail: empty text is
  // refused here although WEPKeyFromPassphrase takes it, and 3 is not a usable size.
  struct Case {
    const char *text;
    int32_t size;
    bool noDerive;
    bool ok;
    const char *hex;
  } cases[] = {
      {"0x0123456789", kWEPKeySize40, true, true, "0123456789"},
      {"0X0123456789", kWEPKeySize40, true, true, "0123456789"},
      {"$0123456789", kWEPKeySize40, true, true, "0123456789"},
      {"abcDEF0123", kWEPKeySize40, true, true, "abcdef0123"},
      {"abcde", kWEPKeySize40, true, true, "6162636465"},
      {"\"ab\"de\"", kWEPKeySize40, true, true, "6162226465"},
      {"0123456789abcdef0123456789", kWEPKeySize128, true, true, "0123456789abcdef0123456789"},
      {"thirteen char", kWEPKeySize128, true, true, "746869727465656e2063686172"},
      {"0x0123456789abcdef0123456789", kWEPKeySize128, true, true, "0123456789abcdef0123456789"},
      // Lengths count for the requested size only.
      {"thirteen char", kWEPKeySize40, true, false, ""},
      {"0x0123456789", kWEPKeySize128, true, false, ""},
      {"0123456789abcdeg0123456789", kWEPKeySize128, true, false, ""},
      {"0x012345678g", kWEPKeySize40, true, false, ""},
      {"", kWEPKeySize40, false, false, ""},
      {"abcde", 3, false, false, ""},
  };
  for (const Case &c : cases) {
    // Starts with one byte so that a key appended to old content, instead of replacing it, would
    // fail the comparison.
    std::vector<uint8_t> key = {1};
    EXPECT_EQ(WEPKeyFromText(c.text, c.size, &key, c.noDerive), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(Hex(key), c.hex) << c.text;
    }
  }
  // "0x0123456789" as a 128-bit key is a passphrase.
  std::vector<uint8_t> derived, expected;
  // The text has 12 characters, neither 26 digits nor 13 characters, so it is derived as it
  // stands, with the 0x as part of the passphrase.
  ASSERT_TRUE(WEPKeyFromText("0x0123456789", kWEPKeySize128, &derived, false));
  ASSERT_EQ(WEPKeyFromPassphrase("0x0123456789", true, &expected), 0);
  EXPECT_EQ(derived, expected);
}

TEST(WPAKey, PassphraseAndHexForms) {
  std::vector<uint8_t> key;
  bool derived = false;
  // IEEE 802.11i, annex H.4.
  ASSERT_TRUE(WPAKeyFromPassphrase("password", "IEEE", &key, &derived));
  EXPECT_TRUE(derived);
  EXPECT_EQ(Hex(key), "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
  ASSERT_TRUE(WPAKeyFromPassphrase("ThisIsAPassword", "ThisIsASSID", &key, &derived));
  EXPECT_EQ(Hex(key), "0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af");
  // Only the first 32 bytes of the name are the salt.
  std::vector<uint8_t> longName;
  ASSERT_TRUE(WPAKeyFromPassphrase("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                   "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", &key, &derived));
  ASSERT_TRUE(WPAKeyFromPassphrase("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                   "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ and more", &longName, &derived));
  EXPECT_EQ(key, longName);

  // 64 hex digits in either case are the key itself. The name "any" plays no part, and the flag
  // reports that nothing was derived.
  std::string hex = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
  ASSERT_TRUE(WPAKeyFromPassphrase(hex.c_str(), "any", &key, &derived));
  EXPECT_FALSE(derived);
  EXPECT_EQ(Hex(key), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

  // Refused in turn: 7 characters where 8 are the minimum, no text, a control character, 64
  // characters of which the last is no hex digit, and 64 characters of plain text.
  for (const char *refused : {"seven77", "", "tab\tinside", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeg",
                              "64 characters is neither a passphrase nor a key of hexadecimals!"}) {
    // The marker byte must survive: a refused passphrase leaves the output untouched, whereas
    // WEPKeyFromText clears it.
    key = {9};
    EXPECT_FALSE(WPAKeyFromPassphrase(refused, "IEEE", &key, &derived)) << refused;
    EXPECT_EQ(key, std::vector<uint8_t>{9});
  }
}

TEST(WPAKey, StationKeysUseTheRadioNetworkName) {
  BaseStation station;
  // The flag is on just while the name is written and off again before a key is made.
  station.bypassSettingsDispatch = true;
  ASSERT_EQ(station.SetStringProperty(C("raNm"), "IEEE", kModeDevice), 0);
  station.bypassSettingsDispatch = false;
  std::vector<uint8_t> key;
  bool derived = false;
  ASSERT_EQ(station.MakeWPAKey("raCr", "password", &key, &derived), 0);
  EXPECT_EQ(Hex(key), "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
  EXPECT_EQ(station.MakeWPAKey("raCr", "short", &key, &derived), kNoKeyErr);

  // The number is the security mode and decides how the text is read. Mode 4 derives a WPA key,
  // mode 1 reads ten hex digits into 5 bytes, and mode 3 refuses "short", although five characters
  // would do for a 40-bit WEP key.
  EXPECT_TRUE(station.MakeWirelessKey("raCr", "password", 4, &key));
  EXPECT_EQ(key.size(), kWPAKeyLength);
  EXPECT_TRUE(station.MakeWirelessKey("raCr", "0x0123456789", 1, &key));
  EXPECT_EQ(Hex(key), "0123456789");
  EXPECT_FALSE(station.MakeWirelessKey("raCr", "short", 3, &key));
}

// The last few derived keys are kept with their passphrase and network name:
// asking again for the same words derives nothing, a change of either
// derives the right key, a hex key leaves the kept ones alone, and the
// oldest are forgotten. (Words no other test derives.)
TEST(WPAKey, DerivedAgainOnlyForWordsNotKept) {
  BaseStation station;
  const std::string hexKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  // The steps depend on their order, since a step finds the keys that earlier ones left. Using a
  // kept key does not renew it: the Kitchen key is reused in the sixth and eighth steps, yet Porch
  // and Loft then push it out, being the third and fourth keys derived after it. Under a
  // least-recently-used rule the last step would expect 0.
  struct Step {
    const char *name;
    std::string passphrase;
    uint64_t derivations;
  } steps[] = {
      {"Kitchen", "kitchen-passphrase", 1},
      {"Kitchen", "kitchen-passphrase", 0},
      {"Cellar", "kitchen-passphrase", 1},
      {"Cellar", "cellar-passphrase", 1},
      {"Cellar", "cellar-passphrase", 0},
      {"Kitchen", "kitchen-passphrase", 0},
      {"Kitchen", hexKey, 0},
      {"Kitchen", "kitchen-passphrase", 0},
      {"Porch", "porch-passphrase", 1},
      {"Loft", "loft-passphrase", 1},
      {"Kitchen", "kitchen-passphrase", 1},  // four newer keys since
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(std::string(step.name) + " / " + step.passphrase);
    station.bypassSettingsDispatch = true;
    ASSERT_EQ(station.SetStringProperty(C("raNm"), step.name, kModeDevice), 0);
    station.bypassSettingsDispatch = false;
    std::string expected = step.passphrase;
    // The reference key is computed directly, before the counter is read, so this work cannot show
    // up in the difference. The hex key is already lower case and serves as its own expected text.
    if (step.passphrase != hexKey) {
      uint8_t psk[kWPAKeyLength];
      ASSERT_EQ(WPAPassphraseToPSK(step.passphrase.data(), step.passphrase.size(), step.name, strlen(step.name), psk),
                0);
      expected = BytesToHex(psk, sizeof psk);
    }
    // The counter may already stand above zero from other tests, so just its growth during the one
    // call is compared.
    const uint64_t before = WPAKeyDerivationCount();
    std::vector<uint8_t> key;
    ASSERT_TRUE(station.MakeWirelessKey("raCr", step.passphrase.c_str(), 4, &key));
    EXPECT_EQ(Hex(key), expected);
    EXPECT_EQ(WPAKeyDerivationCount() - before, step.derivations);
  }
}

}  // namespace

namespace {

// Types outside 1 to 5 fall back to mode 1, and modes without a type fall back to type 0. The way
// back is not one to one: modes 4 and 6 both give type 3, and modes 5 and 8 both give type 4.
TEST(SecurityMappings, EveryTypeAndModeBothWays) {
  // type -> bsSM, for every type a scan record carries and beyond.
  const int32_t modeOfType[][2] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 7}, {6, 1}, {255, 1}};
  for (auto [type, mode] : modeOfType) EXPECT_EQ(SecurityModeFromWirelessSecurityType(type), mode) << type;
  // bsSM -> type, every mode of the popup (0 to 12) and beyond.
  const int32_t typeOfMode[][2] = {{-1, 0}, {0, 0}, {1, 0},  {2, 1},  {3, 2},  {4, 3},  {5, 4},
                                   {6, 3},  {7, 5}, {8, 4},  {9, 0},  {10, 0}, {11, 0}, {12, 0}, {13, 0}};
  for (auto [mode, type] : typeOfMode) EXPECT_EQ(WirelessSecurityTypeFromSecurityMode(mode), type) << mode;
  // A WEP or WPA type comes back from its mode.
  for (int32_t type = 1; type <= 5; ++type) {
    // The trip has to start from the type: 5 becomes mode 7 and then 5 again, while mode 6 would
    // become type 3 and return as mode 4.
    EXPECT_EQ(WirelessSecurityTypeFromSecurityMode(SecurityModeFromWirelessSecurityType(type)), type) << type;
  }
}

}  // namespace
