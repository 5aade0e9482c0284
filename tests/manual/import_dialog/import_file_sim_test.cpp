// Import Configuration File into a station read from the simulated station,
// with a file that needs no decision: after the write the station holds the
// file's settings; a file whose settings cannot be applied is told; a
// protected file opened without its password brings none of its passwords.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/password/password_request_dialog.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_format_builder.h"
#include "manual/config_file/configuration_file.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/handle/prepare_upload.h"
#include "station/files/config_file.h"
#include "station/model/key_paths.h"
#include "station/settings/wireless_keys.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/station_builder.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_READ_CONFIG_FILE_FAILED = 149;

// Settings of a file that differ from the station's: key path, text.
using FileEdits = std::vector<std::pair<const char *, const char *>>;
const FileEdits kRenamed = {{"syNm", "Imported"}, {"WiFi.radios.[0].raNm", "Granary"}};

class ImportFileSimTest : public LayoutSimTest {
 protected:
  // The station's own settings with the edits (by default another name and
  // network name), saved as a configuration file, its passwords protected
  // when protect is set, after edit changed its text.
  std::string SaveFile(const std::function<void(std::string *)> &edit = nullptr, const FileEdits &edits = kRenamed,
                       bool protect = false) {
    const std::string own = Exported(*session_, false);
    BaseStationConfigWin file;
    EXPECT_EQ(file.OpenConfigurationData(own.data(), own.size(), nullptr), 0);
    for (auto [path, text] : edits) EXPECT_EQ(file.SetStringAtPath(path, text), 0) << path;
    std::string text = Exported(file, protect);
    if (edit) edit(&text);
    const std::string path = files_.File("Imported.baseconfig");
    WriteFileText(path, text);
    file.Close();
    return path;
  }
  // The session's settings as the text of a configuration file.
  static std::string Exported(BaseStationConfigWin &from, bool protect) {
    KVDataRef data = nullptr;
    EXPECT_EQ(from.GetHandle()->model->ExportConfigurationXML(&data, kModeCurrent, protect,
                                                              UploadTime_At(1772366400, 0)),
              0);
    KVOwned owned(data);
    if (data == nullptr) return {};
    return std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                       static_cast<size_t>(KVDataGetLength(data)));
  }

  // The session's edits written; the station, restarted, read again.
  void WriteAndReadBack() {
    ASSERT_EQ(session_->WriteConfiguration(), 0);
    ASSERT_TRUE(station_.WaitForRestarts(++restarts_));
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  }

  // Continue with no password at the next prompt for a file's password.
  static void ContinueWithoutAPassword() {
    ui::test::OnNextModal([](CDialog *shown) {
      ASSERT_NE(dynamic_cast<PasswordRequestDialog *>(shown), nullptr);
      ui::test::Click(shown->GetDlgItem(IDOK));
    });
  }
  // The file imported; one that protects its passwords is opened with
  // Continue and no password at its prompt.
  void ImportWithoutItsPassword(const std::string &path, bool asks = true) {
    WendockAssistant assistant;  // asks for the file's password
    ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
    if (asks) ContinueWithoutAPassword();
    bool applied = false;
    ASSERT_EQ(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
    EXPECT_TRUE(applied);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }

  // The station becomes the office station of the fixtures (two radios, a
  // guest network with its password, RADIUS secrets), with every secret the
  // capabilities below let it hold.
  void ServeOfficeStation() {
    const char *root = std::getenv("WD_SOURCE_DIR");
    SimStore store;
    std::string failed;
    ASSERT_EQ(SimStore_Load(std::string(root ? root : ".") + "/tests/station/fixtures/config_station.plist", &store,
                            &failed),
              0)
        << failed;
    station_.SetStore(store);
    const std::string features = "wiPLsbDBGstNWPA-AES-802n802aSysLmDftMStowTHOsnCSUsDb";
    KVOwned feat(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(features.data()),
                              static_cast<int32_t>(features.size())));
    ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
    for (const char *code : kTextSecrets) {
      KVOwned text(KVStringCreateWithCString(nullptr, (std::string("station-") + code).c_str(),
                                             kKVStringEncodingUTF8));
      ASSERT_EQ(station_.SetProperty(CodeOf(code), text.get()), 0) << code;
    }
    KVOwned accounts;
    ASSERT_EQ(KVCreateFormatted(nullptr, accounts.out(), "{users=[{name=Alice;password=station-account;}]}"), 0);
    ASSERT_EQ(station_.SetProperty(C("usrd"), accounts.get()), 0);
    station_.SetPassword(std::string("walnut-admin"));
    session_->SetPassword("walnut-admin");
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  }
  // Every secret the station holds as read: the codes of kTextSecrets, the
  // accounts, and each secret member of every radio and access point
  // ("radio 1 vap 0 raCr"), with its value.
  using Secrets = std::map<std::string, std::string>;
  Secrets StationSecrets() {
    Secrets secrets;
    for (const char *code : kTextSecrets) secrets[code] = CompactXML(session_->GetValueAtPath(code, kModeDevice));
    secrets["usrd"] = CompactXML(session_->GetValueAtPath("usrd", kModeDevice));
    KVTypeRef wifi = session_->GetValueAtPath("WiFi", kModeDevice);
    KVTypeRef radios = KVIsDictionary(wifi) ? KVDictionaryGetValue(wifi, KVSTR("radios")) : nullptr;
    for (int32_t i = 0; i < KVArrayGetCount(radios); ++i) {
      KVTypeRef radio = KVArrayGetValueAtIndex(radios, i);
      const std::string where = "radio " + std::to_string(i);
      AddSecretMembers(radio, where, &secrets);
      KVTypeRef vaps = KVDictionaryGetValue(radio, KVSTR("vaps"));
      for (int32_t j = 0; j < KVArrayGetCount(vaps); ++j) {
        AddSecretMembers(KVArrayGetValueAtIndex(vaps, j), where + " vap " + std::to_string(j), &secrets);
      }
    }
    return secrets;
  }
  static void AddSecretMembers(KVTypeRef entry, const std::string &where, Secrets *secrets) {
    for (const char *member : {"raCr", "raWE", "raSe", "raS2"}) {
      KVOwned key(KVStringCreateWithCString(nullptr, member, kKVStringEncodingUTF8));
      KVTypeRef value = KVDictionaryGetValue(entry, key.get());
      if (value) (*secrets)[where + " " + member] = CompactXML(value);
    }
  }

  // The secrets held, after an import that gave the station a guest network
  // of that name on both radios with the password it held: its key made for
  // the name.
  static Secrets WithGuestNetworkNamed(Secrets held, const char *name) {
    std::vector<uint8_t> key;
    EXPECT_TRUE(WPAKeyFromPassphrase("guest-password", name, &key, nullptr));
    KVOwned keyData(KVDataCreate(nullptr, key.data(), static_cast<int32_t>(key.size())));
    held["radio 1 vap 0 raWE"] = CompactXML(keyData.get());
    for (const char *member : {"raCr", "raWE", "raSe"}) {
      held[std::string("radio 0 vap 0 ") + member] = held[std::string("radio 1 vap 0 ") + member];
    }
    return held;
  }

  static constexpr const char *kTextSecrets[] = {"syPR", "snRW", "snWW", "snRL", "snWL", "snCS",
                                                 "pePW", "fssp", "wbHP", "wbRP", "auNP"};
  TempFolder files_;
  size_t restarts_ = 0;
  size_t reads_ = 1;
};

