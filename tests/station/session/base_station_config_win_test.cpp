/*
 * Exercises a session without a station and with one opened from the exported configuration of a
 * fixture station, so no device is needed. The fixture edits that station before the export; the
 * tests then read and change values through the session and tell what the device holds
 * (kModeDevice) from the edits laid over it (kModeChanged). Edits must leave the device's values
 * alone, and closing or taking another station must not leave old values behind. State such as the
 * gate and the closed flag is read through SessionTestPeer.
 */
#include "station/session/base_station_config_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/handle/prepare_upload.h"
#include "station/validation/page_paths.h"
#include "tests/station/settings/settings_station_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

// Both lists are parsed as input and also compared character by character with CompactXML output,
// so they must stay in compact form without added white space.
constexpr char kIgnoredNone[] = "<dict><key>problems</key><array/></dict>";
constexpr char kIgnoredOne[] =
    "<dict><key>problems</key><array><dict><key>code</key><string>gErA</string></dict></array></dict>";

// A session opened from the settings of a dual-band fixture, as the program
// opens a saved configuration.
class SessionSettingsTest : public ::testing::Test {
 protected:
  // A test that needs other device values calls Open again, which opens the same session a second
  // time over this plain one.
  void SetUp() override { Open([](BaseStation &) {}); }

