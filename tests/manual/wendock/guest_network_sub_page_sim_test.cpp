// The guest network sub-page of the Wendock section: its controls follow
// "Enable guest network" and the security, a default name in the user's
// own form, the password checks and the bandwidth rows of bwSh stations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/display/owned_names.h"
#include "app/layout/layout_compound_ids.h"
#include "app/strings/shared_resource_wrangler.h"
#include "manual/wendock/guest_network_sub_page.h"
#include "platform/res/res_table_ids.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "core/kv/kv.h"
#include "station/settings/wireless_keys.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// Drives the guest network page as a user would, by clicking boxes, choosing popup items and
// retyping fields, then checks the controls, the alerts and the values held by the session. Tests
// that need particular guest settings put them into station_ before ShowPage opens the sheet on
// it. Edits reach the session when the page stores them, and the station on a write; the tests
// that write read the station back before comparing, so they see what it holds and not what was
// typed. These numbers serve both as the item data of the security popup and as the stored bsGS
// values.
constexpr int32_t kSecurityNone = 1;
constexpr int32_t kSecurityWPAWPA2 = 5;
constexpr int32_t kSecurityWPA2 = 7;

class GuestNetworkSubPageSimTest : public WendockSimTest {
 protected:
  GuestNetworkSubPage &Page() { return page_->guestNetworkPage; }
  CWnd *Control(uint32_t code) { return Page().layoutManager.FindControlForCode(code); }
  // The features decide which rows the page gets, and whether it is in the sheet at all, which is
  // checked before its tab is selected.
  void ShowPage(std::initializer_list<uint32_t> features) {
    Show(features);
    ASSERT_TRUE(page_->InSheet(&Page()));
    ShowTab(&Page());
  }
  // Finds the item by its data, not its position or text, so the order and language of the popup
  // do not matter. A security the station does not offer fails the test.
  void ChooseSecurity(int32_t security) {
    auto *popup = dynamic_cast<CComboBox *>(Control(C("bsGS")));
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < popup->GetCount(); ++i) {
      if (static_cast<int32_t>(popup->GetItemData(i)) == security) {
        ui::test::ChooseComboItem(popup, i);
        // Lets the messages that follow the choice be handled, as the password rows appear or
        // vanish with it.
        ui::test::Pump();
        return;
      }
    }
    FAIL() << "no security " << security;
  }
  // Looks at the window's own style bit, so a hidden parent does not count. A null window counts
  // as not visible, which lets a check for hidden rows pass when the row does not exist.
  static bool Visible(CWnd *window) { return window && (window->GetStyle() & WS_VISIBLE); }
  // Validate, whose alert is answered; the alert's text. An alert without
  // one expected fails the test (no handler is queued then).
  bool ValidateAlerting(std::string *text) {
    ui::test::OnNextModal([text](CDialog *dialog) {
      *text = Text(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
      dialog->EndDialog(IDOK);
    });
    // The handler must be queued first, since the alert blocks inside Validate until it is
    // answered.
    bool valid = Page().Validate(true);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "an alert";
    return valid;
  }
};

TEST_F(GuestNetworkSubPageSimTest, DisablingTheGuestNetworkDisablesButKeepsEveryOtherControl) {
  ShowPage({C("SySt"), C("GstN")});
  auto *enable = Box(Page(), C("bsGE"));
  ASSERT_NE(enable, nullptr);
  // The stored state of the box is not assumed; a blind click could turn the network off.
  if (enable->GetCheck() != BST_CHECKED) ui::test::Click(enable);
  ASSERT_EQ(enable->GetCheck(), BST_CHECKED);
  // Read before the network goes off, to compare with the text of the disabled field.
  const std::string name = Text(Control(C("bsGN")));
  ui::test::Click(enable);
  for (uint32_t code : {C("bsAG"), C("bsGN"), C("bsGS")}) {
    ASSERT_NE(Control(code), nullptr) << PropertyCodeToString(code);
    EXPECT_FALSE(Control(code)->IsWindowEnabled()) << PropertyCodeToString(code);
  }
  EXPECT_EQ(Text(Control(C("bsGN"))), name) << "the value stays";
  EXPECT_TRUE(Page().Validate(true)) << "nothing checked while off";
  ui::test::Click(enable);
  for (uint32_t code : {C("bsAG"), C("bsGN"), C("bsGS")}) {
    EXPECT_TRUE(Control(code)->IsWindowEnabled()) << PropertyCodeToString(code);
  }
}

