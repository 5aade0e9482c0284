// Save Configuration File on a session read from the simulated station:
// the proposed name, the encryption box and its text, what the file holds
// for each choice, and a failed write that keeps the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/display/product_names.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/strings/shared_resource_wrangler.h"
#include "manual/sheet/config_file_dialog.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/common/station_errors.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// Drives the save command from end to end: a test sets values in the session, queues a handler for
// the file dialog, and lets the sheet run its save. The handler works the dialog's box and name
// field and accepts or cancels. What is left on disk is then read back, as raw bytes or through a
// second configuration window, and compared with the session. The sheet only borrows the session,
// which the base fixture owns, so edits made just before a save are what the dialog and the file
// show.
constexpr UINT kConfigFileWriteError = 148;

std::string Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConfigFileSaveTest : public LayoutSimTest {
 protected:
  void SetUp() override {
    LayoutSimTest::SetUp();
    sheet_ = std::make_unique<ManualConfigSheet>();
    sheet_->SetSession(session_.get());
  }
  // The sheet holds a plain pointer to the session from SetUp, so it goes before the base fixture
  // takes the session down.
  void TearDown() override {
    sheet_.reset();
    LayoutSimTest::TearDown();
  }
  // The handler is queued first because the save call does not return until the dialog is closed.
  // A handler still pending afterwards means that no dialog came up.
  void Save(const std::function<void(CDialog *shown)> &handler) {
    ui::test::OnNextModal([&handler](CDialog *shown) { handler(shown); });
    sheet_->OnSaveConfigurationFile();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  static CString ShownText(CDialog *shown) {
    CString text;
    GetControlText(shown, IDC_ENCRYPT_PASSWORDS_TEXT, &text);
    return text;
  }
  CString EncryptedText() {
    std::string text;
    LocalizedStringWithProductName(session_.get(), kGeneralTextsTable, CString("SaveSecuritySettingsDescription"),
                                   &text);
    return CString(text.c_str());
  }
  // The file as a configuration window opens it: 0, or the error.
  static int32_t Open(const std::string &path, std::string *stationName) {
    BaseStationConfigWin *opened = nullptr;
    const int32_t err = ReadConfigurationFile(path, &opened);
    if (err != 0) return err;
    // Ownership is taken only after a successful read; on an error the function has already
    // returned the code.
    std::unique_ptr<BaseStationConfigWin> owned(opened);
    return owned->GetString(C("syNm"), *stationName);
  }

  TempFolder files_;
  std::unique_ptr<ManualConfigSheet> sheet_;
};

// A slash would name a folder here, as a colon would elsewhere.
TEST_F(ConfigFileSaveTest, ProposesTheStationNameWithoutColonsOrSlashes) {
  const std::pair<const char *, std::u16string> cases[] = {
      {"Office:1", u"Office1.baseconfig"}, {":a:b:", u"ab.baseconfig"}, {"", u"untitled.baseconfig"},
      {"Office/1", u"Office1.baseconfig"}, {"/:", u"untitled.baseconfig"}};
  // ":a:b:" loses three colons and becomes "ab". "/:" loses both its characters, which leaves
  // nothing, so it gets "untitled" just as the empty name does.
  for (const auto &[name, proposed] : cases) {
    SetText("syNm", name);
    Save([&proposed = proposed](CDialog *shown) {
      EXPECT_EQ(ui::test::ShownFileName(shown), proposed);
      ui::test::CancelFileDialog(shown);
    });
  }
}

TEST_F(ConfigFileSaveTest, TheTextFollowsTheBox) {
  Save([this](CDialog *shown) {
    CWnd *box = shown->GetDlgItem(IDC_ENCRYPT_PASSWORDS_BOX);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetCheckState(shown, IDC_ENCRYPT_PASSWORDS_BOX), BST_CHECKED);
    EXPECT_EQ(ShownText(shown), EncryptedText());
    const RECT text = ControlRectInParent(shown->GetDlgItem(IDC_ENCRYPT_PASSWORDS_TEXT));
    CRect client;
    shown->GetClientRect(&client);
    // The dialog ends 20 pixels below the text, so a text that needs more height has to move the
    // bottom edge with it.
    EXPECT_EQ(client.bottom, text.bottom + 20);
    EXPECT_TRUE(ui::test::Screenshot(shown, ScreenshotFile("config_file_save.png")));

    ui::test::Click(box);
    EXPECT_EQ(ShownText(shown), LocalizedText(kGeneralTextsTable, "SaveSecuritySettingsNotEncrypted"));
    ui::test::Click(box);
    EXPECT_EQ(ShownText(shown), EncryptedText());
    ui::test::CancelFileDialog(shown);
  });
}

