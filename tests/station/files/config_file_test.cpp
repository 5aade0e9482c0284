/*
 * Checks that a station's settings survive the trip into a configuration property list and back,
 * with and without a part encrypted under the administration password. Most tests load one fixture
 * station and export it at a fixed time, either as a dictionary whose members are looked up
 * directly or as XML bytes. Those bytes then go to a fresh station, whose device values are
 * compared with the originals. Two tests hand the output to the openssl and python3 commands,
 * which must be installed. The change report comes out of the same export call under another mode,
 * and one test turns such a report back into plain settings.
 */
#include "station/files/config_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "station/common/station_errors.h"
#include "station/handle/prepare_upload.h"
#include "station/model/base_station.h"
#include "station/model/table_properties.h"
#include "tests/support/hex.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/kv_members.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;

// Must equal the administration password in the fixture: the round-trip tests compare the imported
// syPW with it, and the openssl test derives the key from it. That test also puts it between
// single quotes in a shell command, so it must not contain a single quote.
constexpr char kAdminPassword[] = "walnut-admin";
// 2026-03-01 12:00:00 UTC, one hour east of UTC.
const UploadTime kNow = UploadTime_At(1772366400, 3600);

// The fixture as a station after a read: values from the device, capabilities
// derived.
std::unique_ptr<BaseStation> LoadConfigStation() {
  auto station = LoadStationFixture("config_station.plist");
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one. A failure here is recorded and the test goes on with the station.
  EXPECT_EQ(station->DeriveCapabilities(true), 0);
  return station;
}

// Exports at the fixed time and copies the bytes out, so callers have nothing to release. A failed
// export is recorded as a test failure and gives an empty string, and the calling test keeps
// running.
std::string ExportXML(BaseStation &station, int32_t mode, bool protect) {
  KVDataRef data = nullptr;
  int32_t err = station.ExportConfigurationXML(&data, mode, protect, kNow);
  EXPECT_EQ(err, 0) << "mode " << mode << " protect " << protect;
  if (err != 0) return {};
  // Copies by length, so zero bytes would be kept. The copy must be finished before the release
  // below, since the pointer belongs to the data object.
  std::string bytes(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                    static_cast<size_t>(KVDataGetLength(data)));
  KVRelease(data);
  return bytes;
}

// Member names of the radios and of their virtual access points that hold
// one of the radio secrets.
std::string RadioSecretsIn(KVTypeRef wifi) {
  // Names are joined by blanks in a fixed order: a radio first, then its access points, and for
  // one holder raCr, raWE, raSe, raS2. A name repeats for each holder that has it. So "raCr raWE
  // raSe raS2 raCr raWE raSe raS2 raCr raWE raSe" means three holders, the last one without raS2.
  std::string found;
  KVTypeRef radios = Member(wifi, "radios");
  for (int32_t i = 0; i < KVArrayGetCount(radios); ++i) {
    KVTypeRef radio = KVArrayGetValueAtIndex(radios, i);
    std::vector<KVTypeRef> holders = {radio};
    KVTypeRef vaps = Member(radio, "vaps");
    for (int32_t j = 0; j < KVArrayGetCount(vaps); ++j) holders.push_back(KVArrayGetValueAtIndex(vaps, j));
    for (KVTypeRef holder : holders) {
      for (const char *key : {"raCr", "raWE", "raSe", "raS2"}) {
        // Presence of the key is what counts, so a secret with an empty value is reported as well.
        if (Member(holder, key) != nullptr) found += std::string(found.empty() ? "" : " ") + key;
      }
    }
  }
  return found;
}

// Gives an empty string when the file cannot be opened, so a missing file shows up only in the
// checks made on the text.
std::string ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Replaces existing content. The stream is flushed and closed when it goes out of scope, so the
// file is complete before a shell command started afterwards reads it.
void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