TEST_F(GuestNetworkSubPageSimTest, PasswordRowsShowOnlyWithSecurityAndAreChecked) {
  ShowPage({C("SySt"), C("GstN")});
  auto *enable = Box(Page(), C("bsGE"));
  if (enable->GetCheck() != BST_CHECKED) ui::test::Click(enable);
  // With no security there is nothing to type, so the page must validate even though neither
  // password field is filled in.
  ChooseSecurity(kSecurityNone);
  EXPECT_FALSE(Visible(Control(C("bsGP"))));
  EXPECT_FALSE(Visible(Page().layoutManager.FindVerifyField(C("bsGP"))));
  EXPECT_TRUE(Page().Validate(true)) << "no password with None";

  ChooseSecurity(kSecurityWPA2);
  ASSERT_TRUE(Visible(Control(C("bsGP"))));
  EXPECT_TRUE(Visible(Page().layoutManager.FindVerifyField(C("bsGP"))));
  // Both fields get the same 5 characters, below the WPA minimum of 8. Being equal, they pass the
  // match check, so the refusal can come from the length alone.
  for (CWnd *field : {Control(C("bsGP")), Page().layoutManager.FindVerifyField(C("bsGP"))}) Retype(field, u"short");
  std::string alert;
  EXPECT_FALSE(ValidateAlerting(&alert));
  EXPECT_EQ(alert, LocalizedText(kPageTitlesTable, "badWPAPasswordLength").ToUtf8());
  for (CWnd *field : {Control(C("bsGP")), Page().layoutManager.FindVerifyField(C("bsGP"))}) {
    // 11 characters, within the 8 to 63 a passphrase may have.
    Retype(field, u"long enough");
  }
  EXPECT_TRUE(Page().Validate(true));
}

// What refuses the enabled guest network, with the alert each shows and
// the field it leaves focused.
TEST_F(GuestNetworkSubPageSimTest, AMissingNameOrMismatchedPasswordsRefuseThePage) {
  ShowPage({C("SySt"), C("GstN")});
  auto *enable = Box(Page(), C("bsGE"));
  if (enable->GetCheck() != BST_CHECKED) ui::test::Click(enable);
  ChooseSecurity(kSecurityWPA2);
  // Each row has one fault: the first an empty name with matching passwords, the second a verify
  // text that differs in its last letter. A null alert means that any non-empty text will do;
  // otherwise the whole text must be equal.
  struct Case {
    const char16_t *name, *password, *verify;
    const char *alert;  // the start of its text
    uint32_t focused;
  } cases[] = {
      {u"", u"orchard-guest", u"orchard-guest", "A wireless network name is required to continue.", C("bsGN")},
      {u"Orchard Guests", u"orchard-guest", u"orchard-guesx", nullptr, C("bsGP")},
  };
  for (const Case &c : cases) {
    // The verify text differs between the rows, so it tells which one failed.
    SCOPED_TRACE(CString(c.verify).ToUtf8());
    Retype(Control(C("bsGN")), c.name);
    Retype(Control(C("bsGP")), c.password);
    Retype(Page().layoutManager.FindVerifyField(C("bsGP")), c.verify);
    std::string alert;
    EXPECT_FALSE(ValidateAlerting(&alert));
    if (c.alert) {
      EXPECT_EQ(alert, c.alert);
    } else {
      EXPECT_FALSE(alert.empty()) << "the pair's own alert";
    }
    // The user is taken to the field to correct. For the mismatch that is the password field, not
    // its verify twin.
    EXPECT_EQ(CWnd::GetFocus(), Control(c.focused));
  }
}

// The guest network of a station that lists its radios: WPA2 Personal with
// the key of its password.
constexpr char kGuestName[] = "Orchard Guests";
// Must stay the password held in kGuestRadio: the test below derives the expected key from this
// constant and kGuestName and also compares it with the password the session reports.
constexpr char kGuestPassword[] = "orchard-guest";
// One radio with one entry under vaps, which is the guest network. There is no raWE key here; the
// test that needs it adds it.
constexpr char kGuestRadio[] =
    "<dict><key>radios</key><array><dict><key>raNm</key><string>Orchard</string><key>raCh</key><integer>6</integer>"
    "<key>raMd</key><integer>1</integer><key>vaps</key><array><dict><key>Enabled</key><true/>"
    "<key>Mode</key><integer>6</integer><key>raNm</key><string>Orchard Guests</string>"
    "<key>raWM</key><integer>5</integer><key>raCr</key><data>b3JjaGFyZC1ndWVzdA==</data>"
    "</dict></array></dict></array></dict>";
