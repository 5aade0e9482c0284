// The base-station sub-page of the Wendock section: the host name that
// follows the name until edited, the time server and zone, setup over the
// WAN, and the administration password remembered only once the station
// took it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "manual/wendock/base_station_sub_page.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "tests/support/private_runtime_folder.h"

namespace {

using four_char_codes::C;

// Page() dereferences page_, so these helpers work once the section has been shown. The tests act
// through the controls and then look at the controls, at the session, or at what is read back
// after an update.
class BaseStationSubPageSimTest : public WendockSimTest {
 protected:
  BaseStationSubPage &Page() { return page_->baseStationPage; }
  // Looks the control up afresh on each call and can give null: the time zone test takes a null
  // bsTZ control to mean that the page has no such row.
  CWnd *Control(uint32_t code) { return Page().layoutManager.FindControlForCode(code); }
  // Show comes first because Page() needs the page it brings up; ShowTab then makes this sub-page
  // the active one.
  void ShowPage(std::initializer_list<uint32_t> features) {
    Show(features);
    ShowTab(&Page());
  }
  // Asks the session for the derived host name, so the tests hold no copy of the derivation rule.
  // A failure is recorded but does not stop the caller, which is why the caller asserts that the
  // result is not empty.
  std::string HostNameFor(const char *name) {
    std::string host;
    EXPECT_EQ(session_->MakeHostName(name, &host), 0);
    return host;
  }
};

TEST_F(BaseStationSubPageSimTest, HostNameFollowsTheNameUntilItIsEditedInItsAssistant) {
  ShowPage({C("SySt")});
  ASSERT_EQ(Page().hostNameEdited, 0);
  Retype(Control(C("syNm")), u"Attic Room");
  const std::string derived = HostNameFor("Attic Room");
  ASSERT_FALSE(derived.empty());
  // The control shows the name with ".local" behind it while the session holds the bare name, so
  // the two are compared with different strings.
  EXPECT_EQ(Text(Control(C("syDN"))), derived + ".local");
  EXPECT_EQ(SessionText(C("syDN")), derived);

  // The handler is queued before the click because a modal dialog holds its opener until it is
  // closed. An ASSERT in the handler returns from the lambda alone, not from the test.
  ui::test::OnNextModal([](CDialog *dialog) {
    auto *assistant = dynamic_cast<MiniAssistant *>(dialog);
    ASSERT_NE(assistant, nullptr);
    CWnd *field = assistant->GetActivePage()->GetDlgItem(C("syDN"));
    ASSERT_NE(field, nullptr);
    Retype(field, u"cellar");
    // Sends the command that a click on Finish would send. SendMessage returns once it is handled,
    // so the edited name has been taken when the handler ends.
    assistant->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
  });
  ASSERT_TRUE(ui::test::Click(Page().GetDlgItem(IDC_EDIT_HOST_NAME)));
  ui::test::Pump();
  // A handler still pending would mean that the assistant was not opened and that the checks
  // inside the handler were not run.
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(Page().hostNameEdited, 1);
  EXPECT_EQ(Text(Control(C("syDN"))), "cellar.local");
  // The same kind of name change altered the host name above; now that hostNameEdited is 1 it must
  // leave "cellar" alone.
  Retype(Control(C("syNm")), u"Loft");
  EXPECT_EQ(Text(Control(C("syDN"))), "cellar.local") << "an edited host name stays";
  EXPECT_EQ(SessionText(C("syDN")), "cellar");
  UpdateAndReadBack();
  EXPECT_EQ(SessionText(C("syDN")), "cellar") << "held by the station";
  EXPECT_EQ(SessionText(C("syNm")), "Loft");
}

TEST_F(BaseStationSubPageSimTest, AutomaticTimeFollowsTheTimeServerAndUncheckedStoresNone) {
  ShowPage({C("SySt")});
  ASSERT_EQ(SessionText(C("bsNP")), "");
  auto automatic = [&] { return dynamic_cast<CButton *>(Page().GetDlgItem(IDC_AUTOMATIC_TIME)); };
  ASSERT_NE(automatic(), nullptr);
  EXPECT_EQ(automatic()->GetCheck(), BST_UNCHECKED) << "an empty server";
  EXPECT_FALSE(Control(C("bsNP"))->IsWindowEnabled());
  ui::test::Click(automatic());
  EXPECT_TRUE(Control(C("bsNP"))->IsWindowEnabled());

  // The second click undoes the first, so the store below runs with the box unchecked, and bsNP
  // must still be empty afterwards.
  ui::test::Click(automatic());
  EXPECT_FALSE(Control(C("bsNP"))->IsWindowEnabled());
  ASSERT_TRUE(Page().StoreSettings());
  EXPECT_EQ(SessionText(C("bsNP")), "") << "unchecked: no time server";
}

TEST_F(BaseStationSubPageSimTest, TimeZoneOnlyWithAClock) {
  struct Case {
    bool clock;
  } cases[] = {{false}};
  for (const Case &c : cases) {
    ShowPage({C("SySt")});
    EXPECT_EQ(Page().hasClock, c.clock);
    EXPECT_EQ(Control(C("bsTZ")) != nullptr, c.clock);
    int32_t zone = 0;
    // The session holds a bsTZ value even when the page has no control for it. It is read before
    // and after StoreSettings, so a store that put some default in its place would show as a
    // difference.
    ASSERT_EQ(session_->GetInt(C("bsTZ"), &zone), 0);
    ASSERT_TRUE(Page().StoreSettings());
    int32_t after = 0;
    ASSERT_EQ(session_->GetInt(C("bsTZ"), &after), 0);
    EXPECT_EQ(after, zone) << "never written";
  }
}

// Mismatched passwords refuse the page with the pair's alert and leave the
// password field focused; the station keeps its password.
TEST_F(BaseStationSubPageSimTest, MismatchedPasswordsRefuseThePageAndFocusThePassword) {
  ShowPage({C("SySt")});
  Retype(Control(C("syPW")), u"walnut-33");
  Retype(Page().layoutManager.FindVerifyField(C("syPW")), u"walnut-34");
  std::string alert;
  // The alert text is copied while the dialog is still open, since its controls are gone once it
  // has ended. Capturing by reference works because the alert runs inside Validate, while the
  // string is alive.
  ui::test::OnNextModal([&alert](CDialog *dialog) {
    alert = Text(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
    dialog->EndDialog(IDOK);
  });
  EXPECT_FALSE(page_->Validate(true));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_FALSE(alert.empty());
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &Page());
  EXPECT_EQ(CWnd::GetFocus(), Control(C("syPW")));
}

// Follows a password from the page to the assistant's store. The sheet keeps it waiting, Write
// hands it over or drops it according to the message that arrives, and Remembered looks it up for
// the session's station.
class RememberedPasswordSimTest : public BaseStationSubPageSimTest {
 protected:
  void SetUp() override {
    // Called first, so that the private folder is in place before the base set-up and the
    // assistant start.
    UsePrivateRuntimeFolder();
    BaseStationSubPageSimTest::SetUp();
    assistant_ = std::make_unique<WendockAssistant>();
    // Passwords are kept by the station's WAN MAC, which a station found
    // by discovery gives the session.
    const uint8_t wanMAC[6] = {0x00, 0x11, 0x24, 0x0A, 0x0B, 0x0E};
    SessionTestPeer::SetWanMAC(*session_, wanMAC);
  }
  // The assistant is released after the base tear-down, because Write lends the sheet a raw
  // pointer to it.
  void TearDown() override {
    BaseStationSubPageSimTest::TearDown();
    assistant_.reset();
  }
  // Gives an empty string when the lookup returns an error, so "nothing stored" and "could not
  // look it up" read the same. The test that expects "walnut77" shows that the lookup does work.
  std::string Remembered() {
    CString stored;
    if (assistant_->CopyStoredPassword(session_.get(), &stored) != 0) return "";
    return stored.ToUtf8();
  }
  // A station whose settings pass the whole check before a write.
  void ShowConfigured() {
    // An open network passes once its problem is ignored.
    SetStationObject(C("syIg"), "{problems=[{code=opNW;}]}");
    ShowPage({C("RsIN"), C("afup"), C("SySt"), C("GstN"), C("NDeH"), C("SysL")});
    for (auto [key, text] : {std::pair{"waIP", "192.168.5.5"}, std::pair{"waSM", "255.255.255.0"},
                             std::pair{"waRA", "192.168.5.1"}, std::pair{"waD1", "192.168.5.1"}}) {
      SetText(key, text);
    }
    // The page was shown before these values were set, so the pages are filled again to bring the
    // controls into line with them.
    sheet_->PopulateAllPages(false);
  }
  // Types the new password twice and asks to remember it.
  void EnterPassword(const char16_t *password) {
    Retype(Control(C("syPW")), password);
    Retype(Page().layoutManager.FindVerifyField(C("syPW")), password);
    auto *remember = dynamic_cast<CButton *>(Page().GetDlgItem(IDC_REMEMBER_PASSWORD));
    ASSERT_NE(remember, nullptr);
    // A click toggles the box, so it is clicked only when unchecked; a second one would turn
    // remembering off.
    if (remember->GetCheck() != BST_CHECKED) ui::test::Click(remember);
  }
  // The write as the window holding the sheet runs it: the check and
  // commit, the write, then its 1226 or 1227 handling. True when the
  // expected message came.
  bool Write(UINT expected) {
    // An EXPECT, because ASSERT macros cannot be used in a function that returns a value. The
    // write is therefore started even after a failed check.
    EXPECT_TRUE(sheet_->ValidateAndCommitAll()) << "the check before the write";
    EXPECT_EQ(session_->WriteConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    // Without the expected message neither handling runs and the password is neither stored nor
    // dropped, so callers assert the result.
    if (!sink_->WaitFor(expected)) return false;
    if (expected == WM_WD_CONFIG_WRITE_DONE) {
      sheet_->StorePasswordToRemember(assistant_.get(), session_.get());
    } else {
      // Dropping it keeps a later successful write from storing a password that the station
      // refused.
      sheet_->DropPasswordToRemember();
    }
    return true;
  }

  std::unique_ptr<WendockAssistant> assistant_;
};

TEST_F(RememberedPasswordSimTest, APasswordIsRememberedOnlyOnceTheStationTookIt) {
  ShowConfigured();
  EnterPassword(u"walnut77");
  // Leaving the tab and coming back takes the password off the page without a write. At this point
  // it may wait in the sheet but must not be in the store.
  ShowTab(&page_->summaryPage);
  ShowTab(&Page());
  EXPECT_EQ(Remembered(), "") << "not on a tab switch";
  ASSERT_TRUE(Write(WM_WD_CONFIG_WRITE_DONE));
  EXPECT_EQ(Remembered(), "walnut77");
}

TEST_F(RememberedPasswordSimTest, ARevertDropsThePasswordWaitingForAWrite) {
  ShowPage({C("SySt")});
  EnterPassword(u"walnut88");
  ShowTab(&page_->summaryPage);
  // The revert is done in three steps: the session loses its changes, the sheet is given the
  // session again, and the pages are filled from it. The store call below then stands in for the
  // end of a write, so no station write is needed here.
  session_->DiscardChanges();
  sheet_->SetSession(session_.get());
  sheet_->PopulateAllPages(true);
  // A write of nothing new stores no password.
  sheet_->StorePasswordToRemember(assistant_.get(), session_.get());
  EXPECT_EQ(Remembered(), "");
}

TEST_F(RememberedPasswordSimTest, ARefusedWriteRemembersNothing) {
  ShowConfigured();
  EnterPassword(u"walnut99");
  SimFault refuse;
  refuse.kind = SimFaultKind::kHeaderStatus;
  refuse.status = kSimStatusRefused;
  refuse.count = -1;
  // Set after the page is shown and the password typed, so that the refusal meets the write and
  // not the reading of the station.
  station_.SetFault(refuse);
  ASSERT_TRUE(Write(WM_WD_CONFIG_WRITE_FAILED));
  EXPECT_EQ(Remembered(), "");
  // A default fault replaces the refusing one, so the tear-down does not run against it.
  station_.SetFault(SimFault{});
}

}  // namespace

namespace {

// The station offers time servers (NTP-).
TEST_F(BaseStationSubPageSimTest, CheckingAutomaticTimeOverAnEmptyServerPicksTheFirstServer) {
  ShowPage({C("SySt"), C("NTP-")});
  ASSERT_EQ(SessionText(C("bsNP")), "");
  auto *popup = dynamic_cast<CComboBox *>(Control(C("bsNP")));
  ASSERT_NE(popup, nullptr);
  // The checks below read item 0, which needs a popup that is not empty.
  ASSERT_GT(popup->GetCount(), 0);
  EXPECT_FALSE(popup->IsWindowEnabled());
  ASSERT_TRUE(ui::test::Click(Page().GetDlgItem(IDC_AUTOMATIC_TIME)));
  EXPECT_EQ(popup->GetCurSel(), 0);
  CString first;
  popup->GetLBText(0, first);
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_EQ(Text(popup), first.ToUtf8());
  ASSERT_TRUE(Page().StoreSettings());
  EXPECT_FALSE(SessionText(C("bsNP")).empty()) << "the first server is stored";
}

// Setup over the WAN port (bsWC) and over the Internet (wbAC) beneath it.
class WanSetupSimTest : public BaseStationSubPageSimTest {
 protected:
  // overWan: this computer reaches the station through its WAN port.
  void ShowWanSetup(bool wanSetup, bool internetSetup, bool overWan, std::initializer_list<uint32_t> more = {}) {
    // waNM is stored the other way round from the argument: wanSetup true gives 0 and false gives
    // 1. wbAC takes its argument as it is, so ShowWanSetup(true, false, false) sets both to 0.
    SetStationObject(C("waNM"), "%b", wanSetup ? 0 : 1);
    SetStationObject(C("wbAC"), "%b", internetSetup ? 1 : 0);
    SetStationObject(C("seFl"), "%i", overWan ? kWanUpFlags : 0);
    std::vector<uint32_t> features{C("SySt"), C("NoMW"), C("wTHO")};
    features.insert(features.end(), more.begin(), more.end());
    SetFeatures(features);
    ReadAndShow();
    // ReadAndShow is used here in place of Show, so page_ is fetched from the sheet again before
    // Page() is used.
    page_ = static_cast<WendockPage *>(sheet_->GetPageByCode(kPageWendock));
    ASSERT_NE(page_, nullptr);
    ShowTab(&Page());
    ASSERT_NE(WanBox(), nullptr);
    ASSERT_NE(InternetBox(), nullptr);
  }
  // Both boxes are looked up on each call, since a refresh after a port conflict destroys rows and
  // makes them again; a kept pointer could outlive its window.
  CButton *WanBox() { return Box(Page(), C("bsWC")); }
  CButton *InternetBox() { return Box(Page(), C("wbAC")); }
  // A box that is not there counts as unchecked, so a false result alone does not prove that the
  // box exists.
  bool Checked(CButton *box) { return box && box->GetCheck() == BST_CHECKED; }
  // The next alert is answered with the button `answer`; its text is kept.
  static void AnswerNextAlert(int answer, std::string *message) {
    // Clicks the real button, so that the dialog's own handling of the answer runs. The message
    // pointer is kept until the alert appears and must stay valid until then.
    ui::test::OnNextModal([message, answer](CDialog *alert) {
      CString text;
      GetControlText(alert, IDC_ERROR_MESSAGE, &text);
      *message = text.ToUtf8();
      ui::test::Click(alert->GetDlgItem(answer));
    });
  }
  static constexpr int32_t kWanUpFlags = 0x10001;
};

TEST_F(WanSetupSimTest, TurningWanSetupOffOverTheWanAsksFirst) {
  struct Case {
    bool overWan;
    int answer;  // 0: no question expected
    bool wanSetupAfter;
  } cases[] = {
      {true, IDCANCEL, true},
      {true, IDOK, false},
      {false, 0, false},
  };
  for (const Case &c : cases) {
    ShowWanSetup(true, true, c.overWan);
    ASSERT_TRUE(Checked(WanBox()));
    std::string message;
    // A handler is queued only where a question is expected. One left over would fail the pending
    // check below and could answer an alert of the next case.
    if (c.answer != 0) {
      AnswerNextAlert(c.answer, &message);
    }
    ASSERT_TRUE(ui::test::Click(WanBox()));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "overWan " << c.overWan;
    if (c.answer != 0) {
      EXPECT_NE(message.find("Not allowing configuration over the WAN port"), std::string::npos) << message;
      EXPECT_NE(message.find("Are you sure you want to change this setting?"), std::string::npos) << message;
    }
    EXPECT_EQ(Checked(WanBox()), c.wanSetupAfter) << "overWan " << c.overWan << " answer " << c.answer;
    EXPECT_EQ(InternetBox()->IsWindowEnabled() != FALSE, c.wanSetupAfter);
    // Setup over the Internet starts on in all three cases, so it stays on after Cancel and goes
    // off whenever setup over the WAN does.
    EXPECT_EQ(Checked(InternetBox()), c.wanSetupAfter) << "wbAC follows bsWC";
    CloseSheet();
  }
}

TEST_F(WanSetupSimTest, InternetSetupComesBackAsItWasWhenWanSetupIsTurnedOnAgain) {
  struct Case {
    bool internetSetup;
    bool clickInternetFirst;
    bool expected;
  } cases[] = {
      {true, false, true},
      {false, false, false},
      {true, true, false},
      {false, true, true},
  };
  for (const Case &c : cases) {
    ShowWanSetup(true, c.internetSetup, false);
    ASSERT_EQ(Checked(InternetBox()), c.internetSetup);
    // This click changes the choice that must come back. With the station's value true it turns
    // the box off, so the box is expected to return unchecked; with false it returns checked.
    if (c.clickInternetFirst) {
      ASSERT_TRUE(ui::test::Click(InternetBox()));
    }
    ASSERT_TRUE(ui::test::Click(WanBox()));
    EXPECT_FALSE(Checked(WanBox()));
    EXPECT_FALSE(InternetBox()->IsWindowEnabled());
    EXPECT_FALSE(Checked(InternetBox())) << "off with setup over the WAN";
    // Storing at this point puts false into the session. Where the box comes back checked, that
    // value must therefore come from what the page kept and not from the session.
    ASSERT_TRUE(Page().StoreSettings());
    // Starts as the opposite of the expected value, so a read that leaves it untouched fails the
    // check.
    bool stored = true;
    ASSERT_EQ(session_->GetBool(C("wbAC"), stored), 0);
    EXPECT_FALSE(stored);

    ASSERT_TRUE(ui::test::Click(WanBox()));
    EXPECT_TRUE(Checked(WanBox()));
    EXPECT_TRUE(InternetBox()->IsWindowEnabled());
    EXPECT_EQ(Checked(InternetBox()), c.expected)
        << "station " << c.internetSetup << " clicked first " << c.clickInternetFirst;
    CloseSheet();
  }
}

TEST_F(WanSetupSimTest, TurningWanSetupOnTurnsOffTheMappingOfItsPortAndRefreshesThePage) {
  KVOwned firewall;
  // The two trailing ones fill the %b places, so both mappings start enabled. The first covers
  // ports 5000 to 5010 and so includes 5009; the second, port 80, does not, and serves to show
  // that other mappings are left alone.
  ASSERT_EQ(KVCreateFormatted(nullptr, firewall.out(),
                              "{entries=[{entryEnabled=%btcpPublicPorts=5000-5010;}{entryEnabled=%btcpPublicPorts=80;}]}",
                              1, 1),
            0);
  ASSERT_EQ(station_.SetProperty(C("fire"), firewall.get()), 0);
  ShowWanSetup(false, false, false, {C("FrWl")});
  // Reads the session, not the station; index 0 gives the path "fire.entries.[0].entryEnabled".
  auto mappingOn = [&](int index) {
    bool on = false;
    EXPECT_EQ(session_->GetBoolAtPath(("fire.entries.[" + std::to_string(index) + "].entryEnabled").c_str(), on), 0);
    return on;
  };
  ASSERT_TRUE(mappingOn(0));
  // The page's controls by id, in order, before the refresh.
  auto ids = [&] {
    // Collects the ids in sibling order, so comparing two lists finds a lost row, a doubled row
    // and a changed order alike.
    std::vector<int> found;
    for (CWnd *child = Page().GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      found.push_back(child->GetDlgCtrlID());
    }
    return found;
  };
  const std::vector<int> before = ids();
  // The window handle is kept instead of the CButton pointer, because IsWindow can be asked about
  // a handle after its window is destroyed.
  HWND internetBefore = InternetBox()->GetSafeHwnd();

  std::string message;
  AnswerNextAlert(IDOK, &message);
  ASSERT_TRUE(ui::test::Click(WanBox()));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "the conflict is told";
  EXPECT_NE(message.find("conflicts with one of your port mappings"), std::string::npos) << message;
  EXPECT_FALSE(mappingOn(0)) << "the mapping of 5009";
  EXPECT_TRUE(mappingOn(1));
  // The refreshed page shows the box checked again, so the new value has to be in the session
  // before the rows are remade.
  bool wanSetup = false;
  ASSERT_EQ(session_->GetBool(C("bsWC"), wanSetup), 0);
  EXPECT_TRUE(wanSetup) << "stored before the refresh";
  EXPECT_FALSE(::IsWindow(internetBefore)) << "the rows after bsWC were made again";
  ASSERT_NE(WanBox(), nullptr);
  EXPECT_TRUE(Checked(WanBox()));
  EXPECT_TRUE(InternetBox()->IsWindowEnabled());
  EXPECT_EQ(ids(), before) << "the same rows, none twice";
  EXPECT_EQ(Page().refreshingAfterConflict, 0);
}

// Each setting of the tab changed as the user does, written by Update and
// read back from the station: the name, the password (the station is read
// again with it), a time server and zone, and setup over the WAN and the
// Internet.
TEST_F(WanSetupSimTest, UpdateWritesEachSettingAsTheStationHoldsIt) {
  // Two rows with different values throughout, so a setting that is always written the same way
  // cannot pass both.
  struct Case {
    const char16_t *name, *password;
    int server, zone;  // the items chosen in their popups
    bool internetSetup;
  } cases[] = {
      {u"Attic Base", u"walnut-11", 1, 2, false},
      {u"Cellar Base", u"walnut-22", 2, 3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8());
    // Setup over the WAN is turned on: a station without it would not be
    // read again here.
    ShowWanSetup(false, !c.internetSetup, false, {C("RTCl"), C("NTP-")});
    Retype(Control(C("syNm")), c.name);
    Retype(Control(C("syPW")), c.password);
    Retype(Page().layoutManager.FindVerifyField(C("syPW")), c.password);
    auto *automatic = dynamic_cast<CButton *>(Page().GetDlgItem(IDC_AUTOMATIC_TIME));
    ASSERT_NE(automatic, nullptr);
    // The time server popup is disabled while this box is unchecked, so it is checked before a
    // server is chosen.
    if (automatic->GetCheck() != BST_CHECKED) ui::test::Click(automatic);
    auto *server = dynamic_cast<CComboBox *>(Control(C("bsNP")));
    auto *zone = dynamic_cast<CComboBox *>(Control(C("bsTZ")));
    ASSERT_NE(server, nullptr);
    ASSERT_NE(zone, nullptr);
    // The chosen indexes are used to read item text and data below, so the popups must hold more
    // items than the index.
    ASSERT_GT(server->GetCount(), c.server);
    ASSERT_GT(zone->GetCount(), c.zone);
    ui::test::ChooseComboItem(server, c.server);
    ui::test::ChooseComboItem(zone, c.zone);
    ui::test::Pump();
    CString chosenServer;
    server->GetLBText(c.server, chosenServer);
    // A zone is stored as the number held in the item's data, while a server is stored as the
    // item's text. Both are taken before the update, so the expected values do not depend on what
    // the page shows afterwards.
    const int32_t chosenZone = static_cast<int32_t>(zone->GetItemData(c.zone));
    // The WAN box goes first because the Internet box is disabled while setup over the WAN is off.
    // The station began with the opposite Internet setting, so the value read back must come from
    // this change.
    ui::test::Click(WanBox());
    if (Checked(InternetBox()) != c.internetSetup) ui::test::Click(InternetBox());
    UpdateAndReadBack();
    EXPECT_EQ(session_->Password(), CString(c.password).ToUtf8()) << "read with the new password";
    EXPECT_EQ(SessionText(C("syNm")), CString(c.name).ToUtf8());
    EXPECT_EQ(SessionText(C("bsNP")), chosenServer.ToUtf8());
    int32_t heldZone = -1;
    EXPECT_EQ(session_->GetInt(C("bsTZ"), &heldZone), 0);
    EXPECT_EQ(heldZone, chosenZone);
    for (auto [code, expected] : {std::pair{C("bsWC"), true}, std::pair{C("wbAC"), c.internetSetup}}) {
      // Starts as the opposite of the expected value, so a failed read cannot pass for a match.
      bool held = !expected;
      EXPECT_EQ(session_->GetBool(code, held), 0);
      EXPECT_EQ(held, expected) << PropertyCodeToString(code);
    }
    CloseSheet();
  }
}

}  // namespace