int RunShell(const std::string &command) {
  // The result of system is a wait status and not the exit code, so it has to be unpacked. A shell
  // ended by a signal gives -1, which differs from the 0 that the tests expect.
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConfigFileHeader, ProductIdAndVersionBigEndian) {
  auto station = LoadConfigStation();
  KVOwned configuration;
  ASSERT_EQ(station->ExportConfiguration(configuration.out(), kModeCurrent, false, kNow), 0);
  KVTypeRef header = Member(configuration.get(), "CORVA-CONFIG");
  ASSERT_EQ(KVGetTypeID(header), kKVDataTypeID);
  // The header is 32 bytes: the 12 ASCII bytes of CORVA-CONFIG, a zero word, 104 as 00000068, 2 as
  // 00000002, and eight zero bytes. Big-endian order puts the low byte of a word last. Both sides
  // go through BytesToHex, so a mismatch prints as readable text.
  EXPECT_EQ(BytesToHex(KVDataGetBytePtr(header), static_cast<size_t>(KVDataGetLength(header))),
            BytesToHex(HexToBytes("434F5256412D434F4E464947 00000000 00000068 00000002 0000000000000000")));
}

// Without protection the administration password is dropped from the file instead of being written
// readably, while the other secrets stay in it as plain values.
TEST(ConfigFileExport, WithoutProtectionSecretsAreInTheClearAndThePasswordIsLeftOut) {
  auto station = LoadConfigStation();
  KVOwned configuration;
  ASSERT_EQ(station->ExportConfiguration(configuration.out(), kModeCurrent, false, kNow), 0);
  EXPECT_EQ(Member(configuration.get(), "secureProperties"), nullptr);
  EXPECT_EQ(Member(configuration.get(), "syPW"), nullptr);
  EXPECT_EQ(Text(Member(configuration.get(), "syPR")), "reader-secret");
  // Three holders of radio secrets: two with all four names, then one without raS2. The openssl
  // test expects the same list inside the protected part.
  EXPECT_EQ(RadioSecretsIn(Member(configuration.get(), "WiFi")),
            "raCr raWE raSe raS2 raCr raWE raSe raS2 raCr raWE raSe");
  // The preparation's values are in the file.
  EXPECT_EQ(Text(Member(configuration.get(), "lcVs")), "551.10");
  EXPECT_EQ(Member(configuration.get(), "WAU "), kKVBooleanTrue);
}

TEST(ConfigFileExport, ProtectedSecretsLeaveTheClearPart) {
  auto station = LoadConfigStation();
  KVOwned configuration;
  ASSERT_EQ(station->ExportConfiguration(configuration.out(), kModeCurrent, true, kNow), 0);
  EXPECT_EQ(KVGetTypeID(Member(configuration.get(), "secureProperties")), kKVDataTypeID);
  // The keys themselves must be gone from the clear part; an empty value under one of them would
  // fail as well.
  for (const char *secret : {"syPW", "syPR", "snRW"})
    EXPECT_EQ(Member(configuration.get(), secret), nullptr) << secret;
  EXPECT_EQ(Text(Member(configuration.get(), "syNm")), "Office");
  // WiFi is split between the parts: its tree stays in the clear without the radio secrets, and
  // the protected part has a WiFi entry that holds them.
  EXPECT_EQ(RadioSecretsIn(Member(configuration.get(), "WiFi")), "");
}

TEST(ConfigFileExport, LeavesNothingPendingInTheSession) {
  auto station = LoadConfigStation();
  // An open change group and a pending edit give the exports something they could disturb.
  ASSERT_EQ(station->BeginChangeGroup("edit"), 0);
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Attic", kModeCurrent), 0);
  // A deep copy, because a second reference to the same dictionary would compare equal to itself
  // whatever the exports did to it.
  KVOwned before(KVCreateDeepCopy(nullptr, station->changedValues));

  // The returned bytes are not needed here. ExportXML itself checks that the exports succeed.
  for (int32_t mode : {kModeCurrent, kModeChanged, kModeDevice}) ExportXML(*station, mode, true);

  EXPECT_TRUE(KVEqual(station->changedValues, before.get())) << CompactXML(station->changedValues);
  EXPECT_TRUE(station->HasChangeGroup("edit"));
  EXPECT_EQ(station->currentChangeGroup, "edit");
}

