// The access control sub-page of the Wendock section: the local list and
// its limit, the timed list edited through the timed-access assistant, the
// RADIUS rows of an Enterprise network, the lockout warning for this
// computer, and what reaches the station.
#include "manual/wendock/access_control_sub_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/timed_access_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "assistant/sheet/wireless_answers.h"
#include "core/kv/kv.h"
#include "manual/editors/edit_access_control_dialog.h"
#include "platform/ui/ui_text_metrics.h"
#include "tests/manual/refilled_windows.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "tests/support/combo_choice.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/private_runtime_folder.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSecurityWPA2 = 7;
constexpr int32_t kSecurityWPA2Enterprise = 12;
// The entry the timed list shows as "(default) | No Access". Tests put it first, so it is row 0.
constexpr char kDefaultNoAccess[] =
    "<dict><key>description</key><string>NoAccess</string><key>macAddress</key><string>00:00:00:00:00:00</string>"
    "<key>wirelessAccessTimes</key><array><string>days=-------;t=0-0</string></array></dict>";

// This computer: its wireless interface "wlan7" with 0A:1B:2C:3D:4E:5F.
class ComputerWireless : public WirelessAnswers {
 public:
  // The one name IsWirelessInterfaceName says yes to. A test sets it to the session's own
  // interface name to have the station reached over this computer's wireless, or to another name
  // to have it reached some other way.
  std::string interface;
  bool IsWirelessInterfaceName(const std::string &name) const override { return name == interface; }
  int32_t GetComputerWirelessMAC(uint8_t mac[6]) const override {
    // The lockout test lists these same six bytes as "0a:1b:2c:3d:4e:5f"; the two have to change
    // together.
    const uint8_t address[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    std::copy(address, address + 6, mac);
    return 0;
  }
};

// The extra text goes in as it is, between the description and the MAC address, so it has to be
// whole key and value pairs. Nothing is escaped: a description must not hold markup characters.
std::string TimedEntry(const char *mac, const char *description, const char *extra = "") {
  return std::string("<dict><key>description</key><string>") + description + "</string>" + extra +
         "<key>macAddress</key><string>" + mac +
         "</string><key>wirelessAccessTimes</key><array><string>days=mtwtfss;t=0-0</string></array></dict>";
}

// Makes clients with consecutive addresses: entry 0 ends in 00 and entry 24 in 18, the number
// being hexadecimal. Only the last byte varies, so addresses would repeat from the 257th entry on.
std::string LocalEntries(int count) {
  std::string list = "<array>";
  for (int i = 0; i < count; ++i) {
    char mac[24];
    std::snprintf(mac, sizeof mac, "00:11:24:00:01:%02X", static_cast<unsigned>(i & 0xFF));
    list += std::string("<dict><key>Description</key><string>Client ") + std::to_string(i) +
            "</string><key>PeerMAC</key><string>" + mac + "</string></dict>";
  }
  return list + "</array>";
}

// Tests put their starting values into the session with ShowMode, act on the tab as a user does,
// and then look at the list rows, at the session's value through Compact, or at the station after
// a write and a new read.
class AccessControlSubPageSimTest : public WendockSimTest {
 protected:
  void SetUp() override {
    // Comes before the base class sets up, so that whatever that does already finds the private
    // folder.
    UsePrivateRuntimeFolder();
    WendockSimTest::SetUp();
    assistant_ = std::make_unique<WendockAssistant>();
    // The assistant gets a pointer to wireless_, which therefore has to outlive it. TearDown drops
    // the assistant, and the order of the two members would keep them right even without that.
    assistant_->SetWirelessAnswers(&wireless_);
  }
  void TearDown() override {
    WendockSimTest::TearDown();
    assistant_.reset();
  }
  AccessControlSubPage &Page() { return page_->accessControlPage; }
  // The tab in access mode `mode` with edits of the read session: the
  // security, acTa and tACL (compact XML, null: left as read).
  void ShowMode(std::initializer_list<uint32_t> features, int32_t mode, int32_t security, const char *local,
                const char *timed, bool modeAsRead = false) {
    // The features count only when no sheet is open yet. A test that wants other capabilities has
    // to close the sheet first; repeated calls on an open sheet change just the values.
    if (!sheet_) Show(features);
    SetInt(MakeRadioKeyPath(kEveryRadio, C("bsSM")), security);
    // With modeAsRead the mode goes in as a value reported by the station, otherwise as an edit of
    // the user.
    SetInt(MakeRadioKeyPath(kEveryRadio, C("bsAT")), mode, modeAsRead ? kModeDevice : kModeCurrent);
    if (local) SetCompact(C("acTa"), local);
    if (timed) SetCompact(C("tACL"), timed);
    // Values set in the session don't reach the controls by themselves, so the pages are filled
    // again before the tab is shown.
    sheet_->PopulateAllPages(false);
    ASSERT_TRUE(page_->InSheet(&Page()));
    ShowTab(&Page());
  }
  void SetInt(const std::string &path, int32_t value, int32_t mode = kModeCurrent) {
    ASSERT_EQ(session_->SetIntAtPath(path.c_str(), value, mode), 0) << path;
  }
  void SetCompact(uint32_t code, const char *compact) {
    KVOwned value(ParseCompactXML(compact));
    ASSERT_NE(value.get(), nullptr) << compact;
    ASSERT_EQ(session_->SetValue(code, value.get()), 0) << PropertyCodeToString(code);
  }
  // A missing value gives "-", which can't be mistaken for a list that is there but empty,
  // "<array/>".
  std::string Compact(uint32_t code) {
    KVTypeRef value = session_->GetValue(code);
    return value ? CompactXML(value) : "-";
  }
  CListCtrl *List(UINT id) { return dynamic_cast<CListCtrl *>(Page().GetDlgItem(id)); }
  // Gives no rows when the tab has no such list, so a comparison fails with a readable difference
  // instead of a crash.
  std::vector<std::string> Rows(UINT id) {
    std::vector<std::string> rows;
    for (int i = 0; List(id) && i < List(id)->GetItemCount(); ++i)
      rows.push_back(List(id)->GetItemText(i, 0).ToUtf8() + " | " + List(id)->GetItemText(i, 1).ToUtf8());
    return rows;
  }
  bool Enabled(UINT id) { return Page().GetDlgItem(id) && Page().GetDlgItem(id)->IsWindowEnabled(); }
  void Select(UINT id, int row) {
    // Every row is set, not just the wanted one, so an earlier selection is cleared. The pump
    // afterwards lets the tab follow the change before a test asks which buttons are enabled.
    for (int i = 0; i < List(id)->GetItemCount(); ++i) List(id)->SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
    ui::test::Pump();
  }
  void AddLocal(const char16_t *mac, const char16_t *description) {
    // The handler is queued first because the click opens a modal dialog and returns only when
    // that is closed. For the same reason it may refer to the arguments of this method.
    ui::test::OnNextModal([&](CDialog *dialog) {
      ui::test::Paste(dialog->GetDlgItem(IDC_MAC_ENTRY_ADDRESS), mac);
      ui::test::Type(dialog->GetDlgItem(IDC_MAC_ENTRY_DESCRIPTION), description);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(ui::test::Click(Page().GetDlgItem(IDC_LOCAL_ACCESS_ADD)));
    // A handler still waiting would mean that no dialog opened, and it would then answer the next
    // one by mistake.
    ASSERT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  ComputerWireless wireless_;
  std::unique_ptr<WendockAssistant> assistant_;
};

TEST_F(AccessControlSubPageSimTest, TheLocalListTakesItsLimitAndRenamesAListedMAC) {
  // Each limit is tried one below it and right at it: 24 of 25 and 2 of 3 leave room, 25 of 25 and
  // 3 of 3 don't. The last case must keep room for one more and have two clients, because the
  // steps after the loop go on from it.
  struct Case {
    int32_t limit;  // maAl as the station reports it
    int listed;
    bool addEnabled;
  } cases[] = {{25, 24, true}, {25, 25, false}, {3, 3, false}, {3, 2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.listed));
    if (c.limit > 0) {
      // Set as a device value, since the limit is something the station reports and the user can't
      // edit.
      KVOwned limit(KVNumberCreate(nullptr, kKVNumberSInt32Type, &c.limit));
      ASSERT_EQ(session_->SetValue(C("maAl"), limit.get(), kModeDevice), 0);
    }
    ShowMode({C("SySt")}, AccessControlSubPage::kModeLocal, kSecurityWPA2, LocalEntries(c.listed).c_str(), nullptr);
    EXPECT_EQ(List(IDC_LOCAL_ACCESS_LIST)->GetItemCount(), c.listed);
    EXPECT_EQ(Enabled(IDC_LOCAL_ACCESS_ADD), c.addEnabled) << Page().maxEntries;
  }
  // A listed MAC changes only its description.
  AddLocal(u"00-11-24-00-01-01", u"Kitchen");
  // The address was pasted with dashes and still matches the one stored with colons. The list
  // keeps its two rows, and only "Client 1" becomes "Kitchen".
  EXPECT_EQ(Rows(IDC_LOCAL_ACCESS_LIST),
            (std::vector<std::string>{"00:11:24:00:01:00 | Client 0", "00:11:24:00:01:01 | Kitchen"}));
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wendock-access-local")));
}

// The tab made wider and back (its window maximised and restored): the line
// under the access mode spans it at each width, as it did when laid out.
TEST_F(AccessControlSubPageSimTest, TheLineUnderTheModeFollowsTheTabsWidth) {
  ShowMode({C("SySt")}, AccessControlSubPage::kModeLocal, kSecurityWPA2, LocalEntries(1).c_str(), nullptr);
  CWnd *line = Page().layoutManager.FindControl("bsAT.Line");
  ASSERT_NE(line, nullptr);
  // Works in the tab's client coordinates, so the place of the window on the screen doesn't enter
  // into the comparison.
  auto inTab = [&](CWnd *window) {
    CRect rect;
    window->GetWindowRect(&rect);
    Page().ScreenToClient(&rect);
    return rect;
  };
  CRect client;
  Page().GetClientRect(&client);
  const CRect laidOut = inTab(line);
  // Measured from the first layout and not written down as a number, so the test holds for
  // whatever margin the layout uses.
  const int margin = client.right - laidOut.right;
  CRect window;
  Page().GetWindowRect(&window);
  // Both widths are reckoned from the original one, so 0 brings the tab back to it. At 240 the
  // right end of the line has to move by 240 while its left end and top stay.
  for (int grow : {240, 0}) {
    SCOPED_TRACE(grow);
    Page().SetWindowPos(nullptr, 0, 0, window.Width() + grow, window.Height(), SWP_NOMOVE | SWP_NOZORDER);
    ui::test::Pump();
    Page().GetClientRect(&client);
    const CRect now = inTab(line);
    EXPECT_EQ(now.left, laidOut.left);
    EXPECT_EQ(now.top, laidOut.top);
    EXPECT_EQ(client.right - now.right, margin);
  }
}

TEST_F(AccessControlSubPageSimTest, TimedRowsKeepTheDefaultAndShowExpiredClients) {
  const std::string timed = std::string("<dict><key>entries</key><array>") + kDefaultNoAccess +
                            TimedEntry("00:11:24:00:02:01", "Tablet") +
                            TimedEntry("00:11:24:00:02:02", "Phone",
                                       "<key>expiryTime</key><integer>-1</integer><key>psk</key><string>secret99</string>") +
                            "</array></dict>";
  std::string expiredTimed = timed;
  // The phone's own key and no access left: expired.
  const std::string phoneTimes = "days=mtwtfss;t=0-0</string></array></dict></array>";
  // The text searched for runs on to the end of the whole list, so only the last entry, the
  // phone's, matches, though the tablet has the same times. An entry added after the phone would
  // take its place here. If nothing matched, replace would throw.
  expiredTimed.replace(expiredTimed.rfind(phoneTimes), phoneTimes.size(), "days=-------;t=0-0</string></array></dict></array>");
  ShowMode({C("SySt"), C("tACL")}, AccessControlSubPage::kModeTimed, kSecurityWPA2, nullptr, expiredTimed.c_str());
  EXPECT_EQ(Rows(IDC_TIMED_ACCESS_LIST),
            (std::vector<std::string>{"(default) | No Access", "00:11:24:00:02:01 | Tablet",
                                      "00:11:24:00:02:02 | Phone (Expired)"}));
  EXPECT_TRUE(Enabled(IDC_TIMED_LIST_ADD));
  // With no row selected there is nothing to remove, while a new entry can be added at any time.
  EXPECT_FALSE(Enabled(IDC_TIMED_LIST_REMOVE));
  Select(IDC_TIMED_ACCESS_LIST, 0);
  EXPECT_FALSE(Enabled(IDC_TIMED_LIST_REMOVE)) << "the default entry stays";
  // The default entry can be changed though not removed, so its row enables one button and not the
  // other.
  EXPECT_TRUE(Enabled(IDC_TIMED_LIST_EDIT));
  Select(IDC_TIMED_ACCESS_LIST, 1);
  EXPECT_TRUE(Enabled(IDC_TIMED_LIST_REMOVE));
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wendock-access-timed")));
  // Removed at once from tACL.
  ui::test::Click(Page().GetDlgItem(IDC_TIMED_LIST_REMOVE));
  EXPECT_EQ(Rows(IDC_TIMED_ACCESS_LIST).size(), 2u);
  // Looks at the session's value without storing the page first: the button itself has to write
  // the change.
  EXPECT_EQ(Compact(C("tACL")).find("00:11:24:00:02:01"), std::string::npos);
}

TEST_F(AccessControlSubPageSimTest, ANewTimedEntryComesFromTheTimedAccessAssistant) {
  const std::string timed = std::string("<dict><key>entries</key><array>") + kDefaultNoAccess + "</array></dict>";
  ShowMode({C("SySt"), C("tACL")}, AccessControlSubPage::kModeTimed, kSecurityWPA2, nullptr, timed.c_str());
  ui::test::OnNextModal([](CDialog *dialog) {
    // Makes sure that the dialog that opened is the assistant, before the handler reaches for its
    // page and fields.
    auto *sheet = dynamic_cast<MiniAssistant *>(static_cast<CWnd *>(dialog));
    ASSERT_NE(sheet, nullptr);
    ui::test::AdvanceClock(10);
    CPropertyPage *page = sheet->GetActivePage();
    ASSERT_NE(page, nullptr);
    ui::test::Paste(page->GetDlgItem(IDC_TIMED_ACCESS_MAC), u"00:11:24:00:03:01");
    ui::test::Type(page->GetDlgItem(IDC_TIMED_ACCESS_DESCRIPTION), u"Laptop");
    // Finish is sent to the sheet as the click of its button. It is handled before the call
    // returns, still inside the modal loop that the Add button started.
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
    ui::test::AdvanceClock(10);
  });
  ui::test::Click(Page().GetDlgItem(IDC_TIMED_LIST_ADD));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(Rows(IDC_TIMED_ACCESS_LIST),
            (std::vector<std::string>{"(default) | No Access", "00:11:24:00:03:01 | Laptop"}));
  EXPECT_NE(Compact(C("tACL")).find("00:11:24:00:03:01"), std::string::npos) << "written at once";
  // A personal network needs its own password to pass the wireless page.
  ASSERT_EQ(session_->SetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSK")).c_str(), "orchard-password"), 0);
  // The password went straight into the session. Without a new fill the wireless page would still
  // show, and check, its old field.
  sheet_->PopulateAllPages(false);
  // This computer reaches the station over another interface: no lockout.
  wireless_.interface = "wlan7";
  // After this the session holds what was read back, so the search below looks at the station's
  // copy and no longer at the edit.
  UpdateAndReadBack();
  EXPECT_NE(Compact(C("tACL")).find("00:11:24:00:03:01"), std::string::npos) << "held by the station";
}

TEST_F(AccessControlSubPageSimTest, TheLockoutWarningComesOnlyOverThisComputersWireless) {
  struct Case {
    bool wireless;
    bool listed;
    UINT answer;
    bool warned;
    bool valid;
  } cases[] = {
      {true, false, IDOK, true, true},
      {true, false, IDCANCEL, true, false},
      {true, true, IDOK, false, true},
      {false, false, IDOK, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.wireless) + std::to_string(c.listed) + std::to_string(c.answer));
    // The session's own interface name makes this computer wireless; "wlan7" stands for an
    // interface that the session doesn't use.
    wireless_.interface = c.wireless ? session_->InterfaceName() : "wlan7";
    // The listed address is in lower case while the computer gives bytes, so the match must not
    // depend on how the address is written.
    const std::string timed = std::string("<dict><key>entries</key><array>") + kDefaultNoAccess +
                              TimedEntry(c.listed ? "0a:1b:2c:3d:4e:5f" : "00:11:24:00:02:01", "Mine") + "</array></dict>";
    ShowMode({C("SySt"), C("tACL")}, AccessControlSubPage::kModeTimed, kSecurityWPA2, nullptr, timed.c_str());
    // Stays as it is when no dialog opens. A handler is queued only where the warning is due.
    std::string title = "(none)";
    if (c.warned) {
      ui::test::OnNextModal([&](CDialog *dialog) {
        CString text;
        dialog->GetWindowText(text);
        title = text.ToUtf8();
        dialog->EndDialog(static_cast<int>(c.answer));
      });
    }
    EXPECT_EQ(Page().Validate(true), c.valid);
    EXPECT_EQ(title, c.warned ? GeneralText("TimedAccessLockoutTitle").ToUtf8() : "(none)");
  }
}

TEST_F(AccessControlSubPageSimTest, EnterpriseSecurityShowsRadiusWithoutTheTypeAndKeepsTheMode) {
  ShowMode({C("SySt")}, AccessControlSubPage::kModeLocal, kSecurityWPA2Enterprise, nullptr, nullptr);
  // With Enterprise security the tab has no choice of access mode and no RADIUS type, yet it shows
  // the server rows whatever mode is stored.
  EXPECT_EQ(Page().layoutManager.FindControlForCode(C("bsAT")), nullptr);
  EXPECT_EQ(Page().layoutManager.FindControlForCode(C("bsrT")), nullptr);
  // The controls of the rows have the property codes as their ids: address, secret and port of the
  // first server, then of the second.
  for (uint32_t code : {C("raI1"), C("raSe"), C("bsP1"), C("raI2"), C("raS2"), C("bsP2")})
    EXPECT_NE(Page().GetDlgItem(code), nullptr) << PropertyCodeToString(code);
  EXPECT_EQ(Page().GetHelpTopicId(), kAccessControlHelpTopic) << "the stored mode is local";
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wendock-access-enterprise")));
  EXPECT_TRUE(Page().StoreSettings());
  int32_t mode = -1;
  EXPECT_EQ(session_->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsAT")).c_str(), &mode), 0);
  // Storing the tab without a mode popup has to leave the mode alone, so that it is still there
  // when the network goes back to another kind of security.
  EXPECT_EQ(mode, AccessControlSubPage::kModeLocal) << "bsAT not written";
}

// Update with the first shared secret typed twice: a matching pair reaches
// the station; a mismatch refuses the page with its alert and the station
// keeps the secret it had.
TEST_F(AccessControlSubPageSimTest, UpdateWritesAMatchingSharedSecretAndRefusesAMismatch) {
  // The cases build on each other at one station: a refused one expects the secret that the
  // accepted one before it left, so "orchard-1" is held twice and then "orchard-3". Changing their
  // order changes the last column.
  struct Case {
    int32_t security;
    const char16_t *secret, *verify;
    bool accepted;
    const char *held;  // raSe at the station afterwards
  } cases[] = {
      {kSecurityWPA2Enterprise, u"orchard-1", u"orchard-1", true, "orchard-1"},
      {kSecurityWPA2Enterprise, u"orchard-2", u"orchard-x", false, "orchard-1"},
      {kSecurityWPA2, u"orchard-3", u"orchard-3", true, "orchard-3"},
      {kSecurityWPA2, u"orchard-4", u"orchard-y", false, "orchard-3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.secret).ToUtf8());
    ShowMode({C("SySt")}, AccessControlSubPage::kModeRadius, c.security, nullptr, nullptr);
    // A personal network needs its own password to pass the wireless page.
    ASSERT_EQ(session_->SetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSK")).c_str(), "orchard-password"), 0);
    // The fill comes before the typing, which it would otherwise overwrite.
    sheet_->PopulateAllPages(false);
    Retype(Page().GetDlgItem(C("raI1")), u"10.0.1.9");
    Retype(Page().GetDlgItem(C("raSe")), c.secret);
    Retype(Page().layoutManager.FindVerifyField(C("raSe")), c.verify);
    std::string alert = "(none)";
    if (!c.accepted) {
      ui::test::OnNextModal([&alert](CDialog *dialog) {
        CString text;
        dialog->GetDlgItem(IDC_ERROR_MESSAGE)->GetWindowText(text);
        alert = text.ToUtf8();
        dialog->EndDialog(IDOK);
      });
    }
    // The pages are committed only if validation passed, so a refused secret never gets as far as
    // the session.
    const bool accepted = page_->Validate(true) && sheet_->CommitAllPages();
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(alert == "(none)", c.accepted) << alert;
    if (c.accepted) {
      WriteAndReadBack();
    } else {
      // Looked at before the new read, which would replace an edit left in the session and so hide
      // it.
      EXPECT_EQ(SessionText(C("raSe")), c.held) << "nothing kept for a later write";
      ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
      // The sink waits for a numbered message, so the counter has to go up by one for each read
      // started; otherwise an earlier read would satisfy the wait.
      ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
    }
    EXPECT_EQ(SessionText(C("raSe")), c.held);
  }
}

// RADIUS servers that refuse the page, with the alert each shows and the
// field it leaves focused; an empty second server is no server.
TEST_F(AccessControlSubPageSimTest, RadiusAddressesAndSecondSecretAreChecked) {
  const std::string badAddress = "The IP Address does not appear to be valid. Make sure it is correct and try again.";
  // The order of the checks shows in the fourth case: the verify field is empty and doesn't match
  // the second secret, but the bad address is what gets reported. In the third the same mismatch
  // passes, because without a second address the second server isn't checked.
  struct Case {
    const char16_t *first, *second, *secondVerify;
    const char *alert;  // null: accepted; "" any alert (the pair's own)
    uint32_t focused;
  } cases[] = {
      {u"", u"", u"", badAddress.c_str(), C("raI1")},
      {u"10.0.1", u"", u"", badAddress.c_str(), C("raI1")},
      {u"10.0.1.9", u"", u"", nullptr, 0},
      {u"10.0.1.9", u"10.0.1.x", u"", badAddress.c_str(), C("raI2")},
      {u"10.0.1.9", u"10.0.1.10", u"orchard-y", "", C("raS2")},
      {u"10.0.1.9", u"10.0.1.10", u"orchard-2", nullptr, 0},
  };
  // The tab is filled once for all cases. Both secrets stay as typed here, and each case retypes
  // only the addresses and the second verify field.
  ShowMode({C("SySt")}, AccessControlSubPage::kModeRadius, kSecurityWPA2, nullptr, nullptr);
  Retype(Page().GetDlgItem(C("raSe")), u"orchard-1");
  Retype(Page().layoutManager.FindVerifyField(C("raSe")), u"orchard-1");
  Retype(Page().GetDlgItem(C("raS2")), u"orchard-2");
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.first).ToUtf8() + " " + CString(c.second).ToUtf8());
    Retype(Page().GetDlgItem(C("raI1")), c.first);
    Retype(Page().GetDlgItem(C("raI2")), c.second);
    Retype(Page().layoutManager.FindVerifyField(C("raS2")), c.secondVerify);
    std::string alert = "(none)";
    if (c.alert) {
      ui::test::OnNextModal([&alert](CDialog *dialog) {
        CString text;
        dialog->GetDlgItem(IDC_ERROR_MESSAGE)->GetWindowText(text);
        alert = text.ToUtf8();
        dialog->EndDialog(IDOK);
      });
    }
    EXPECT_EQ(Page().Validate(true), c.alert == nullptr);
    // Shows that the alert expected by a refused case did open, and leaves no handler behind for
    // the next case.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    // For the empty text it is enough that some alert came; its wording isn't compared.
    if (c.alert && *c.alert) {
      EXPECT_EQ(alert, c.alert);
    }
    if (c.focused) {
      // The focus has to end up on the field to correct, after the alert is closed.
      EXPECT_EQ(CWnd::GetFocus(), Page().GetDlgItem(c.focused));
    }
  }
}

// Both secrets and their verify twins; one station read per test.
void AccessControlSubPageSimTest_CheckSecretLimit(AccessControlSubPage &page, int limit) {
  for (uint32_t code : {C("raSe"), C("raS2")}) {
    for (CWnd *field : {page.GetDlgItem(code), page.layoutManager.FindVerifyField(code)}) {
      ASSERT_NE(field, nullptr) << PropertyCodeToString(code);
      // Cleared first, so that the length measured below comes from the typing alone.
      field->SetWindowText(u"");
      // Typed, because a limit on a field holds back typing but not SetWindowText. Seventy
      // characters are more than either limit, so what stays in the field is the limit itself, 32
      // or 64.
      ui::test::Type(field, std::u16string(70, u's'));
      CString typed;
      field->GetWindowText(typed);
      EXPECT_EQ(typed.GetLength(), limit) << PropertyCodeToString(code);
    }
  }
}

TEST_F(AccessControlSubPageSimTest, SharedSecretsTakeThirtyTwoCharactersWithoutLongSecrets) {
  ShowMode({C("SySt")}, AccessControlSubPage::kModeRadius, kSecurityWPA2, nullptr, nullptr);
  // Unlike Enterprise security, a personal network offers the RADIUS type, and the help topic
  // follows the RADIUS mode.
  EXPECT_NE(Page().layoutManager.FindControlForCode(C("bsrT")), nullptr);
  EXPECT_EQ(Page().GetHelpTopicId(), kRadiusHelpTopic);
  AccessControlSubPageSimTest_CheckSecretLimit(Page(), 32);
}

TEST_F(AccessControlSubPageSimTest, SharedSecretsTakeSixtyFourCharactersWithLongSecrets) {
  ShowMode({C("SySt"), C("64RS")}, AccessControlSubPage::kModeRadius, kSecurityWPA2, nullptr, nullptr);
  AccessControlSubPageSimTest_CheckSecretLimit(Page(), 64);
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wendock-access-radius")));
}

// Each mode chosen in its popup with its rows edited as the user does,
// written by Update and read back from the station.
TEST_F(AccessControlSubPageSimTest, UpdateWritesEachModeAndItsRowsAsTheStationHoldsThem) {
  // The local list starts out empty, so the value read back later can be compared as a whole.
  ShowMode({C("SySt")}, AccessControlSubPage::kModeOff, kSecurityWPA2, "<array/>", nullptr);
  ASSERT_EQ(session_->SetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSK")).c_str(), "orchard-password"), 0);
  // Writes, reads the station again and fills the pages from that, so whatever is checked after it
  // has made the full round trip.
  auto update = [this] {
    UpdateAndReadBack();
    sheet_->PopulateAllPages(true);
    ShowTab(&Page());
  };
  // The -1 remains if the path can't be read and matches none of the values expected below.
  auto held = [this](uint32_t code) {
    int32_t value = -1;
    EXPECT_EQ(session_->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, code).c_str(), &value), 0) << PropertyCodeToString(code);
    return value;
  };
  // Chosen by the value behind the item, so neither the order nor the wording of the popup
  // matters.
  ChooseItemWithData(Page().layoutManager.FindControlForCode(C("bsAT")), AccessControlSubPage::kModeLocal, "bsAT");
  AddLocal(u"00:11:24:00:04:01", u"Pantry");
  update();
  EXPECT_EQ(held(C("bsAT")), AccessControlSubPage::kModeLocal);
  EXPECT_EQ(Compact(C("acTa")),
            "<array><dict><key>Description</key><string>Pantry</string><key>PeerMAC</key><string>00:11:24:00:04:01</string>"
            "</dict></array>");

  ChooseItemWithData(Page().layoutManager.FindControlForCode(C("bsAT")), AccessControlSubPage::kModeRadius, "bsAT");
  ChooseItemWithData(Page().layoutManager.FindControlForCode(C("bsrT")), 1, "bsrT");
  struct Row {
    uint32_t code;
    const char16_t *typed;
  } rows[] = {{C("raI1"), u"10.0.1.9"}, {C("raSe"), u"orchard-1"}, {C("raI2"), u"10.0.1.10"}, {C("raS2"), u"orchard-2"}};
  for (const Row &row : rows) {
    Retype(Page().GetDlgItem(row.code), row.typed);
    // Only the secrets have a verify field; for the addresses the lookup gives null and nothing is
    // retyped.
    if (CWnd *verify = Page().layoutManager.FindVerifyField(row.code)) Retype(verify, row.typed);
  }
  // Each port popup's other preset (1645 or 1812), by what it shows.
  std::vector<std::string> ports;
  for (uint32_t code : {C("bsP1"), C("bsP2")}) {
    auto *popup = dynamic_cast<CComboBox *>(Page().GetDlgItem(code));
    ASSERT_NE(popup, nullptr) << PropertyCodeToString(code);
    ASSERT_GT(popup->GetCount(), 1);
    const std::string before = Text(popup);
    CString first;
    popup->GetLBText(0, first);
    // Whichever preset is showing, the other is taken: item 1 if the first item is the current
    // one, otherwise item 0. A choice that changes nothing would prove nothing about the write.
    ui::test::ChooseComboItem(popup, first.ToUtf8() == before ? 1 : 0);
    ports.push_back(Text(popup));
    ASSERT_NE(ports.back(), before) << PropertyCodeToString(code);
  }
  update();
  // The popups were filled again after the read, so the same text means that the station kept the
  // chosen ports.
  EXPECT_EQ(Text(Page().GetDlgItem(C("bsP1"))), ports[0]);
  EXPECT_EQ(Text(Page().GetDlgItem(C("bsP2"))), ports[1]);
  EXPECT_EQ(held(C("bsAT")), AccessControlSubPage::kModeRadius);
  EXPECT_EQ(held(C("bsrT")), 1);
  for (const Row &row : rows) {
    std::string text;
    EXPECT_EQ(session_->GetStringAtPath(MakeRadioKeyPath(kEveryRadio, row.code).c_str(), &text), 0);
    EXPECT_EQ(text, CString(row.typed).ToUtf8()) << PropertyCodeToString(row.code);
  }

  ChooseItemWithData(Page().layoutManager.FindControlForCode(C("bsAT")), AccessControlSubPage::kModeOff, "bsAT");
  update();
  EXPECT_EQ(held(C("bsAT")), AccessControlSubPage::kModeOff);
  EXPECT_EQ(Compact(C("acTa")), "<array/>") << "the local list emptied";
}

// A client added to the local list stays when another tab of the section
// refills every page before Update: the station holds it afterwards.
TEST_F(AccessControlSubPageSimTest, AListEditSurvivesTheOtherTabsRefillingThePages) {
  struct Case {
    const char *what;
    uint32_t capability;
    int32_t networkMode;
    // Each action gets the page as an argument because the table is built before the first sheet
    // exists; page_ is set anew by the Show of each case.
    std::function<void(WendockPage &)> refill;
  } cases[] = {
      {"guest network turned on or off", C("GstN"), kNetworkModeCreate,
       [this](WendockPage &page) {
         // Its tab shown first: a box on a hidden tab takes no click. Leaving
         // the list's tab stores nothing of it.
         ShowTab(&page.guestNetworkPage);
         ASSERT_TRUE(ui::test::Click(Box(page.guestNetworkPage, C("bsGE"))));
       }},
      {"WDS role changed", C("WDS-"), kNetworkModeWDS,
       [](WendockPage &page) {
         ChooseItemWithData(page.wdsPage.layoutManager.FindControlForCode(C("bsWM")), WDSSubPage::kModeRemote, "bsWM");
         page.wdsPage.layoutManager.FindControl(kWDSMainFieldName)->SetWindowText(u"00:11:24:00:00:0A");
       }},
      {"network mode changed", C("WDS-"), kNetworkModeCreate,
       [](WendockPage &page) {
         ChooseItemWithData(page.wirelessPage.layoutManager.FindControlForCode(C("bsNM")), kNetworkModeWDS, "bsNM");
       }},
      {"wireless options finished", C("GstN"), kNetworkModeCreate,
       [](WendockPage &page) {
         ui::test::OnNextModal([](CDialog *dialog) {
           ASSERT_NE(dynamic_cast<MiniAssistant *>(dialog), nullptr);
           dialog->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
         });
         page.OpenWirelessOptions();
         EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Show({C("SySt"), c.capability});
    ASSERT_EQ(session_->SetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsNM")).c_str(), c.networkMode), 0);
    // The features are left empty because the sheet is already open with those of this case, and
    // ShowMode then doesn't look at them.
    ShowMode({}, AccessControlSubPage::kModeLocal, kSecurityWPA2, "<array/>", nullptr);
    ASSERT_EQ(session_->SetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSK")).c_str(), "orchard-password"), 0);
    sheet_->PopulateAllPages(false);
    AddLocal(u"00:11:24:00:05:01", u"Porch");
    // Nothing stores the tab between the added client and this step, so the client has to survive
    // on what the Add button itself kept.
    c.refill(*page_);
    ui::test::Pump();
    ShowTab(&Page());
    // Checked twice, in the refilled list and then at the station, since a row could still show
    // and yet be missing from what is written.
    EXPECT_EQ(Rows(IDC_LOCAL_ACCESS_LIST), std::vector<std::string>{"00:11:24:00:05:01 | Porch"});
    UpdateAndReadBack();
    EXPECT_EQ(Compact(C("acTa")),
              "<array><dict><key>Description</key><string>Porch</string><key>PeerMAC</key>"
              "<string>00:11:24:00:05:01</string></dict></array>");
    // The next case needs another capability, which takes a new sheet.
    CloseSheet();
  }
}

// Where each shown control of the tab lies, in the tab's order.
std::vector<std::string> Placement(CWnd *tab) {
  std::vector<std::string> placed;
  // Goes through the children in window order, so a control that changed its place in the tab
  // order makes a difference even if its position is the same.
  for (CWnd *child = tab->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (!child->IsWindowVisible()) continue;
    CRect rect;
    child->GetWindowRect(&rect);
    tab->ScreenToClient(&rect);
    // A field by its code; the ids of labels are given anew with each fill.
    const int id = child->GetDlgCtrlID();
    // A property code packs four characters into 32 bits and so lies above 0xFFFF, where ordinary
    // control ids end. A field reads like "bsrT 10,20 100x21"; anything with an ordinary id has
    // "-" for its name.
    placed.push_back((id > 0xFFFF ? PropertyCodeToString(static_cast<uint32_t>(id)) : std::string("-")) + " " +
                     std::to_string(rect.left) + "," +
                     std::to_string(rect.top) + " " + std::to_string(rect.Width()) + "x" +
                     std::to_string(rect.Height()));
  }
  return placed;
}

// Shown controls of the tab that overlap, or that stand one above the other
// less than 3 pixels apart, from the RADIUS type row down.
std::vector<std::string> Crowded(CWnd *tab, CWnd *firstRow) {
  CRect first;
  firstRow->GetWindowRect(&first);
  std::vector<CRect> rects;
  for (CWnd *child = tab->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    CRect rect;
    child->GetWindowRect(&rect);
    // Compares the bottom edge, so controls in the same row as firstRow are included even if they
    // start a little higher.
    if (child->IsWindowVisible() && rect.bottom > first.top) rects.push_back(rect);
  }
  std::vector<std::string> crowded;
  for (size_t i = 0; i < rects.size(); ++i) {
    for (size_t j = i + 1; j < rects.size(); ++j) {
      const CRect &a = rects[i], &b = rects[j];
      // Controls with no horizontal overlap stand side by side, and their vertical distance
      // doesn't matter.
      if (a.right <= b.left || b.right <= a.left) continue;
      // One of the two differences is the distance and the other is negative, whichever control is
      // higher. For 10 to 30 and 32 to 50 the larger of 2 and -40 is 2, which is too close.
      // Overlapping controls, such as 10 to 30 and 25 to 45, give -5 and are reported too.
      const LONG gap = std::max(b.top - a.bottom, a.top - b.bottom);
      if (gap < 3) {
        crowded.push_back(std::to_string(a.top) + "-" + std::to_string(a.bottom) + " / " + std::to_string(b.top) +
                          "-" + std::to_string(b.bottom));
      }
    }
  }
  return crowded;
}

// With RADIUS the rows close up so that the type's explanation fits under
// them: in the screen's fonts and in a wider, taller one, no two controls
// come closer than 3 pixels, and choosing the type back and forth puts
// every row where it stood the first time, as the tab shows it when filled
// with that type.
TEST_F(AccessControlSubPageSimTest, TheRadiusRowsFitTheSameWayEachTimeTheTypeIsChosen) {
  ui::FakeTextMetrics wide(6, 16, 1);
  const struct {
    const char *name;
    const ui::TextMetrics *metrics;
  } fonts[] = {{"screen", nullptr}, {"wide", &wide}};
  // Puts the usual metrics back even when an assertion ends the test early. It is declared after
  // the fake ones, so it runs before they are destroyed.
  struct Restore {
    ~Restore() { ui::SetTextMetrics(nullptr); }
  } restore;
  const std::string type = MakeRadioKeyPath(kEveryRadio, C("bsrT"));
  for (const auto &font : fonts) {
    SCOPED_TRACE(font.name);
    // Set before the tab is filled, because the rows are placed by the text sizes in force at that
    // time.
    ui::SetTextMetrics(font.metrics);
    std::vector<std::string> filled[2];
    for (int32_t radiusType : {0, 1}) {
      ShowMode({C("SySt")}, AccessControlSubPage::kModeRadius, kSecurityWPA2, nullptr, nullptr);
      SetInt(type, radiusType);
      sheet_->PopulateAllPages(false);
      ShowTab(&Page());
      // The placement after a fill with this type is the measure for every later choice of it.
      filled[radiusType] = Placement(&Page());
      ASSERT_NE(Page().GetDlgItem(C("bsrT")), nullptr);
      EXPECT_EQ(Crowded(&Page(), Page().GetDlgItem(C("bsrT"))), std::vector<std::string>{}) << radiusType;
    }
    // The tab enters the first round filled with type 1, so each choice is a real change. Going
    // round four times lets even a one-pixel drift per change show.
    for (int round = 0; round < 4; ++round) {
      for (int32_t radiusType : {0, 1}) {
        SCOPED_TRACE(std::to_string(round) + " type " + std::to_string(radiusType));
        ChooseItemWithData(Page().GetDlgItem(C("bsrT")), radiusType, "bsrT");
        ui::test::Pump();
        EXPECT_EQ(Placement(&Page()), filled[radiusType]);
        EXPECT_EQ(Crowded(&Page(), Page().GetDlgItem(C("bsrT"))), std::vector<std::string>{});
      }
    }
    // Closed before the metrics change, so each font starts with new windows and none are laid out
    // under the other.
    CloseSheet();
  }
}

// The access lists with a row selected and scrolled to the end, refilled:
// each list keeps its window and shows what a new list filled alike shows.
TEST_F(AccessControlSubPageSimTest, AccessListsRefilledWithRowsSelectedAndScrolledShowWhatNewListsShow) {
  // Twelve devices and the default entry make 13 rows, and the local list has 14: both above the
  // 10 the loop asks for, so that the lists have to scroll.
  std::string timed = std::string("<dict><key>entries</key><array>") + kDefaultNoAccess;
  for (int i = 0; i < 12; ++i) {
    char mac[24];
    std::snprintf(mac, sizeof mac, "00:11:24:00:02:%02X", static_cast<unsigned>(i));
    timed += TimedEntry(mac, ("Device " + std::to_string(i)).c_str());
  }
  timed += "</array></dict>";
  const std::string local = LocalEntries(14);
  const struct {
    std::initializer_list<uint32_t> features;
    int32_t mode;
    UINT list;
  } cases[] = {{{C("SySt")}, AccessControlSubPage::kModeLocal, IDC_LOCAL_ACCESS_LIST},
               {{C("SySt"), C("tACL")}, AccessControlSubPage::kModeTimed, IDC_TIMED_ACCESS_LIST}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    ShowMode(c.features, c.mode, kSecurityWPA2, local.c_str(), timed.c_str());
    for (int round = 0; round < 2; ++round) {
      CListCtrl *list = List(c.list);
      ASSERT_NE(list, nullptr);
      ASSERT_GT(list->GetItemCount(), 10);
      Select(c.list, 2);
      ASSERT_TRUE(list->EnsureVisible(list->GetItemCount() - 1, FALSE));
      // Makes sure that the list did scroll; otherwise the top index of 0 after the refill would
      // say nothing.
      ASSERT_GT(list->GetTopIndex(), 0);
      // The first round checks directly that the window is the same and that scroll position and
      // selection are gone. The second compares with new controls; it selects and scrolls again
      // because the first refill undid both.
      if (round == 0) {
        const HWND kept = list->GetSafeHwnd();
        sheet_->PopulateAllPages(false);
        ui::test::Pump();
        EXPECT_EQ(List(c.list)->GetSafeHwnd(), kept) << "taken back";
        EXPECT_EQ(List(c.list)->GetTopIndex(), 0);
        EXPECT_EQ(List(c.list)->GetSelectedCount(), 0u);
      } else {
        ExpectARefillShowsWhatNewControlsShow(sheet_, &Page());
      }
    }
    CloseSheet();
  }
}

// The RADIUS rows and the type's explanation refilled over the windows of
// the other type and of the other access modes sit where new controls sit,
// in the screen's fonts and in a wider, taller one.
TEST_F(AccessControlSubPageSimTest, ARefillOfTheRadiusRowsPlacesThemAsNewOnes) {
  ui::FakeTextMetrics wide(6, 16, 1);
  struct Restore {
    ~Restore() { ui::SetTextMetrics(nullptr); }
  } restore;
  const std::string type = MakeRadioKeyPath(kEveryRadio, C("bsrT"));
  const std::string mode = MakeRadioKeyPath(kEveryRadio, C("bsAT"));
  // The casts give both entries one pointer type, without which the list in braces has no common
  // type. Null stands for the screen's own metrics.
  for (const ui::TextMetrics *metrics : {static_cast<const ui::TextMetrics *>(nullptr),
                                         static_cast<const ui::TextMetrics *>(&wide)}) {
    SCOPED_TRACE(metrics ? "wide" : "screen");
    ui::SetTextMetrics(metrics);
    ShowMode({C("SySt")}, AccessControlSubPage::kModeRadius, kSecurityWPA2, nullptr, nullptr);
    // The order covers the ways into a RADIUS fill: from the other type in both directions, from
    // the local list, and from the timed list.
    const struct {
      int32_t mode;
      int32_t radiusType;
    } steps[] = {{AccessControlSubPage::kModeRadius, 1}, {AccessControlSubPage::kModeRadius, 0},
                 {AccessControlSubPage::kModeLocal, 0},  {AccessControlSubPage::kModeRadius, 1},
                 {AccessControlSubPage::kModeTimed, 1},  {AccessControlSubPage::kModeRadius, 0},
                 {AccessControlSubPage::kModeRadius, 1}};
    for (const auto &step : steps) {
      SCOPED_TRACE(testing::Message() << "mode " << step.mode << " type " << step.radiusType);
      // Mode and type are set in the session and not chosen in the popups, so it is the fill alone
      // that has to place the rows.
      SetInt(mode, step.mode);
      SetInt(type, step.radiusType);
      ExpectARefillShowsWhatNewControlsShow(sheet_, &Page());
      // The next step refills controls that lived through a refill.
      sheet_->PopulateAllPages(false);
      ui::test::Pump();
    }
    CloseSheet();
  }
}

}  // namespace