  // The edit runs before the export, so what it sets with kModeDevice reaches the session as a
  // value of the device and not as an unsaved edit. A failed ASSERT in here leaves only this
  // function; the calling test runs on.
  template <typename Edit>
  void Open(Edit edit) {
    std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
    // The last three bytes of this address come back in the default network name, as "abcdef", and
    // in the RadioMAC checks.
    ASSERT_EQ(station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
    edit(*station);
    KVTypeRef exported = nullptr;
    ASSERT_EQ(station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
    // The export is released when Open returns, while the tests go on reading the session, so the
    // session must not depend on the caller's reference.
    KVOwned owned(exported);
    ASSERT_EQ(session_.OpenWithSettings(exported), 0);
  }

  BaseStationConfigWin session_;
};

// A new session must not hold its own gate or have a poll pending, or the first operation would
// find it busy.
TEST(BaseStationConfigWinTest, ConstructedIdleWithoutStation) {
  BaseStationConfigWin session;
  EXPECT_EQ(session.GetHandle(), nullptr);
  EXPECT_TRUE(SessionTestPeer::IsIdle(session));
  EXPECT_FALSE(SessionTestPeer::Gate(session).IsPollerHeld());
  EXPECT_FALSE(SessionTestPeer::PollRequested(session));
}

TEST(BaseStationConfigWinTest, AccessWithoutStation) {
  BaseStationConfigWin session;
  int32_t number = 7;
  std::string text = "left over";
  bool flag = false;
  EXPECT_EQ(session.GetIntAtPath("syWD", &number), kBadArgumentErr);
  // Unlike the number and flag reads, a string read without a station succeeds and clears the
  // text, so a caller sees an empty string and not what was left over.
  EXPECT_EQ(session.GetStringAtPath("syNm", &text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(session.GetBool(C("dhEn"), flag), kBadArgumentErr);
  EXPECT_EQ(session.SetValueAtPath("syNm", KVSTR("x")), kBadArgumentErr);
  EXPECT_EQ(session.GetValue(C("syNm")), nullptr);
  EXPECT_FALSE(session.HasUnsavedChanges());
  EXPECT_EQ(session.GetPagePathForCode(C("syNm")), nullptr);
  EXPECT_EQ(session.RestartDevice(), kBadArgumentErr);
  // The unconfigured state is answered from the cached flags, so bit 0x40 is enough even though
  // there is no station to ask.
  SessionTestPeer::SetCachedFlags(session, 0x40);
  EXPECT_TRUE(session.IsUnconfigured());
}

TEST(BaseStationConfigWinTest, AStationLackingValuesKeepsNothingOfTheStationBefore) {
  // This station has a value for everything checked below, so anything the second SetDevice fails
  // to reset shows up as a value of the first.
  BaseStation full;
  ASSERT_EQ(full.SetIntProperty(C("syWD"), 120, kModeDevice), 0);
  ASSERT_EQ(full.SetStringProperty(C("syVs"), "7.6.1", kModeDevice), 0);
  ASSERT_EQ(full.SetStringProperty(C("syNm"), "Attic", kModeDevice), 0);
  ASSERT_EQ(full.SetStringProperty(C("raMA"), "00:11:24:AB:CD:EF", kModeDevice), 0);
  ASSERT_EQ(full.SetStringProperty(C("waMA"), "00:11:24:AB:CD:F0", kModeDevice), 0);
  ASSERT_EQ(full.SetIntProperty(C("syFl"), 0x40, kModeDevice), 0);
  ASSERT_EQ(full.AddAddress("127.0.0.1", 5009), 0);
  full.interfaceName = "veth0";
  full.sessionPassword = "attic";
  // Advertised with a name, a radio and an address only.
  BaseStation sparse;
  ASSERT_EQ(sparse.SetStringProperty(C("syNm"), "Den", kModeDevice), 0);
  ASSERT_EQ(sparse.SetStringProperty(C("raMA"), "00:11:24:00:00:01", kModeDevice), 0);
  ASSERT_EQ(sparse.AddAddress("127.0.0.2", 5009), 0);

  BaseStationConfigWin session;
  ASSERT_EQ(session.SetDevice(&full), 0);
  // The error does not stop the work: name, address and radio MAC of the sparse station must still
  // be taken over, and the missing values reset.
  EXPECT_NE(session.SetDevice(&sparse), 0) << "the first missing value is told";
  EXPECT_EQ(session.Name(), "Den");
  EXPECT_EQ(session.Address(), sparse.AddressText());
  EXPECT_NE(session.Address(), full.AddressText());
  // The sparse station carries no session password, so the session falls back to the factory
  // password and must not keep "attic".
  EXPECT_EQ(session.Password(), StationConstants_Get()->factoryPassword);
  EXPECT_EQ(session.ProductId(), 0);
  EXPECT_EQ(session.FirmwareVersion(), "");
  EXPECT_EQ(session.InterfaceName(), "");
  EXPECT_EQ(session.CachedFlags(), 0u);
  // 0x01 ends the sparse station's radio address; a MAC left from the first station would end in
  // 0xEF.
  EXPECT_EQ(session.RadioMAC()[5], 0x01);
  const uint8_t none[6] = {};
  EXPECT_EQ(std::memcmp(session.WanMAC(), none, sizeof none), 0) << "the WAN MAC of the station before";
}

TEST_F(SessionSettingsTest, TypedReadsReportTypeAbsenceAndWidth) {
  // 70000 lies above 32767, the largest int16_t, so the 16-bit read below must report kTooLongErr
  // while the 32-bit read returns the number whole.
  ASSERT_EQ(session_.SetIntAtPath("dhLe", 70000), 0);
  ASSERT_EQ(session_.SetValue(C("syCt"), KVSTR("basement")), 0);
  int32_t number = 0;
  int16_t small = 0;
  EXPECT_EQ(session_.GetIntAtPath("syCt", &number), kBadArgumentErr);
  EXPECT_EQ(session_.GetIntAtPath("dhLe.none", &number), kAbsentErr);
  EXPECT_EQ(session_.GetInt16AtPath("dhLe", &small), kTooLongErr);
  EXPECT_EQ(session_.GetIntAtPath("dhLe", &number), 0);
  EXPECT_EQ(number, 70000);
  // Reading with kModeChanged finds the number because SetIntAtPath stored it as an edit.
  EXPECT_EQ(session_.GetInt(C("dhLe"), &number, kModeChanged), 0);

  std::string text;
  // A string read converts a number to its decimal text, while a number read of the string
  // "basement" above is refused.
  EXPECT_EQ(session_.GetString(C("dhLe"), text), 0);
  EXPECT_EQ(text, "70000");

  // A number counts by its low byte; 256 reads as false.
  bool flag = true;
  ASSERT_EQ(session_.SetInt(C("dhLe"), 256), 0);
  EXPECT_EQ(session_.GetBool(C("dhLe"), flag), 0);
  EXPECT_FALSE(flag);
  ASSERT_EQ(session_.SetBool(C("wbEn"), true), 0);
  // This compares the object itself: SetBool must store the boolean constant, not a number that
  // merely reads as true.
  EXPECT_EQ(session_.GetValue(C("wbEn")), kKVBooleanTrue);
  EXPECT_EQ(session_.GetBool(C("wbEn"), flag), 0);
  EXPECT_TRUE(flag);
  // Another type leaves the flag as it was.
  flag = true;
  // The call returns 0 although nothing was read, so a caller has to give the flag its default
  // before asking.
  EXPECT_EQ(session_.GetBool(C("syCt"), flag), 0);
  EXPECT_TRUE(flag);
}

TEST_F(SessionSettingsTest, PagePathsAfterOpeningAndNoneAfterClose) {
  // A dictionary merges equal keys, so an entry that was dropped or overwritten while the table
  // was built would make the count fall short.
  EXPECT_EQ(KVDictionaryGetCount(SessionTestPeer::PagePaths(session_)), static_cast<int32_t>(kPagePathCount));
  struct Case {
    uint32_t code;
    const char *path;
  } cases[] = {
      {C("syVs"), "Wendock.Summary"},
      {C("bsSK"), "Wendock.Wireless"},
      {C("6NSb"), "Internet.TCPIP"},
      {C("usrd"), "Drives.Accounts"},
      {C("upAv"), "Wendock.Summary.Version"},
  };
  for (const Case &c : cases) {
    const char *path = session_.GetPagePathForCode(c.code);
    ASSERT_NE(path, nullptr) << c.path;
    EXPECT_STREQ(path, c.path);
  }
  // An unknown code gets a null pointer, not some default page, so callers must check before using
  // the path.
  EXPECT_EQ(session_.GetPagePathForCode(C("zzzz")), nullptr);
  session_.Close();
  // The same code had a path before the close, so the null shows that the table went with the
  // station.
  EXPECT_EQ(session_.GetPagePathForCode(C("syVs")), nullptr);
}

TEST_F(SessionSettingsTest, CloseTwiceDoesTheWorkOnce) {
  session_.Close();
  EXPECT_TRUE(SessionTestPeer::IsClosed(session_));
  EXPECT_EQ(session_.GetHandle(), nullptr);
  // The first Close gave the gate back; a second one must not take it.
  session_.Close();
  EXPECT_TRUE(SessionTestPeer::IsIdle(session_));
  // Opening again clears closed, so the next Close works again.
  Open([](BaseStation &) {});
  // If the closed flag stayed set here, the Close that follows would count as a repeat and leave
  // the handle in place.
  EXPECT_FALSE(SessionTestPeer::IsClosed(session_));
  session_.Close();
  EXPECT_EQ(session_.GetHandle(), nullptr);
}

TEST_F(SessionSettingsTest, IgnoredProblemsNeedTheList) {
  // An ignore list without its problems array.
  Open([](BaseStation &station) {
    KVOwned empty(ParseCompactXML("<dict/>"));
    ASSERT_EQ(station.SetProperty(C("syIg"), empty.get(), kModeDevice), 0);
  });
  // The missing problems array is not created on demand: the change is refused, and the query
  // below treats the problem as not ignored.
  EXPECT_EQ(session_.SetProblemIgnored(C("ktTS"), true), kNotFoundErr);
  EXPECT_FALSE(session_.IsProblemIgnored(C("ktTS")));

  Open([](BaseStation &station) {
    KVOwned list(ParseCompactXML(kIgnoredOne));
    ASSERT_EQ(station.SetProperty(C("syIg"), list.get(), kModeDevice), 0);
  });
  ASSERT_EQ(session_.SetProblemIgnored(C("ktTS"), true), 0);
  // Ignoring a problem twice succeeds but must not add a second entry; the expected XML below
  // holds ktTS once.
  ASSERT_EQ(session_.SetProblemIgnored(C("ktTS"), true), 0);
  EXPECT_TRUE(session_.IsProblemIgnored(C("ktTS")));
  EXPECT_TRUE(session_.HasUnsavedChanges());
  // The edit is a full copy of the list, with the device's gErA first and ktTS appended, because
  // an edit replaces the whole value of syIg.
  EXPECT_EQ(CompactXML(session_.GetValue(C("syIg"), kModeChanged)),
            "<dict><key>problems</key><array><dict><key>code</key><string>gErA</string></dict>"
            "<dict><key>code</key><string>ktTS</string></dict></array></dict>");
  // Clearing the mark removes an entry that came from the device, but only in the edited copy.
  ASSERT_EQ(session_.SetProblemIgnored(C("gErA"), false), 0);
  EXPECT_FALSE(session_.IsProblemIgnored(C("gErA")));
  // The device's list is untouched.
  EXPECT_EQ(CompactXML(session_.GetValue(C("syIg"), kModeDevice)), kIgnoredOne);
}

TEST_F(SessionSettingsTest, SnapshotSeesLaterEditsUntilDropped) {
  // Without a snapshot there is nothing to compare with, and the answer is false, not an error.
  EXPECT_FALSE(session_.EditsChangedSinceSnapshot());
  session_.SaveEditsSnapshot();
  EXPECT_FALSE(session_.EditsChangedSinceSnapshot());
  // A second save replaces the first, so the comparison runs against the latest snapshot, still
  // taken before the edit below.
  session_.SaveEditsSnapshot();
  ASSERT_EQ(session_.SetString(C("syCt"), "attic"), 0);
  EXPECT_TRUE(session_.EditsChangedSinceSnapshot());
  // Asking again gives the same answer until the snapshot is dropped.
  EXPECT_TRUE(session_.EditsChangedSinceSnapshot());
  session_.DropEditsSnapshot();
  // The edit to syCt still stands; the answer is false because the snapshot is gone.
  EXPECT_FALSE(session_.EditsChangedSinceSnapshot());
  session_.SetProfilePromptDone(true);
  // Discarding clears the edits and also the mark that the profile prompt was done, so the prompt
  // can come up again.
  EXPECT_EQ(session_.DiscardChanges(), 0);
  EXPECT_FALSE(session_.ProfilePromptDone());
  EXPECT_FALSE(session_.HasUnsavedChanges());
}

TEST_F(SessionSettingsTest, ValueInDictionaryEditsACopy) {
  // The dictionary must already exist: a code without a value gives kAbsentErr, and no new
  // dictionary is made for it.
  EXPECT_EQ(session_.SetValueInDictionary(C("zzzz"), "problems", KVSTR("x")), kAbsentErr);
  Open([](BaseStation &station) {
    KVOwned list(ParseCompactXML(kIgnoredNone));
    ASSERT_EQ(station.SetProperty(C("syIg"), list.get(), kModeDevice), 0);
  });
  ASSERT_EQ(session_.SetValueInDictionary(C("syIg"), "note", KVSTR("kept")), 0);
  EXPECT_EQ(CompactXML(session_.GetValue(C("syIg"), kModeChanged)),
            "<dict><key>note</key><string>kept</string><key>problems</key><array/></dict>");
  // Had the key been written into the shared dictionary, the device's value would show the note
  // too, and discarding the edit could not undo it.
  EXPECT_EQ(CompactXML(session_.GetValue(C("syIg"), kModeDevice)), kIgnoredNone);
}

TEST_F(SessionSettingsTest, IdentityAndDefaultNetworkName) {
  EXPECT_EQ(session_.RadioMAC()[3], 0xAB);
  EXPECT_EQ(session_.RadioMAC()[5], 0xEF);
  // The product number comes from the fixture file, so the test asks only that one was found.
  EXPECT_NE(session_.ProductId(), 0);
  std::string name;
  session_.GetDefaultNetworkName(name);
  // The suffix is the last three bytes of the radio address in lower-case hex: AB:CD:EF gives
  // "abcdef".
  EXPECT_EQ(name, "Corva Network abcdef");
}

TEST(SessionDataTest, ProtectedConfigurationDataNeedsItsPassword) {
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  ASSERT_EQ(station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
  // The station's own password is the one the exported file asks for when it is opened below.
  ASSERT_EQ(station->SetStringProperty(C("syPW"), "hedgehog", kModeDevice), 0);
  KVDataRef data = nullptr;
  ASSERT_EQ(station->ExportConfigurationXML(&data, kModeCurrent, true, UploadTime_At(1700000000, 0)), 0);
  KVOwned owned(data);
  // The pointer leads into data, which owned keeps alive for both sessions opened below.
  const uint8_t *bytes = KVDataGetBytePtr(data);
  size_t size = static_cast<size_t>(KVDataGetLength(data));

  BaseStationConfigWin session;
  EXPECT_EQ(session.OpenConfigurationData(bytes, size, KVSTR("badger")), kWrongPasswordErr);
  // A missing and an empty password give the same error as a wrong one, so a caller can ask for
  // the password again in each case.
  EXPECT_EQ(session.OpenConfigurationData(bytes, size, nullptr), kWrongPasswordErr);
  EXPECT_EQ(session.OpenConfigurationData(bytes, size, KVSTR("")), kWrongPasswordErr);
  // The failed attempts leave no half-opened station, and the same session can then open the file
  // with the right password.
  EXPECT_EQ(session.GetHandle(), nullptr);
  ASSERT_EQ(session.OpenConfigurationData(bytes, size, KVSTR("hedgehog")), 0);
  EXPECT_TRUE(session.IsFromConfigurationFile());
  EXPECT_EQ(session.RadioMAC()[5], 0xEF);
  std::string password;
  EXPECT_EQ(session.GetString(C("syPW"), password), 0);
  EXPECT_EQ(password, "hedgehog");

  // Left closed, the protected part gives none of its secrets; the rest of
  // the file is there.
  BaseStationConfigWin withoutSecrets;
  ASSERT_EQ(withoutSecrets.OpenConfigurationDataWithoutSecrets(bytes, size), 0);
  EXPECT_EQ(withoutSecrets.RadioMAC()[5], 0xEF);
  EXPECT_FALSE(withoutSecrets.DeviceReported(C("syPW")));
  std::string name;
  EXPECT_EQ(withoutSecrets.GetString(C("syNm"), name), 0);
  EXPECT_FALSE(name.empty());
  KVTypeRef radio = withoutSecrets.GetValueAtPath("WiFi.radios.[0]", kModeDevice);
  ASSERT_TRUE(KVIsDictionary(radio));
  // The same radio from the unlocked session serves as a control: it shows that the file does hold
  // raCr and raWE, so their absence above comes from the part left closed.
  KVTypeRef opened = session.GetValueAtPath("WiFi.radios.[0]", kModeDevice);
  EXPECT_FALSE(KVDictionaryContainsKey(radio, KVSTR("raCr")));
  EXPECT_FALSE(KVDictionaryContainsKey(radio, KVSTR("raWE")));
  EXPECT_TRUE(KVDictionaryContainsKey(opened, KVSTR("raCr"))) << "opened with the password";
  EXPECT_TRUE(KVDictionaryContainsKey(opened, KVSTR("raWE"))) << "opened with the password";
}

TEST_F(SessionSettingsTest, FactoryDefaultsBecomeEdits) {
  Open([](BaseStation &station) {
    ASSERT_EQ(station.SetStringProperty(C("dhBg"), "10.0.1.2", kModeDevice), 0);
  });
  // Opening must not count as an edit, otherwise the check after ApplyFactoryDefaults would prove
  // nothing.
  ASSERT_FALSE(session_.HasUnsavedChanges());
  ASSERT_EQ(session_.ApplyFactoryDefaults(), 0);
  EXPECT_TRUE(session_.HasUnsavedChanges());
  std::string name;
  EXPECT_EQ(session_.GetStringAtPath("WiFi.radios.[0].raNm", &name), 0);
  EXPECT_EQ(name, "Corva Network abcdef");
}

// The source station knows only the older list acTa, while the target supports tACL. Copying
// converts the list inside the source's model first, so the source gains the capability and the
// table too.
TEST_F(SessionSettingsTest, OlderAccessListIsCarriedAsATimedAccessTable) {
  BaseStationConfigWin source;
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  ASSERT_EQ(station->SetStringProperty(C("raMA"), "02:00:00:12:34:56", kModeDevice), 0);
  KVTypeRef exported = nullptr;
  ASSERT_EQ(station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
  KVOwned owned(exported);
  ASSERT_EQ(source.OpenWithSettings(exported), 0);
  // A reference into the open handle; it stays usable only as long as source is not closed.
  BaseStation &from = *source.GetHandle()->model;
  ASSERT_EQ(from.RemoveCapability(C("tACL")), 0);
  ASSERT_EQ(session_.GetHandle()->model->AddCapability(C("tACL")), 0);
  KVOwned macList(ParseCompactXML(
      "<array><dict><key>PeerMAC</key><data>AhEiM0RV</data><key>Description</key><string>Den</string></dict>"
      "</array>"));
  ASSERT_EQ(from.SetProperty(C("acTa"), macList.get(), kModeCurrent), 0);
  // The [*] path sets the value for the radios together; the conversion must turn this 1 into the
  // 3 read back below.
  ASSERT_EQ(from.SetIntAtPath("WiFi.radios.[*].bsAT", 1, kModeCurrent), 0);

  KVTypeRef codes = nullptr;
  ASSERT_EQ(session_.CopyTablesFrom(&source, &codes), 0);
  // The caller owns the array of copied codes and has to release it.
  KVOwned ownedCodes(codes);
  ASSERT_GT(KVArrayGetCount(codes), 0);
  EXPECT_STREQ(KVStringGetCStringPtr(KVArrayGetValueAtIndex(codes, 0), kKVStringEncodingUTF8), "tACL");
  EXPECT_TRUE(from.HasCapability(C("tACL")));
  int32_t kind = 0;
  EXPECT_EQ(from.GetIntAtPath("WiFi.radios.[*].bsAT", &kind, kModeCurrent), 0);
  EXPECT_EQ(kind, 3);
  // The catch-all entry, then the one station of the list.
  std::string description;
  EXPECT_EQ(from.GetStringAtPath("tACL.entries.[1].description", &description, kModeCurrent), 0);
  EXPECT_EQ(description, "Den");
}

}  // namespace