TEST(ConfigFileExport, ModesChooseTheValues) {
  auto station = LoadConfigStation();
  // The edit is pending only, so the device value stays "Office" and the modes can be told apart
  // by the name they export.
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Attic", kModeCurrent), 0);
  struct Case {
    int32_t mode;
    const char *name;  // null: absent
  } cases[] = {{kModeCurrent, "Attic"}, {kModeChanged, "Attic"}, {kModeDevice, "Office"}, {7, "Attic"}};
  // The mode given as the bare number 7 has to export the edited name like the current mode, and
  // not fail.
  for (const Case &c : cases) {
    KVOwned configuration;
    ASSERT_EQ(station->ExportConfiguration(configuration.out(), c.mode, false, kNow), 0) << c.mode;
    EXPECT_EQ(Text(Member(configuration.get(), "syNm")), c.name) << c.mode;
  }
  // Changed values only: what was not edited stays out, the header stays in.
  KVOwned changed;
  // raNA is a good probe because the fixture has it and this test does not edit it; the header has
  // to be written even though it is no edited value.
  ASSERT_EQ(station->ExportConfiguration(changed.out(), kModeChanged, false, kNow), 0);
  EXPECT_EQ(Member(changed.get(), "raNA"), nullptr);
  EXPECT_NE(Member(changed.get(), "CORVA-CONFIG"), nullptr);
}

TEST(ConfigFileRoundTrip, ProtectedFileReadsBackWithThePassword) {
  auto station = LoadConfigStation();
  std::string bytes = ExportXML(*station, kModeCurrent, true);

  // A new station with nothing loaded, so the values checked below can only come from the file.
  BaseStation imported;
  ASSERT_EQ(imported.ImportConfigurationData(bytes.data(), bytes.size(), true, kAdminPassword), 0);
  EXPECT_TRUE(imported.loadedFromFile);
  std::string text;
  // Imported values are read in device mode: the file takes the place of the device, and the last
  // check of this test confirms that nothing counts as a pending edit.
  ASSERT_EQ(imported.GetStringProperty(C("syPW"), &text, kModeDevice), 0);
  EXPECT_EQ(text, kAdminPassword);
  ASSERT_EQ(imported.GetStringProperty(C("syPR"), &text, kModeDevice), 0);
  EXPECT_EQ(text, "reader-secret");
  KVTypeRef value = nullptr;
  // Path parts are dictionary keys, and "[n]" is an array index counted from zero, so this is the
  // first access point of the second radio.
  ASSERT_EQ(imported.GetPropertyAtPath("WiFi.radios.[1].vaps.[0].raCr", &value, kModeDevice), 0);
  EXPECT_EQ(Text(value), "guest-password");
  ASSERT_EQ(imported.GetPropertyAtPath("WiFi.radios.[0].raS2", &value, kModeDevice), 0);
  EXPECT_EQ(Text(value), "radius-two");
  EXPECT_EQ(KVDictionaryGetCount(imported.changedValues), 0);
}

// Equal bytes need output without random or clock input. Both exports get the same fixed time, and
// the encryption depends only on the password and the plain text, since its counter block starts
// at zero.
TEST(ConfigFileRoundTrip, ExportImportExportGivesTheSameBytes) {
  for (bool protect : {false, true}) {
    auto station = LoadConfigStation();
    std::string first = ExportXML(*station, kModeCurrent, protect);
    BaseStation imported;
    // The password is passed for the unprotected file too, which has no part to open with it; the
    // import must succeed all the same.
    ASSERT_EQ(imported.ImportConfigurationData(first.data(), first.size(), true, kAdminPassword), 0)
        << protect;
    std::string second = ExportXML(imported, kModeCurrent, protect);
    EXPECT_EQ(first, second) << "protect " << protect;
  }
}