TEST_F(ImportFileSimTest, TheFilesSettingsReachTheStation) {
  const std::string path = SaveFile();
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  bool applied = false;
  ASSERT_EQ(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
  EXPECT_TRUE(applied);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no decision, no dialog";
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_EQ(Text("WiFi.radios.[0].raNm"), "Granary");
}

// A file saved with its passwords protected, opened with Continue and no
// password: every setting of the file but those passwords. Imported, the
// file's other settings reach the station and the station keeps its own
// passwords (its administration password, its PPPoE password, its wireless
// password).
TEST_F(ImportFileSimTest, AProtectedFileOpenedWithoutItsPasswordLeavesTheStationsPasswords) {
  // The station with a WPA2 network of its own.
  const std::string features = std::string("RsINafupSySt") + "GstNNDeHWPA-AES-";
  KVOwned feat(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(features.data()),
                            static_cast<int32_t>(features.size())));
  ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  SetInt("WiFi.radios.[0].bsSM", 7);
  SetText("WiFi.radios.[0].bsSK", "station-wifi-pass");
  SetText("peUN", "orchard");
  SetText("pePW", "station-ppp-pass");
  WriteAndReadBack();
  ASSERT_EQ(Text("WiFi.radios.[0].bsSK"), "station-wifi-pass");

  // The file: another name and other passwords, protected by its own
  // administration password.
  const std::string path = SaveFile(nullptr,
                                    {{"syNm", "Imported"},
                                     {"syPW", "file-admin"},
                                     {"pePW", "file-ppp-pass"},
                                     {"WiFi.radios.[0].bsSK", "file-wifi-pass"}},
                                    true);

  WendockAssistant assistant;  // asks for the file's password
  std::vector<std::string> prompts;
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  ui::test::OnNextModal([&prompts](CDialog *shown) {
    auto *request = dynamic_cast<PasswordRequestDialog *>(shown);
    ASSERT_NE(request, nullptr);
    prompts.push_back(request->prompt.ToUtf8());
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  bool applied = false;
  ASSERT_EQ(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
  EXPECT_TRUE(applied);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(prompts, std::vector<std::string>{
                         "Enter a password for this settings file to view all settings and passwords. To view all "
                         "settings except for passwords, click Continue without entering a password."});
  // Read again with the station's own administration password, which the
  // write left alone.
  WriteAndReadBack();
  const std::vector<uint32_t> sent = station_.Script().Sets().back().codes;
  for (uint32_t code : {C("syPW"), C("pePW")}) {
    EXPECT_EQ(std::find(sent.begin(), sent.end(), code), sent.end()) << PropertyCodeToString(code);
  }
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_EQ(Text("pePW"), "station-ppp-pass");
  EXPECT_EQ(Int("WiFi.radios.[0].bsSM"), 7);
  EXPECT_EQ(Text("WiFi.radios.[0].bsSK"), "station-wifi-pass");
}

// The office station imports a file saved from it with other secrets and
// another guest network name, protected, opened with Continue and no
// password: the file's guest network name reaches the station, which keeps
// every secret it held, none of the file's, and its administration password;
// its guest network's key is made again for the new name, and the 5 GHz
// radio, which takes the guest network too, takes it with its password.
TEST_F(ImportFileSimTest, AProtectedFileOpenedWithoutItsPasswordLeavesEverySecretOfTheStation) {
  ServeOfficeStation();
  const Secrets held = StationSecrets();
  ASSERT_EQ(held.at("radio 1 vap 0 raCr"), "<string>guest-password</string>");
  ASSERT_NE(held.at("usrd").find("station-account"), std::string::npos);
  FileEdits edits = {{"syNm", "Imported"}, {"syPW", "file-admin"}, {"WiFi.radios.[1].bsGN", "Granary Guest"},
                     {"WiFi.radios.[1].bsGP", "file-guest-pass"}};
  for (const char *code : kTextSecrets) edits.emplace_back(code, "file-secret");
  const std::string path = SaveFile(nullptr, edits, true);

  ImportWithoutItsPassword(path);
  WriteAndReadBack();
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_EQ(Text("WiFi.radios.[1].bsGN"), "Granary Guest");
  const Secrets kept = StationSecrets();
  for (const auto &[where, value] : kept) EXPECT_EQ(value.find("file-"), std::string::npos) << where;
  EXPECT_EQ(kept, WithGuestNetworkNamed(held, "Granary Guest"));
}

// A protected file opened with Continue and no password, saved again with
// its passwords protected and without: neither holds a secret, for the one
// it came from showed none, and each, imported, leaves the station every
// secret it held.
TEST_F(ImportFileSimTest, AFileSavedFromOneOpenedWithoutItsPasswordHoldsNoSecret) {
  ServeOfficeStation();
  const Secrets held = StationSecrets();
  const std::string path = SaveFile(nullptr, {{"syNm", "Imported"}, {"syPW", "file-admin"}}, true);
  BaseStationConfigWin *read = nullptr;
  {
    WendockAssistant assistant;  // asks for the file's password
    ContinueWithoutAPassword();
    ASSERT_EQ(ReadConfigurationFile(path, &read), 0);
  }
  std::unique_ptr<BaseStationConfigWin> opened(read);
  for (bool protect : {false, true}) {
    SCOPED_TRACE(protect ? "protected" : "not protected");
    const std::string text = Exported(*opened, protect);
    KVOwned configuration;
    ASSERT_EQ(ParseConfigurationData(text.data(), text.size(), configuration.out(), nullptr), 0);
    std::vector<std::string> secrets;
    for (const char *key : {"syPW", "syPR", "snRW", "snWW", "snRL", "snWL", "snCS", "pePW", "fssp", "wbHP", "wbRP",
                            "auNP", "usrd", "secureProperties"}) {
      KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
      if (KVDictionaryContainsKey(configuration.get(), name.get())) secrets.push_back(key);
    }
    EXPECT_EQ(secrets, std::vector<std::string>{});
    const std::string savedPath = files_.File(protect ? "Saved protected.baseconfig" : "Saved.baseconfig");
    WriteFileText(savedPath, text);
    ImportWithoutItsPassword(savedPath, false);
    WriteAndReadBack();
    EXPECT_EQ(Text("syNm"), "Imported");
    EXPECT_EQ(StationSecrets(), WithGuestNetworkNamed(held, "Office Guest"));
  }
}

// A file saved from a station whose WAN configuration word carries bits of
// its own beside DHCP brings DHCP back to a station set by hand since, and
// the station keeps its own bits.
TEST_F(ImportFileSimTest, TheFilesWANMethodReachesTheStationBesideItsOwnBits) {
  const auto hold = [this](int32_t word) {
    KVOwned number;
    ASSERT_EQ(KVCreateFormatted(nullptr, number.out(), "%i", word), 0);
    ASSERT_EQ(station_.SetProperty(C("waCV"), number.get()), 0);
  };
  hold(0x34D);
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  const std::string path = SaveFile();
  hold(0x144D);
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 3));
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  bool applied = false;
  ASSERT_EQ(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 4));
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_EQ(Int("waCV"), 0x134D);
}