// Leads to the entry of kGuestRadio by position: first radio, first vap.
constexpr char kGuestKeyPath[] = "WiFi.radios.[0].vaps.[0].raWE";

// A password the station would refuse is refused before anything is
// stored: the guest key the station holds survives a later write.
TEST_F(GuestNetworkSubPageSimTest, ARefusedPasswordLeavesTheStationsGuestKey) {
  std::vector<uint8_t> key;
  // A WPA key depends on the network name as well as the passphrase, so the same password under
  // another name would give a different key.
  ASSERT_TRUE(WPAKeyFromPassphrase(kGuestPassword, kGuestName, &key, nullptr));
  KVOwned wifi(ParseCompactXML(kGuestRadio));
  ASSERT_NE(wifi.get(), nullptr);
  KVOwned keyData(KVDataCreate(nullptr, key.data(), static_cast<int32_t>(key.size())));
  // radios and vaps are parts of wifi, not copies, so they need no owner and the key set below
  // ends up in the dictionary handed to the station.
  KVTypeRef radios = KVDictionaryGetValue(wifi.get(), KVSTR("radios"));
  KVTypeRef vaps = KVDictionaryGetValue(KVArrayGetValueAtIndex(radios, 0), KVSTR("vaps"));
  ASSERT_EQ(KVDictionarySetValue(KVArrayGetValueAtIndex(vaps, 0), KVSTR("raWE"), keyData.get()), 0);
  ASSERT_EQ(station_.SetProperty(C("WiFi"), wifi.get()), 0);
  ShowPage({C("SySt"), C("GstN"), C("wiPL")});
  auto heldKey = [this] {
    KVTypeRef held = session_->GetValueAtPath(kGuestKeyPath);
    // Anything other than data gives an empty vector, so a key that was removed or replaced by
    // another type fails the comparison instead of being read as bytes.
    return KVIsData(held) ? std::vector<uint8_t>(KVDataGetBytePtr(held), KVDataGetBytePtr(held) + KVDataGetLength(held))
                          : std::vector<uint8_t>();
  };
  // These checks prove the starting point: without the password, the key and the enabled box in
  // place, the key surviving later would mean nothing.
  ASSERT_EQ(LayoutSimTest::Text("WiFi.radios.[*].bsGP"), kGuestPassword);
  ASSERT_EQ(heldKey(), key);
  ASSERT_EQ(Box(Page(), C("bsGE"))->GetCheck(), BST_CHECKED);
  // 64 characters is the length of a raw hex key, but g is not a hex digit, so the text is neither
  // a key nor a passphrase of at most 63 characters.
  const std::u16string notHex(64, u'g');
  for (const char16_t *typed : {u"short", notHex.c_str()}) {
    SCOPED_TRACE(CString(typed).ToUtf8());
    // Equal text in both fields keeps the match check out of the way, so the alert is the one for
    // the password itself.
    for (CWnd *field : {Control(C("bsGP")), Page().layoutManager.FindVerifyField(C("bsGP"))}) Retype(field, typed);
    std::string alert;
    EXPECT_FALSE(ValidateAlerting(&alert));
    EXPECT_EQ(alert, LocalizedText(kPageTitlesTable, "badWPAPasswordLength").ToUtf8());
    // Compared right after the refusal, before any write, to catch a key that was replaced or
    // cleared in the session.
    EXPECT_EQ(heldKey(), key) << "the pending key";
  }
  // Another page's edit is written; the station keeps its guest key.
  ASSERT_EQ(session_->SetString(C("syNm"), "Orchard Base"), 0);
  WriteAndReadBack();
  // Shows that the write did take place; otherwise the unchanged guest key would prove nothing.
  ASSERT_EQ(SessionText(C("syNm")), "Orchard Base");
  EXPECT_EQ(heldKey(), key);
}