// Profiles hold the secrets too: whole in the protected part, without them in
// the clear. (Only a protected file carries the administration password the
// preparation builds them from, so only it round-trips byte for byte.)
TEST(ConfigFileRoundTrip, ProtectedProfiles) {
  auto station = LoadConfigStation();
  ASSERT_EQ(station->AddCapability(C("Prof")), 0);
  ASSERT_EQ(station->AddCapability(C("rsPr")), 0);
  // The station was derived once while loading, before these two capabilities were added, so it is
  // derived again with them in place.
  ASSERT_EQ(station->DeriveCapabilities(true), 0);
  ASSERT_EQ(station->GetProfileCount(), 1);
  std::string first = ExportXML(*station, kModeCurrent, true);

  KVOwned configuration;
  // Parsing takes no password, so the dictionary shows what a reader without one gets: the clear
  // part, with the protected part still encrypted.
  ASSERT_EQ(ParseConfigurationData(first.data(), first.size(), configuration.out(), nullptr), 0);
  KVOwned clearProfiles;
  // A table property such as Prof is stored encoded in the file and has to be decoded before its
  // members can be looked up.
  ASSERT_EQ(
      DecodeTableProperty(*station, C("Prof"), Member(configuration.get(), "Prof"), clearProfiles.out()), 0);
  KVTypeRef profile = KVArrayGetValueAtIndex(Member(clearProfiles.get(), "profiles"), 0);
  EXPECT_EQ(Text(Member(profile, "syNm")), "Office");
  // ASSERT, because the loop below looks up members in this profile.
  ASSERT_NE(Member(clearProfiles.get(), "restoreProfile"), nullptr);
  for (KVTypeRef snapshot : {profile, Member(clearProfiles.get(), "restoreProfile")}) {
    EXPECT_EQ(Member(snapshot, "syPW"), nullptr);
    EXPECT_EQ(Member(snapshot, "snRW"), nullptr);
    EXPECT_EQ(RadioSecretsIn(Member(snapshot, "WiFi")), "");
  }

  BaseStation imported;
  ASSERT_EQ(imported.ImportConfigurationData(first.data(), first.size(), true, kAdminPassword), 0);
  EXPECT_EQ(imported.GetProfileCount(), 1);
  KVTypeRef value = nullptr;
  // The clear copy of this profile has no syPW, so finding it here shows that the import puts the
  // protected profile values back into place.
  ASSERT_EQ(imported.GetPropertyAtPath("Prof.profiles.[0].syPW", &value, kModeDevice), 0);
  EXPECT_EQ(Text(value), kAdminPassword);
  EXPECT_EQ(ExportXML(imported, kModeCurrent, true), first);
}

TEST(ConfigFileImport, PasswordOfTheProtectedPart) {
  auto station = LoadConfigStation();
  std::string bytes = ExportXML(*station, kModeCurrent, true);
  // The wrong passwords are an empty one, a beginning of the right one, and one that differs only
  // in the case of its last letter. Null is not a wrong password: it means that none was offered,
  // so the import succeeds without opening the protected part.
  struct Case {
    const char *password;
    int32_t expected;
  } cases[] = {{"", kWrongPasswordErr},
               {"walnut", kWrongPasswordErr},
               {"walnut-admiN", kWrongPasswordErr},
               {kAdminPassword, 0},
               {nullptr, 0}};
  for (const Case &c : cases) {
    // A new station for each case, so one import cannot influence the next.
    BaseStation imported;
    EXPECT_EQ(imported.ImportConfigurationData(bytes.data(), bytes.size(), true, c.password), c.expected)
        << (c.password != nullptr ? c.password : "(none)");
  }
}

TEST(ConfigFileImport, WithoutPasswordTheProtectedPartIsIgnored) {
  auto station = LoadConfigStation();
  std::string bytes = ExportXML(*station, kModeCurrent, true);
  BaseStation imported;
  ASSERT_EQ(imported.ImportConfigurationData(bytes.data(), bytes.size(), true, nullptr), 0);
  KVTypeRef value = nullptr;
  // The lookup has to succeed with an empty text: leaving out the password is no error, neither at
  // import nor when the value is read.
  EXPECT_EQ(imported.GetProperty(C("syPW"), &value, kModeDevice), 0);
  EXPECT_EQ(Text(value), "");
  // The clear part is imported in full use, radio names included.
  ASSERT_EQ(imported.GetPropertyAtPath("WiFi.radios.[0].raNm", &value, kModeDevice), 0);
  EXPECT_EQ(Text(value), "Office 5");
  // The clear WiFi holds no radio secrets.
  EXPECT_EQ(RadioSecretsIn(Member(imported.deviceValues, "WiFi")), "");
}