// The file opens, but its radio list gives the network name as a number,
// which the station refuses: the import fails with the alert of a file that
// cannot be read.
TEST_F(ImportFileSimTest, AFileWhoseSettingsAreRefusedIsToldAndFails) {
  const std::string path = SaveFile([](std::string *text) {
    const std::string top = "<dict>\n";
    size_t at = text->find(top);
    ASSERT_NE(at, std::string::npos);
    text->insert(at + top.size(),
                 "\t<key>WiFi</key>\n\t<dict><key>radios</key><array><dict>"
                 "<key>raNm</key><integer>7</integer></dict></array></dict>\n\n");
  });
  BaseStationConfigWin *read = nullptr;
  ASSERT_EQ(ReadConfigurationFile(path, &read), 0) << "the file itself opens";
  std::unique_ptr<BaseStationConfigWin> opened(read);

  std::string message = "(no alert)";
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  ui::test::OnNextModal([&message](CDialog *alert) {
    GetControlTextUTF8(alert, IDC_ERROR_MESSAGE, &message);
    alert->EndDialog(IDOK);
  });
  bool applied = false;
  EXPECT_NE(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
  EXPECT_TRUE(applied) << "the settings before the refused one are pending";
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert came";
  CString expected;
  expected.LoadString(IDS_READ_CONFIG_FILE_FAILED);
  EXPECT_EQ(message, expected.ToUtf8());
}

}  // namespace