TEST_F(GuestNetworkSubPageSimTest, AnEmptyNameGetsTheDefaultInTheUsersOwnForm) {
  ShowPage({C("SySt"), C("GstN")});
  // The name is emptied in the session, so the pages have to be populated again before the field
  // can show the default.
  SetText("WiFi.radios.[*].bsGN", "");
  sheet_->PopulateAllPages(false);
  CString owned;
  const CString thing = LocalizedText(kGuestNetworkTable, "GuestNetworkNameDefault");
  MakeUserOwnedName(thing, &owned, 32);
  const std::string shown = Text(Control(C("bsGN")));
  // The user's own form may come out empty; the plain default is then expected.
  EXPECT_EQ(shown, (owned.IsEmpty() ? thing : owned).ToUtf8());
  EXPECT_NE(shown.find("Guest Network"), std::string::npos);
  // The size of the UTF-8 text is in bytes, and a wireless network name may have at most 32 of
  // them. An accented letter in the user's name therefore counts as two.
  EXPECT_LE(shown.size(), 32u);
}

TEST_F(GuestNetworkSubPageSimTest, BandwidthRowsOnlyWithBandwidthSharing) {
  ShowPage({C("SySt"), C("GstN")});
  EXPECT_EQ(Page().hasBandwidthLimit, 0);
  EXPECT_EQ(Page().GetDlgItem(kInternetSpeedPopupId), nullptr);
  EXPECT_EQ(Control(C("bsBW")), nullptr);
  // Storing must also work when the bandwidth controls were never made.
  EXPECT_TRUE(Page().StoreSettings());
}

TEST_F(GuestNetworkSubPageSimTest, BandwidthSharingShowsTheSpeedPopupFollowingItsBox) {
  ShowPage({C("SySt"), C("GstN"), C("bwSh")});
  ASSERT_EQ(Page().hasBandwidthLimit, 1);
  CWnd *speed = Page().GetDlgItem(kInternetSpeedPopupId);
  ASSERT_NE(speed, nullptr);
  auto *limit = Box(Page(), C("bsBW"));
  ASSERT_NE(limit, nullptr);
  auto *enable = Box(Page(), C("bsGE"));
  // The guest network goes on first, because switching it off disables other controls of the page,
  // and the popup's state should depend on the limit box alone.
  if (enable->GetCheck() != BST_CHECKED) ui::test::Click(enable);
  // Starts from a cleared box, so that the one click below has a known direction.
  if (limit->GetCheck() == BST_CHECKED) ui::test::Click(limit);
  EXPECT_FALSE(speed->IsWindowEnabled());
  ui::test::Click(limit);
  EXPECT_TRUE(speed->IsWindowEnabled());
  EXPECT_TRUE(Page().StoreSettings());
}

// Each setting of the tab changed as the user does, written by Update and
// read back from the station.
TEST_F(GuestNetworkSubPageSimTest, UpdateWritesEachGuestSettingAsTheStationHoldsIt) {
  // The rows run in one session, one after the other, so each starts from what the previous one
  // wrote. The last repeats the open network with the guest network off.
  struct Case {
    bool enabled, talk;
    const char16_t *name;
    int32_t security;
    const char16_t *password;
  } cases[] = {
      {true, true, u"Orchard Guests", kSecurityWPA2, u"orchard-guest"},
      {true, false, u"Barn Guests", kSecurityWPAWPA2, u"barn-guest-key"},
      {true, true, u"Open Guests", kSecurityNone, nullptr},
      {false, false, u"Open Guests", kSecurityNone, nullptr},
  };
  KVOwned wifi(ParseCompactXML(kGuestRadio));
  ASSERT_EQ(station_.SetProperty(C("WiFi"), wifi.get()), 0);
  ShowPage({C("SySt"), C("GstN"), C("wiPL")});
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8());
    ShowTab(&Page());
    auto setBox = [this](uint32_t code, bool on) {
      CButton *box = Box(Page(), code);
      ASSERT_NE(box, nullptr) << PropertyCodeToString(code);
      // Clicks only when the state differs, so the page's own handlers run as they do for a user
      // and a box already right is left alone.
      if ((box->GetCheck() == BST_CHECKED) != on) ui::test::Click(box);
    };
    // The network is switched on before the other edits, since its controls are disabled while it
    // is off. The state the row wants follows once they are done.
    setBox(C("bsGE"), true);
    setBox(C("bsAG"), c.talk);
    Retype(Control(C("bsGN")), c.name);
    ChooseSecurity(c.security);
    // With no security the password fields are hidden, so there is nothing to retype.
    if (c.password) {
      for (CWnd *field : {Control(C("bsGP")), Page().layoutManager.FindVerifyField(C("bsGP"))}) Retype(field, c.password);
    }
    setBox(C("bsGE"), c.enabled);
    UpdateAndReadBack();
    // Fills the pages from the values read back, so that the next row edits what the station
    // holds.
    sheet_->PopulateAllPages(true);
    auto held = [this](uint32_t code) {
      bool value = false;
      EXPECT_EQ(session_->GetBoolAtPath(MakeRadioKeyPath(-1, code).c_str(), value), 0) << PropertyCodeToString(code);
      return value;
    };
    EXPECT_EQ(held(C("bsGE")), c.enabled);
    // For a network that is off, only the flag is compared.
    if (!c.enabled) continue;
    EXPECT_EQ(held(C("bsAG")), c.talk);
    EXPECT_EQ(LayoutSimTest::Text("WiFi.radios.[*].bsGN"), CString(c.name).ToUtf8());
    EXPECT_EQ(Int("WiFi.radios.[*].bsGS"), c.security);
    if (c.password) {
      EXPECT_EQ(LayoutSimTest::Text("WiFi.radios.[*].bsGP"), CString(c.password).ToUtf8());
    }
  }
}