// A file model holds no administration password when it was opened without
// the password of its protected part, or saved without protection; a part
// encrypted with an empty one no password opens. Saved protected, such a
// model writes no protected part when it has no secret to put there, cannot
// save the secrets it has, and with an administration password typed in is
// protected with it. It never writes a secret it was not given.
TEST(ConfigFileExport, ProtectingAFileModelWithoutAnAdministrationPassword) {
  auto station = LoadConfigStation();
  // The cases below hold references to these two strings, so they must stay alive and unchanged
  // while the loop runs.
  const std::string protectedFile = ExportXML(*station, kModeCurrent, true);
  const std::string clearFile = ExportXML(*station, kModeCurrent, false);
  // The clear file still contains secrets such as syPR but no administration password to encrypt
  // them with, so saving it protected fails with kAbsentErr. The protected file opened without its
  // password brought in no secrets, so saving works and writes no protected part, unless a typed
  // password gives it one to store.
  struct Case {
    const char *name;
    const std::string &file;
    const char *typedPassword;
    int32_t expected;
    bool protectedPart;
  } cases[] = {
      {"opened without its password", protectedFile, nullptr, 0, false},
      {"opened without its password, a password typed", protectedFile, "typed-admin", 0, true},
      {"saved without protection", clearFile, nullptr, kAbsentErr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BaseStation file;
    ASSERT_EQ(file.ImportConfigurationData(c.file.data(), c.file.size(), true, nullptr), 0);
    if (c.typedPassword) {
      // The typed password is a pending edit, and the export below uses the current mode, which
      // includes pending edits.
      ASSERT_EQ(file.SetStringProperty(C("syPW"), c.typedPassword, kModeCurrent), 0);
    }
    KVDataRef data = nullptr;
    ASSERT_EQ(file.ExportConfigurationXML(&data, kModeCurrent, true, kNow), c.expected);
    // Takes over the exported data before the loop can continue or an assertion can leave the
    // test, so the data is released on those paths as well.
    KVOwned saved(data);
    if (c.expected != 0) continue;
    KVOwned configuration;
    ASSERT_EQ(ParseConfigurationData(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)),
                                     configuration.out(), nullptr),
              0);
    EXPECT_EQ(Member(configuration.get(), "secureProperties") != nullptr, c.protectedPart);
    for (const char *code : {"syPW", "syPR", "snRW", "pePW"}) {
      EXPECT_EQ(Member(configuration.get(), code), nullptr) << code;
    }
    // Without a protected part there is nothing for a password to open, so reopening is tested
    // only for the typed one.
    if (!c.protectedPart) continue;
    BaseStation reopened;
    ASSERT_EQ(reopened.ImportConfigurationData(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)),
                                               true, c.typedPassword),
              0);
    std::string text;
    ASSERT_EQ(reopened.GetStringProperty(C("syPW"), &text, kModeDevice), 0);
    EXPECT_EQ(text, c.typedPassword);
    // Looks for the key and not for a text, because an empty syPR would also be an entry that the
    // model was not given.
    EXPECT_FALSE(KVDictionaryContainsKey(reopened.deviceValues, KVSTR("syPR"))) << "no secret it was not given";
  }
}

TEST(ConfigFileImport, ProductOfTheFileDescribesTheModel) {
  auto station = LoadConfigStation();
  // The header test finds 104 in the unedited fixture, so 114 in the imported station shows that
  // the number came through the file.
  ASSERT_EQ(station->SetIntProperty(C("syWD"), 114, kModeDevice), 0);
  std::string bytes = ExportXML(*station, kModeCurrent, false);
  BaseStation imported;
  ASSERT_EQ(imported.ImportConfigurationData(bytes.data(), bytes.size(), false, nullptr), 0);
  int32_t productId = 0;
  ASSERT_EQ(imported.GetIntProperty(C("syWD"), &productId, kModeCurrent), 0);
  EXPECT_EQ(productId, 114);
  // Importable codes only: never the administration password.
  KVTypeRef value = nullptr;
  ASSERT_EQ(imported.GetProperty(C("syNm"), &value, kModeDevice), 0);
  EXPECT_EQ(Text(value), "Office");
}

TEST(ConfigFileImport, FilesThatAreNotConfigurations) {
  // Text that is not a property list is malformed. A property list that parses but lacks something
  // required is "not found": an array as root, a dictionary without the header, a header alone,
  // or, in the last case, a header with syWD and fe01 but one required value short.
  struct Case {
    const char *text;
    int32_t expected;
  } cases[] = {
      {"", kMalformedErr},
      {"not a property list", kMalformedErr},
      {"<plist version=\"1.0\"><array/></plist>", kNotFoundErr},
      {"<plist version=\"1.0\"><dict><key>syNm</key><string>x</string></dict></plist>", kNotFoundErr},
      // The product id, feature word and flags are required.
      {"<plist version=\"1.0\"><dict><key>CORVA-CONFIG</key><data></data></dict></plist>", kNotFoundErr},
      {"<plist "
       "version=\"1.0\"><dict><key>CORVA-CONFIG</key><data></data><key>syWD</key><integer>104</integer>"
       "<key>fe01</key><integer>0</integer></dict></plist>",
       kNotFoundErr},
  };
  for (const Case &c : cases) {
    BaseStation station;
    EXPECT_EQ(station.ImportConfigurationData(c.text, strlen(c.text), true, nullptr), c.expected) << c.text;
  }
  BaseStation station;
  // A null configuration is a parameter error, distinct from the errors for bad content above.
  EXPECT_EQ(station.ImportConfiguration(nullptr, true, nullptr), kParamErr);
}

