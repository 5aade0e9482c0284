/*
 * Loads property lists from temporary files into a SimStore or SimConstants and compares the
 * result with expected bytes or error codes. Each test writes its own XML through WriteFile,
 * mostly wrapped by Plist, and passes the path to the loader. The good files show how each code's
 * type decides the stored bytes. The bad ones show which error comes back, which key is named and
 * that the target keeps what it held.
 */
#include "tests/sim/station/sim_store.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <unistd.h>

#include <fstream>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "tests/sim/station/sim_constants.h"
#include "tests/support/temp_folder.h"

using four_char_codes::C;

namespace {

std::string WriteFile(const std::string &name, const std::string &text) {
  std::string path = ProcessTempFolder().File(name);
  // The stream is a temporary, so it is flushed and closed at the end of this statement. The file
  // is complete before its path reaches a loader.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Takes only the entries of the dictionary, so each case can be written as a single key and value.
std::string Plist(const std::string &dictionaryBody) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictionaryBody +
         "</dict></plist>\n";
}

using Bytes = std::vector<uint8_t>;

// The same XML type gives different bytes depending on the code: the integer 200 for raTX is one
// byte, 513 for raPo is the two bytes 2 and 1, high byte first, and raMA and waIP turn text into
// raw address bytes.
TEST(SimStore, EncodesDeviceFormByTheTypeTable) {
  std::string path = WriteFile("sim_store_types.plist",
                               Plist("<key>raNm</key><string>Base</string>"
                                     "<key>raTX</key><integer>200</integer>"
                                     "<key>raPo</key><integer>513</integer>"
                                     "<key>syFl</key><integer>4294967295</integer>"
                                     "<key>raCl</key><true/>"
                                     "<key>waIP</key><string>10.0.1.2</string>"
                                     "<key>laIP</key><string></string>"
                                     "<key>raMA</key><string>00:1a:2B:3c:4D:5e</string>"
                                     "<key>6Wad</key><string>fe80::1</string>"
                                     "<key>raCr</key><data>AQID</data>"
                                     "<key>xyzw</key><data>BA==</data>"
                                     "<key>DynS</key><dict/>"));
  SimStore store;
  std::string failed;
  ASSERT_EQ(SimStore_Load(path, &store, &failed), 0) << failed;
  Bytes ipv6(16, 0);
  ipv6[0] = 0xfe;
  ipv6[1] = 0x80;
  ipv6[15] = 1;
  const std::map<uint32_t, Bytes> expected = {
      {C("raNm"), {'B', 'a', 's', 'e'}},
      {C("raTX"), {200}},
      {C("raPo"), {2, 1}},
      {C("syFl"), {0xFF, 0xFF, 0xFF, 0xFF}},
      {C("raCl"), {1}},
      {C("waIP"), {10, 0, 1, 2}},
      {C("laIP"), {0, 0, 0, 0}},
      {C("raMA"), {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {C("6Wad"), ipv6},
      {C("raCr"), {1, 2, 3}},
      {C("xyzw"), {4}},
  };
  // Indexing adds an empty entry for a code that was not loaded, so a missing one shows up as a
  // plain mismatch.
  for (const auto &[code, bytes] : expected) EXPECT_EQ(store[code], bytes) << code;
  // A dictionary is stored in a binary form. Only its leading tag and a minimum size are checked,
  // not the full encoding.
  const Bytes &dyns = store[C("DynS")];
  ASSERT_GE(dyns.size(), 8u);
  EXPECT_EQ(Bytes(dyns.begin(), dyns.begin() + 4), (Bytes{'K', 'V', 'B', '0'}));
}

// Covers numbers out of range, the wrong XML type, a code that cannot be stored, a key longer than
// four characters and an address with too few bytes.
TEST(SimStore, RefusesValuesThatDoNotFitTheirType) {
  const struct {
    const char *entry;
    int32_t err;
    const char *code;
  } cases[] = {
      {"<key>raTX</key><integer>256</integer>", kRangeErr, "raTX"},
      {"<key>raTX</key><integer>-1</integer>", kRangeErr, "raTX"},
      {"<key>raNm</key><integer>1</integer>", kTypeErr, "raNm"},
      {"<key>raCl</key><integer>1</integer>", kTypeErr, "raCl"},
      {"<key>raCr</key><string>x</string>", kTypeErr, "raCr"},
      {"<key>acRB</key><data></data>", kUnsupportedErr, "acRB"},
      {"<key>raNmX</key><string>x</string>", kSizeErr, "raNmX"},
      {"<key>raMA</key><string>00:11</string>", kMalformedErr, "raMA"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entry);
    // The store starts with one entry, so a count that is still 1 shows that the failed load
    // neither added to it nor emptied it.
    SimStore store = {{1, {1}}};
    std::string failed;
    EXPECT_EQ(SimStore_Load(WriteFile("sim_store_bad.plist", Plist(c.entry)), &store, &failed), c.err);
    // The key is reported as it was written, even when it is too long to be a code.
    EXPECT_EQ(failed, c.code);
    EXPECT_EQ(store.size(), 1u);
  }
  SimStore store;
  // These failures have no single key to blame, and the loader accepts a null pointer in place of
  // the name. A missing file and a folder give plain errno values.
  EXPECT_EQ(SimStore_Load(ProcessTempFolder().File("sim_store_missing.plist"), &store, nullptr), ENOENT);
  EXPECT_EQ(SimStore_Load(ProcessTempFolder().path(), &store, nullptr), EISDIR);
  EXPECT_EQ(SimStore_Load(WriteFile("sim_store_array.plist", "<plist version=\"1.0\"><array/></plist>"), &store,
                          nullptr),
            kTypeErr);
}

TEST(SimConstants, LoadsKnownKeysOverTheDefaults) {
  SimConstants constants = SimConstants_Defaults();
  EXPECT_EQ(constants.factoryPassword, "walnut");
  // The table's base64 text decodes to the 16 bytes 0 to 15, so each entry equals its own index.
  std::string path = WriteFile("sim_constants.plist",
                               Plist("<key>wcpScrambleTable</key><data>AAECAwQFBgcICQoLDA0ODw==</data>"
                                     "<key>wcpScrambleAddend</key><integer>7</integer>"
                                     "<key>other-constant</key><string>ignored</string>"));
  ASSERT_EQ(SimConstants_Load(path, &constants), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(constants.scrambleTable[i], i);
  EXPECT_EQ(constants.scrambleAddend, 7);
  // A key that the file leaves out keeps its earlier value, and a key the loader does not know is
  // passed over without an error.
  EXPECT_EQ(constants.factoryPassword, "walnut");

  // A table must have 16 bytes, not 3, and the addend must fit one byte, so 256 is just out of
  // range.
  const struct {
    const char *entry;
    int32_t err;
  } bad[] = {
      {"<key>wcpScrambleTable</key><data>AAEC</data>", kRangeErr},
      {"<key>wcpScrambleTable</key><string>x</string>", kTypeErr},
      {"<key>wcpScrambleAddend</key><integer>256</integer>", kRangeErr},
      {"<key>factoryPassword</key><integer>1</integer>", kTypeErr},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.entry);
    SimConstants unchanged = SimConstants_Defaults();
    EXPECT_EQ(SimConstants_Load(WriteFile("sim_constants_bad.plist", Plist(c.entry)), &unchanged), c.err);
    // The addend is the field compared to see that a refused file left the constants as they were.
    EXPECT_EQ(unchanged.scrambleAddend, SimConstants_Defaults().scrambleAddend);
  }
}

}  // namespace