// A guest network without a name shows the default name; Update gives the
// station that name, even when the tab was only looked at.
TEST_F(GuestNetworkSubPageSimTest, TheDefaultNameShownIsTheNameTheStationGets) {
  std::string radio = kGuestRadio;
  // The full name occurs once in the text, as the main network is just "Orchard", so this empties
  // the raNm of the guest entry and leaves the key in place.
  radio.replace(radio.find("Orchard Guests"), std::strlen("Orchard Guests"), "");
  KVOwned wifi(ParseCompactXML(radio.c_str()));
  ASSERT_NE(wifi.get(), nullptr);
  ASSERT_EQ(station_.SetProperty(C("WiFi"), wifi.get()), 0);
  ShowPage({C("SySt"), C("GstN"), C("wiPL")});
  const std::string shown = Text(Control(C("bsGN")));
  ASSERT_NE(shown.find("Guest Network"), std::string::npos);
  // Leaves the tab without typing anything, so the stored name can come only from the default that
  // was shown.
  ShowTab(&page_->baseStationPage);
  UpdateAndReadBack();
  EXPECT_EQ(LayoutSimTest::Text("WiFi.radios.[*].bsGN"), shown);
}

// The guests' bandwidth limit and the rates of the chosen connection
// speed, as the station holds them after Update.
TEST_F(GuestNetworkSubPageSimTest, UpdateWritesTheBandwidthLimitAndItsRates) {
  KVOwned wifi(ParseCompactXML(kGuestRadio));
  ASSERT_EQ(station_.SetProperty(C("WiFi"), wifi.get()), 0);
  ShowPage({C("SySt"), C("GstN"), C("wiPL"), C("bwSh")});
  // Gives both fields the same acceptable password, so that the page validates below.
  for (CWnd *field : {Control(C("bsGP")), Page().layoutManager.FindVerifyField(C("bsGP"))}) {
    Retype(field, u"orchard-guest");
  }
  auto *limit = Box(Page(), C("bsBW"));
  ASSERT_NE(limit, nullptr);
  if (limit->GetCheck() != BST_CHECKED) ui::test::Click(limit);
  auto *speed = dynamic_cast<CComboBox *>(Page().GetDlgItem(kInternetSpeedPopupId));
  ASSERT_NE(speed, nullptr);
  ASSERT_GT(speed->GetCount(), 2);
  ui::test::ChooseComboItem(speed, 1);
  ui::test::Pump();
  ASSERT_TRUE(page_->Validate(true));
  // Puts the rates of the chosen speed into the session, where they are read before the write to
  // have something to compare with.
  ASSERT_TRUE(sheet_->CommitAllPages());
  auto rates = [this] {
    // The -1 start values are no valid rates, so a value left unset cannot pass the check for a
    // rate above zero.
    int32_t down = -1;
    int32_t up = -1;
    EXPECT_EQ(session_->GetInt(C("bsDB"), &down), 0);
    EXPECT_EQ(session_->GetInt(C("bsUB"), &up), 0);
    return std::pair{down, up};
  };
  const std::pair<int32_t, int32_t> chosen = rates();
  EXPECT_GT(chosen.first, 0);
  WriteAndReadBack();
  bool limited = false;
  EXPECT_EQ(session_->GetBool(C("bsBW"), limited), 0);
  EXPECT_TRUE(limited);
  // Both rates must come back from the station exactly as they were committed.
  EXPECT_EQ(rates(), chosen);
}

}  // namespace