TEST_F(ConfigFileSaveTest, TheBoxAloneDecidesWhetherPasswordsAreEncrypted) {
  SetText("syNm", "Office:1");
  struct Case {
    const char *file;
    bool cleared;
    bool encrypted;
  };
  // Each extension is paired with both states of the box, so an extension that influenced the
  // encryption would fail one of the four cases.
  for (const Case &c : {Case{"ticked.baseconfig", false, true}, Case{"ticked.xml", false, true},
                        Case{"cleared.baseconfig", true, false}, Case{"cleared.xml", true, false}}) {
    const std::string path = files_.File(c.file);
    Save([&c, &path](CDialog *shown) {
      // The box starts ticked, so a single click clears it.
      if (c.cleared) ui::test::Click(shown->GetDlgItem(IDC_ENCRYPT_PASSWORDS_BOX));
      ui::test::AcceptFileName(shown, Utf8ToUtf16(path));
    });
    std::string name;
    // Open hands over no password, so the wrong-password error is what tells an encrypted file
    // from a plain one.
    EXPECT_EQ(Open(path, &name), c.encrypted ? kWrongPasswordErr : 0) << c.file;
    if (!c.encrypted) {
      EXPECT_EQ(name, "Office:1");
    }
  }
}

// Saved with edits pending and opened again (encrypted: with the password),
// the file exports exactly what the session did; the encrypted one also
// keeps the station's password.
TEST_F(ConfigFileSaveTest, AFileOpenedAgainHoldsEverySettingWithThePendingEdits) {
  SetText("syNm", "Office");
  SetText("syPW", "walnut7");
  auto exported = [](BaseStationConfigWin *from) {
    KVOwned configuration;
    // Both exports get the same fixed time, so the moment of the call cannot make them differ.
    EXPECT_EQ(from->GetHandle()->model->ExportConfiguration(configuration.out(), kModeCurrent, false,
                                                            UploadTime_At(1772366400, 0)),
              0);
    return configuration.get() ? CompactXML(configuration.get()) : std::string();
  };
  const std::string expected = exported(session_.get());
  // A failed export gives an empty string, and two empty strings would compare as equal further
  // down; this stops the test before that.
  ASSERT_NE(expected.find("Office"), std::string::npos);
  for (bool encrypt : {true, false}) {
    const std::string path = files_.File(encrypt ? "encrypted.baseconfig" : "plain.baseconfig");
    Save([encrypt, &path](CDialog *shown) {
      if (!encrypt) ui::test::Click(shown->GetDlgItem(IDC_ENCRYPT_PASSWORDS_BOX));
      ui::test::AcceptFileName(shown, Utf8ToUtf16(path));
    });
    const std::string bytes = Bytes(path);
    BaseStationConfigWin opened;
    KVOwned password(KVStringCreateWithCString(nullptr, "walnut7", kKVStringEncodingUTF8));
    ASSERT_EQ(opened.OpenConfigurationData(bytes.data(), bytes.size(), encrypt ? password.get() : nullptr), 0)
        << path;
    EXPECT_EQ(exported(&opened), expected) << path;
    std::string stationPassword;
    opened.GetString(C("syPW"), stationPassword);
    // The plain file opens without a password and gives back an empty station password, while
    // every other exported setting still has to match.
    EXPECT_EQ(stationPassword, encrypt ? "walnut7" : "") << path;
  }
}

TEST_F(ConfigFileSaveTest, AFailedWriteAlertsAndKeepsTheOldFile) {
  const std::string path = files_.File("Office.baseconfig");
  const std::string old = "the previous file";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that the save can report.
  auto *previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  // Only the soft limit is lowered, so the saved value can be put back later without special
  // rights.
  tight.rlim_cur = 64;
  CString message;
  Save([&](CDialog *shown) {
    // Queued from inside the file dialog's handler, so it meets the next modal, the alert. Save's
    // check for pending handlers then also proves that the alert was shown.
    ui::test::OnNextModal([&message](CDialog *alert) {
      GetControlText(alert, IDC_ERROR_MESSAGE, &message);
      ui::test::Click(alert->GetDlgItem(IDOK));
    });
    ui::test::AcceptFileName(shown, Utf8ToUtf16(path));
    // The old file comes once the name is taken (no overwrite question);
    // from then on files may not grow beyond a few bytes.
    std::ofstream(path, std::ios::binary) << old;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  });
  // The limit and the signal handler belong to the whole process, so both are put back before
  // later tests write files.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);
  CString expected;
  expected.LoadString(kConfigFileWriteError);
  EXPECT_EQ(message, expected);
  EXPECT_EQ(Bytes(path), old);
}

}  // namespace