TEST(ConfigFileImport, ParseTellsOfTheProtectedPart) {
  auto station = LoadConfigStation();
  for (bool protect : {false, true}) {
    std::string bytes = ExportXML(*station, kModeCurrent, protect);
    KVOwned configuration;
    // Starts as the opposite of the expected answer, so a parse that leaves the flag untouched
    // fails the check.
    bool hasProtectedPart = !protect;
    ASSERT_EQ(ParseConfigurationData(bytes.data(), bytes.size(), configuration.out(), &hasProtectedPart), 0);
    EXPECT_EQ(hasProtectedPart, protect);
  }
  // "x" is no property list either, so this also shows that the missing output pointer is reported
  // ahead of the malformed text.
  EXPECT_EQ(ParseConfigurationData("x", 1, nullptr, nullptr), kParamErr);
}

// The protected part opens with the command-line tool alone: its key is the
// first 16 bytes of the password's SHA-1, its counter block zero.
TEST(ConfigFileProtection, OpenSSLDecryptsTheProtectedPart) {
  auto station = LoadConfigStation();
  KVOwned configuration;
  ASSERT_EQ(station->ExportConfiguration(configuration.out(), kModeCurrent, true, kNow), 0);
  KVTypeRef secure = Member(configuration.get(), "secureProperties");
  ASSERT_EQ(KVGetTypeID(secure), kKVDataTypeID);

  TempUserFolders folders;
  std::string encrypted = folders.root() + "/secure.bin", decrypted = folders.root() + "/secure.xml";
  // The whole data value is written out as it is: it is cipher text from the first byte, with
  // nothing in front to skip.
  WriteFile(encrypted, std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(secure)),
                                   static_cast<size_t>(KVDataGetLength(secure))));
  // printf adds no newline, which would change the hash. Of the 20 hash bytes, head keeps 16, and
  // od and tr turn them into the 32 hex digits that -K takes for AES-128. The -iv value is 16 zero
  // bytes in the same form.
  std::string command = "key=$(printf %s '" + std::string(kAdminPassword) +
                        "' | openssl dgst -sha1 -binary | head -c 16 | od -An -tx1 | tr -d ' \\n') && "
                        "openssl enc -d -aes-128-ctr -K \"$key\" -iv 00000000000000000000000000000000 -in '" +
                        encrypted + "' -out '" + decrypted + "'";
  // Counter mode has no padding or checksum, so openssl exits with 0 even for a wrong key. The
  // proof is that the output parses as XML below and holds the expected secrets.
  ASSERT_EQ(RunShell(command), 0) << command;

  std::string text = ReadFile(decrypted);
  KVOwned secrets;
  ASSERT_EQ(KVLXMLReadBytes(nullptr, text.data(), text.size(), secrets.out()), 0) << text;
  EXPECT_EQ(Text(Member(secrets.get(), "syPW")), kAdminPassword);
  EXPECT_EQ(Text(Member(secrets.get(), "snRW")), "community-rw");
  EXPECT_EQ(RadioSecretsIn(Member(secrets.get(), "WiFi")),
            "raCr raWE raSe raS2 raCr raWE raSe raS2 raCr raWE raSe");
}

TEST(ConfigFileProtection, PythonPlistlibReadsEveryExport) {
  auto station = LoadConfigStation();
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Attic", kModeCurrent), 0);
  TempUserFolders folders;
  std::string paths;
  int index = 0;
  // A braced list in a range loop needs one element type, hence the conversions to int32_t. Four
  // modes with and without protection give eight files, export-0.xml to export-7.xml.
  for (int32_t mode :
       {int32_t{kModeCurrent}, int32_t{kModeChanged}, int32_t{kModeDevice}, kExportChangeReport}) {
    for (bool protect : {false, true}) {
      std::string path = folders.root() + "/export-" + std::to_string(index++) + ".xml";
      WriteFile(path, ExportXML(*station, mode, protect));
      paths += " '" + path + "'";
    }
  }
  // The script stands between single quotes for the shell, so its own strings use double quotes. A
  // failed assertion or a file that does not load ends python3 with a nonzero code. A file passes
  // as a change report if it has "Changed", otherwise its header must be 32 bytes long.
  std::string command =
      "python3 -c 'import plistlib, sys\n"
      "for path in sys.argv[1:]:\n"
      "    with open(path, \"rb\") as f: root = plistlib.load(f)\n"
      "    assert isinstance(root, dict), path\n"
      "    assert \"Changed\" in root or len(root[\"CORVA-CONFIG\"]) == 32, path\n'" +
      paths;
  EXPECT_EQ(RunShell(command), 0);
}

// Five values are edited but four are reported as changed: syNm, syLo, syPR and WiFi. The fifth,
// ctim, appears under "Unchanged" with its new value.
TEST(ConfigFileChangeReport, ListsChangesWithoutSecrets) {
  auto station = LoadConfigStation();
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Attic", kModeCurrent), 0);
  ASSERT_EQ(station->SetStringProperty(C("syLo"), "Loft", kModeCurrent), 0);
  ASSERT_EQ(station->SetStringProperty(C("syPR"), "new-reader-secret", kModeCurrent), 0);
  // Editing one channel makes the whole WiFi value a change, so "Current" and "Previous" both
  // contain radios that need their secrets removed.
  ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[0].raCh", 40, kModeCurrent), 0);
  ASSERT_EQ(station->SetIntProperty(C("ctim"), 12345, kModeCurrent), 0);

  KVOwned report;
  ASSERT_EQ(station->ExportConfiguration(report.out(), kExportChangeReport, true, kNow), 0);
  KVTypeRef changed = Member(report.get(), "Changed");
  KVTypeRef unchanged = Member(report.get(), "Unchanged");
  EXPECT_EQ(KVDictionaryGetCount(changed), 4) << CompactXML(changed);
  EXPECT_EQ(
      CompactXML(Member(changed, "syNm")),
      "<dict><key>Current</key><string>Attic</string><key>Previous</key><string>Office</string></dict>");
  // A value that did not exist before has an empty dictionary as "Previous"; the key is not left
  // out.
  EXPECT_EQ(CompactXML(Member(changed, "syLo")),
            "<dict><key>Current</key><string>Loft</string><key>Previous</key><dict/></dict>");
  // An empty dictionary tells that a secret was changed without showing the old or the new value.
  EXPECT_EQ(CompactXML(Member(changed, "syPR")), "<dict/>");
  KVTypeRef wifi = Member(changed, "WiFi");
  EXPECT_EQ(RadioSecretsIn(Member(wifi, "Current")), "");
  EXPECT_EQ(RadioSecretsIn(Member(wifi, "Previous")), "");
  // Shows that the radios are still there, so the empty results above come from removed secrets
  // and not from a missing tree.
  EXPECT_NE(Member(Member(wifi, "Current"), "radios"), nullptr);

  // A changed code is listed on one side only. Unedited secrets are left out altogether, unlike a
  // changed secret, which keeps an empty entry.
  EXPECT_EQ(Member(unchanged, "syNm"), nullptr);
  EXPECT_EQ(Member(unchanged, "syPW"), nullptr);
  EXPECT_EQ(Member(unchanged, "snRW"), nullptr);
  // The clock is never reported as a change.
  EXPECT_EQ(Member(changed, "ctim"), nullptr);
  EXPECT_EQ(CompactXML(Member(unchanged, "ctim")), "<integer>12345</integer>");
  EXPECT_EQ(CompactXML(Member(unchanged, "raNA")), "<true/>");

  // Unchanged WiFi is shown without radio secrets too.
  auto untouched = LoadConfigStation();
  KVOwned plain;
  ASSERT_EQ(untouched->ExportConfiguration(plain.out(), kExportChangeReport, false, kNow), 0);
  KVTypeRef plainWiFi = Member(Member(plain.get(), "Unchanged"), "WiFi");
  ASSERT_NE(plainWiFi, nullptr);
  EXPECT_EQ(RadioSecretsIn(plainWiFi), "");
}

// Archive copies hold the change report: the profiles in it carry no secret.
TEST(ConfigFileChangeReport, ProfilesWithoutSecrets) {
  auto station = LoadConfigStation();
  ASSERT_EQ(station->AddCapability(C("Prof")), 0);
  ASSERT_EQ(station->AddCapability(C("bpli")), 0);
  // The profile holds secrets at two depths: syPW and snRW at its top, raCr and raSe inside a
  // radio. The names beside them have to survive.
  KVOwned profiles(ParseCompactXML(
      "<dict><key>currentProfile</key><integer>0</integer><key>profiles</key><array><dict>"
      "<key>name</key><string>Home</string><key>syNm</key><string>Office</string>"
      "<key>syPW</key><string>walnut-admin</string><key>snRW</key><string>community-rw</string>"
      "<key>WiFi</key><dict><key>radios</key><array><dict><key>raNm</key><string>Office</string>"
      "<key>raCr</key><data>cmFkaW8tcGFzc3dvcmQ=</data><key>raSe</key><string>radius-one</string>"
      "</dict></array></dict></dict></array></dict>"));
  // Set as a device value and not as an edit, so the report lists it under "Unchanged".
  ASSERT_EQ(station->SetProperty(C("Prof"), profiles.get(), kModeDevice), 0);
  station->profilesChanged = true;

  KVOwned report;
  ASSERT_EQ(station->ExportConfiguration(report.out(), kExportChangeReport, false, kNow), 0);
  KVTypeRef encoded = Member(Member(report.get(), "Unchanged"), "Prof");
  ASSERT_EQ(KVGetTypeID(encoded), kKVDataTypeID);
  KVOwned decoded;
  ASSERT_EQ(DecodeTableProperty(*station, C("Prof"), encoded, decoded.out()), 0);
  // WiFi comes before name although the input has them the other way round: the expected texts
  // list keys in byte order, capitals first.
  EXPECT_EQ(CompactXML(decoded.get()),
            "<dict><key>currentProfile</key><integer>0</integer><key>profiles</key><array><dict>"
            "<key>WiFi</key><dict><key>radios</key><array><dict><key>raNm</key><string>Office</string>"
            "</dict></array></dict><key>name</key><string>Home</string><key>syNm</key><string>Office</string>"
            "</dict></array></dict>");
}

// The changed value wins: syNm becomes "Attic" from "Current", not "Den" from "Previous" or "Old"
// from "Unchanged". syPR has no "Current" and is dropped, raNA is copied, and an empty header
// entry is added to mark the result as a configuration.
TEST(ConfigFileChangeReport, ConvertsToSettings) {
  KVOwned report(
      ParseCompactXML("<dict><key>Changed</key><dict>"
                      "<key>syNm</key><dict><key>Current</key><string>Attic</string><key>Previous</"
                      "key><string>Den</string></dict>"
                      "<key>syPR</key><dict/>"
                      "</dict><key>Unchanged</key><dict><key>raNA</key><true/><key>syNm</key><string>Old</"
                      "string></dict></dict>"));
  KVOwned settings(ConvertChangeReportToSettings(report.get()));
  EXPECT_EQ(CompactXML(settings.get()),
            "<dict><key>CORVA-CONFIG</key><string></string><key>raNA</key><true/>"
            "<key>syNm</key><string>Attic</string></dict>");
  // The header entry is added even when there are no settings to convert and "Unchanged" is
  // missing.
  KVOwned onlyChanged(ParseCompactXML("<dict><key>Changed</key><dict/></dict>"));
  KVOwned header(ConvertChangeReportToSettings(onlyChanged.get()));
  EXPECT_EQ(CompactXML(header.get()), "<dict><key>CORVA-CONFIG</key><string></string></dict>");
  // A null report and a root that is not a dictionary both give null and not an empty
  // configuration.
  EXPECT_EQ(ConvertChangeReportToSettings(nullptr), nullptr);
  KVOwned notReport(ParseCompactXML("<array/>"));
  EXPECT_EQ(ConvertChangeReportToSettings(notReport.get()), nullptr);
}

}  // namespace
