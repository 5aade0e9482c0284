// The closing pages on a station read from the simulated station: the
// confirmation's rows by network mode and Internet connection, its
// questions before the write and its passwords dialog; the congratulations
// page after success and after each kind of failure, and what it offers
// next.
#include "app/host/main_window_ids.h"
#include "assistant/pages/confirm_page.h"
#include "assistant/pages/congrats_page.h"
#include "assistant/pages/show_password_dialog.h"
#include "core/base/four_char_code.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

// The match is case-sensitive and may start anywhere, so "IP Address" is also found in a row
// titled "IP Address:". A text listed as missing must therefore not be part of a longer label the
// page does show.
bool Contains(const std::string &dump, const char *text) { return dump.find(text) != std::string::npos; }

class ClosingPagesTest : public AssistantPagesTest {
 protected:
  // ASSERT_EQ needs a void function and returns only from this helper: a failed write is reported
  // with its code, but the calling test runs on. The value goes into the session, so it has to be
  // set before the page that reads it is shown.
  void SetRadioInt(const char *code, int32_t value) {
    ASSERT_EQ(session().SetIntAtPath(GuestPath(code).c_str(), value), 0) << code;
  }
  void SetRadioBool(const char *code, bool value) {
    ASSERT_EQ(session().SetBoolAtPath(GuestPath(code).c_str(), value), 0) << code;
  }
  // The button belongs to the assistant's window and not to the page, so the title read here is
  // the one the page now showing has given it.
  std::string ContinueTitle() { return TextOf(window_->GetDlgItem(IDC_CONTINUE)); }
};

// ---- Confirmation ----

struct ConfirmCase {
  // Used both as the test's name and in the screenshot's file name, so it has to be unique in the
  // suite and made of letters, digits and underscores, as GoogleTest demands.
  const char *name;
  int32_t mode;  // bsNM
  // Set on the assistant itself, unlike the mode, the connection and the configuration, which are
  // written to the session.
  int32_t internetKind;
  int32_t connection;  // bsIC
  int32_t configure;   // waCV
  const char *clientId;
  std::vector<const char *> shown;
  std::vector<const char *> missing;
};

class ConfirmRowsTest : public ClosingPagesTest, public testing::WithParamInterface<ConfirmCase> {};

// Every input is put in place before Show, because the dump is taken straight after it and nothing
// refreshes the page in between. Serve comes before the setters because they write to the session
// of the served station.
TEST_P(ConfirmRowsTest, RowsFollowTheModeAndTheConnection) {
  const ConfirmCase &c = GetParam();
  Serve(kSimProductSRP);
  SetRadioInt("bsNM", c.mode);
  ASSERT_EQ(session().SetInt(C("waCV"), c.configure), 0);
  ASSERT_EQ(session().SetString(C("waDC"), c.clientId), 0);
  ASSERT_EQ(session().SetInt(C("bsIC"), c.connection), 0);
  assistant().internetKind = c.internetKind;
  auto *page = Show<AssistantConfirmEntireConfig>("CnfC");
  ASSERT_NE(page, nullptr);
  const std::string dump = ui::test::Dump(page);
  for (const char *text : c.shown) EXPECT_TRUE(Contains(dump, text)) << text << "\n" << dump;
  for (const char *text : c.missing) EXPECT_FALSE(Contains(dump, text)) << text << "\n" << dump;
  // These last checks hold for every case: whatever rows appear, the password button is there,
  // Continue reads "Update" and the page leads to 'Writ'.
  EXPECT_TRUE(Contains(dump, "Show Passwords"));
  EXPECT_EQ(ContinueTitle(), "Update");
  EXPECT_EQ(page->nextId, C("Writ"));
  Shot(std::string("assistant_confirm_") + c.name + ".png");
}

// Neighbouring cases differ in few inputs, so a changed row can be traced to its cause. The two
// DHCP cases differ only in the client ID: empty leaves its row out, "client-7" shows both title
// and value. Going from 768 to 1024 in manual_address removes "(Provided Automatically)". The
// no_internet case has the same mode and connection as the first one, and its kind 4 alone removes
// the connection rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmRowsTest,
    testing::Values(
        ConfirmCase{"dhcp_without_client_id", 0, 0, 1, 768, "",
                    {"Wendock Summit Name:", "Wireless Network Name", "Wireless Security", "Connect Using",
                     "Configure IPv4", "IP Address:", "(Provided Automatically)"},
                    {"DHCP Client ID"}},
        ConfirmCase{"dhcp_with_client_id", 0, 0, 1, 768, "client-7",
                    {"(Provided Automatically)", "DHCP Client ID", "client-7"}, {}},
        ConfirmCase{"manual_address", 0, 0, 1, 1024, "", {"Configure IPv4", "IP Address"},
                    {"(Provided Automatically)"}},
        ConfirmCase{"pppoe", 0, 1, 2, 768, "", {"Connect Using", "Account Name"}, {"Configure IPv4"}},
        ConfirmCase{"join", 1, 0, 1, 768, "", {"Wireless Network Name"}, {"Connect Using", "Configure IPv4"}},
        ConfirmCase{"extend", 10, 0, 1, 768, "", {"Wireless Network Name"}, {"Connect Using"}},
        ConfirmCase{"wireless_off", 3, 0, 1, 768, "", {"Wendock Summit Name:", "Wireless Mode"},
                    {"Wireless Network Name", "Wireless Security", "Connect Using"}},
        ConfirmCase{"no_internet", 0, 4, 1, 768, "", {"Wireless Network Name"},
                    {"Connect Using", "Configure IPv4"}}),
    [](const testing::TestParamInfo<ConfirmCase> &info) { return std::string(info.param.name); });

// A station extending a network by WDS asks before its settings change; No
// keeps the page, Yes goes on to the disk users' warning and the write.
TEST_F(ClosingPagesTest, ExtendingByWDSAsksFirst) {
  // No has to come before Yes: a refusal keeps the page, so the same page can be asked again,
  // while Yes leads on to 'Writ'.
  struct Step {
    UINT answer;
    const char *next;
  } steps[] = {{IDNO, "refused"}, {IDYES, "Writ"}};
  Serve(kSimProductSRP);
  SetRadioInt("bsNM", 10);
  auto *page = Show<AssistantConfirmEntireConfig>("CnfC");
  ASSERT_NE(page, nullptr);
  for (const Step &step : steps) {
    SCOPED_TRACE(step.next);
    std::string question;
    // The handler is queued before Next because the question opens and closes inside that call. It
    // copies the dialog's text while the window still exists, and the text is checked once Next
    // has returned; the captured locals outlive the call.
    ui::test::OnNextModal([&question, &step](CDialog *dialog) {
      question = ui::test::Dump(dialog);
      dialog->EndDialog(step.answer);
    });
    // The disk users' warning, when asked, is answered with Continue.
    if (step.answer == IDYES) ui::test::OnNextModal([](CDialog *dialog) { dialog->EndDialog(IDOK); });
    // Next gives "refused" when the page stays and otherwise the code of the page it leads to, so
    // one comparison covers both answers.
    EXPECT_EQ(Next(page), step.next);
    EXPECT_TRUE(Contains(question, "part of an extended network")) << question;
  }
}

struct PasswordsCase {
  const char *name;
  int32_t mode;          // bsNM
  int32_t security;      // bsSM
  // Decides the capabilities the station is served with and also whether a disk password is stored
  // for it.
  bool disks;            // capability MSto
  int32_t diskSecurity;  // bsFM
  bool guest;            // bsGE
  int32_t guestSecurity; // bsGS
  std::vector<const char *> shown;
  std::vector<const char *> missing;
};

class ShowPasswordsTest : public ClosingPagesTest, public testing::WithParamInterface<PasswordsCase> {};

// Every password in play is stored under a text of its own, even where the case expects it hidden.
// A missing key then shows that the dialog left it out, and not that there was nothing to show:
// open_network stores "wireless-key" and still must not display it.
TEST_P(ShowPasswordsTest, ShowsThePasswordsInUse) {
  const PasswordsCase &c = GetParam();
  Serve(kSimProductSRP, [&c](SimStation &sim) {
    if (c.disks) {
      // The two lists differ only in MSto. GstN is in both, so the guest password's row depends on
      // the guest settings of the case alone.
      SetCapabilities(sim, {"RsIN", "afup", "SySt", "MSto", "GstN"});
    } else {
      SetCapabilities(sim, {"RsIN", "afup", "SySt", "GstN"});
    }
  });
  SetRadioInt("bsNM", c.mode);
  SetRadioInt("bsSM", c.security);
  ASSERT_EQ(session().SetInt(C("bsFM"), c.diskSecurity), 0);
  SetRadioBool("bsGE", c.guest);
  SetRadioInt("bsGS", c.guestSecurity);
  ASSERT_EQ(session().SetString(C("syPW"), "station-key"), 0);
  ASSERT_EQ(session().SetStringAtPath(GuestPath("bsSK").c_str(), "wireless-key"), 0);
  if (c.disks) {
    ASSERT_EQ(session().SetString(C("fssp"), "disk-key"), 0);
  }
  ASSERT_EQ(session().SetStringAtPath(GuestPath("bsGP").c_str(), "guest-key"), 0);
  auto *page = Show<AssistantConfirmEntireConfig>("CnfC");
  ASSERT_NE(page, nullptr);
  // Stays empty if the dialog never opens. The assertion after Press catches that; without it the
  // checks for missing texts would all pass on an empty dump.
  std::string dump;
  // The button's dialog is modal, so Press returns only after it closes. The handler must
  // therefore click OK itself, after the dump and the screenshot have been taken.
  ui::test::OnNextModal([&](CDialog *dialog) {
    EXPECT_NE(dynamic_cast<CShowPasswordDlg *>(dialog), nullptr);
    dump = ui::test::Dump(dialog);
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile(std::string("assistant_show_passwords_") + c.name + ".png")));
    EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(IDOK)));
  });
  Press(Item(page, IDC_SHOW_PASSWORDS));
  ASSERT_FALSE(dump.empty());
  for (const char *text : c.shown) EXPECT_TRUE(Contains(dump, text)) << text << "\n" << dump;
  for (const char *text : c.missing) EXPECT_FALSE(Contains(dump, text)) << text << "\n" << dump;
}

// The disk password needs both MSto and disk security 1: wireless_off has both and shows it,
// disks_with_accounts has security 0 and does not. wireless_off also keeps wireless security 7, so
// it is mode 3 that hides the wireless password. The two guest cases differ only in guest
// security, 7 against 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowPasswordsTest,
    testing::Values(
        PasswordsCase{"wpa2_only", 0, 7, false, 0, false, 1, {"Wireless Password:", "wireless-key", "station-key"},
                      {"Disk Password", "Guest Network Password"}},
        PasswordsCase{"open_network", 0, 1, false, 0, false, 1, {"Summit Password:", "station-key"},
                      {"Wireless Password", "wireless-key"}},
        PasswordsCase{"wep", 0, 2, false, 0, false, 1, {"Wireless Password:", "station-key"}, {"Disk Password"}},
        PasswordsCase{"wireless_off", 3, 7, true, 1, false, 1, {"station-key", "Disk Password:", "disk-key"},
                      {"Wireless Password"}},
        PasswordsCase{"disks_with_accounts", 0, 7, true, 0, false, 1, {"wireless-key"}, {"Disk Password"}},
        PasswordsCase{"secured_guest", 0, 7, false, 0, true, 7, {"Guest Network Password:", "guest-key"},
                      {"Disk Password"}},
        PasswordsCase{"open_guest", 0, 7, false, 0, true, 1, {"wireless-key"}, {"Guest Network Password"}}),
    [](const testing::TestParamInfo<PasswordsCase> &info) { return std::string(info.param.name); });

// ---- Congratulations ----

struct FailureCase {
  const char *name;
  CompletionFailure failure;
  const char *text;
};

class CongratsFailureTest : public ClosingPagesTest, public testing::WithParamInterface<FailureCase> {};

// The same page class serves both outcomes. Here it is shown under the code 'CngF', and its failed
// flag must be set; the success tests use 'Cong' and expect the flag clear.
TEST_P(CongratsFailureTest, TellsWhatFailedWithoutThePicture) {
  const FailureCase &c = GetParam();
  Serve(kSimProductSRP);
  assistant().completionFailure = c.failure;
  auto *page = Show<AssistantCongratsPage>("CngF");
  // The null test comes first so that a page that was not shown fails the assertion instead of
  // being dereferenced, and the test stops before the uses below.
  ASSERT_TRUE(page && page->failed);
  const std::string dump = ui::test::Dump(page);
  EXPECT_TRUE(Contains(dump, c.text)) << dump;
  EXPECT_FALSE(Contains(dump, "Setup Complete")) << dump;
  // The picture must be absent from the layout, which is stricter than being hidden.
  EXPECT_EQ(page->layout.FindControl("SuccessPNG"), nullptr);
  Shot(std::string("assistant_congrats_failed_") + c.name + ".png");
}

// Each text is a fragment of the message. The one for not_read is also the start of the one for
// not_found, whose longer fragment goes on to the advice about the computer.
INSTANTIATE_TEST_SUITE_P(
    Cases, CongratsFailureTest,
    testing::Values(
        FailureCase{"not_found", CompletionFailure::kNotFound,
                    "unable to find your Wendock wireless device after restarting. Make sure your computer"},
        FailureCase{"not_read", CompletionFailure::kNotRead, "unable to find your Wendock wireless device"},
        FailureCase{"not_written", CompletionFailure::kNotWritten, "The settings were not saved to this"},
        FailureCase{"firmware", CompletionFailure::kFirmwareNotUpdated, "The firmware of this"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// The station is served once and the page is shown anew for each kind, so completionKind has to be
// set before each Show. With no other station listed there is nothing more to do, hence Quit, a
// disabled Go Back and 'EndA' as the next page.
TEST_F(ClosingPagesTest, SuccessNamesWhatWasCompletedAndOffersQuit) {
  struct Step {
    int32_t kind;
    const char *complete;
  } steps[] = {{kCompletionSetUp, "Setup Complete"}, {kCompletionFirmwareUpdate, "Update Complete"}};
  Serve(kSimProductSRP);
  for (const Step &step : steps) {
    SCOPED_TRACE(step.complete);
    assistant().completionKind = step.kind;
    auto *page = Show<AssistantCongratsPage>("Cong");
    ASSERT_TRUE(page && !page->failed);
    const std::string dump = ui::test::Dump(page);
    EXPECT_TRUE(Contains(dump, step.complete)) << dump;
    EXPECT_NE(page->layout.FindControl("SuccessPNG"), nullptr);
    EXPECT_TRUE(Contains(dump, "Click Quit if you are done")) << dump;
    EXPECT_FALSE(page->moreToDo);
    EXPECT_EQ(ContinueTitle(), "Quit");
    EXPECT_FALSE(Enabled(window_->GetDlgItem(IDC_GO_BACK)));
    EXPECT_EQ(page->nextId, C("EndA"));
    Shot(std::string("assistant_congrats_") + (step.kind == kCompletionSetUp ? "setup" : "update") + ".png");
  }
}

TEST_F(ClosingPagesTest, AnotherUnconfiguredStationIsOfferedNext) {
  Serve(kSimProductSRP);
  BaseStation other;
  ASSERT_EQ(other.SetStringProperty(C("syNm"), "Barn", kModeDevice), 0);
  // This address differs from the served station's, so the listed station is not taken for the one
  // just set up.
  ASSERT_EQ(other.SetStringProperty(C("raMA"), "00:11:24:AB:00:01", kModeDevice), 0);
  ASSERT_EQ(other.SetIntProperty(C("syFl"), 0x40, kModeDevice), 0);
  window_->AddListedDevice(&other);
  // Set to true beforehand so that the check at the end shows Continue clearing it.
  window_->summaryMode = true;
  auto *page = Show<AssistantCongratsPage>("Cong");
  ASSERT_NE(page, nullptr);
  const std::string dump = ui::test::Dump(page);
  EXPECT_TRUE(Contains(dump, "Click Continue to set up the next device.")) << dump;
  EXPECT_TRUE(page->moreToDo);
  EXPECT_EQ(ContinueTitle(), "Continue");
  Shot("assistant_congrats_next_device.png");
  // Here "refused" does not mean that the page kept the user. Continue has brought up the welcome
  // page itself, so Next has no following page to report, and the checks below confirm the move
  // and the closed session.
  EXPECT_EQ(Next(page), "refused") << "the welcome page is shown already";
  EXPECT_TRUE(assistant().IsWelcomePageActive());
  EXPECT_TRUE(SessionTestPeer::IsClosed(session()));
  EXPECT_FALSE(window_->summaryMode);
}

}  // namespace

namespace {

// What the station does, as the congratulations page tells it: only what
// this station shares, under its own product name.
struct FinalTextCase {
  const char *name;
  bool music;    // mDft
  bool printer;  // RePr with a printer plugged in
  const char *text;
};

class CongratsFinalTextTest : public ClosingPagesTest, public testing::WithParamInterface<FinalTextCase> {};

// The capabilities are built up from a common base, so each flag of the case adds only its own. A
// printer needs its name in prnI as well as the two capabilities, since the case stands for one
// that is plugged in.
TEST_P(CongratsFinalTextTest, NamesTheStationAndOnlyWhatItShares) {
  const FinalTextCase &c = GetParam();
  Serve(kSimProductSRP, [&c](SimStation &sim) {
    std::vector<const char *> capabilities{"RsIN", "afup", "SySt"};
    if (c.music) capabilities.push_back("mDft");
    if (c.printer) {
      capabilities.insert(capabilities.end(), {"USB-", "RePr"});
      SetText(sim, "prnI", "Laser Printer");
    }
    SetCapabilities(sim, capabilities);
  });
  auto *page = Show<AssistantCongratsPage>("Cong");
  ASSERT_TRUE(page && !page->failed);
  const std::string shown = TextOf(page->layout.FindTextBlock("CongratsOutcome", false));
  // The advice about cable modems that may follow is cut off before comparing. If it is absent,
  // find gives npos and substr keeps the whole text, so the comparison works either way.
  EXPECT_EQ(shown.substr(0, shown.find(" If you're using a cable modem")), c.text);
  Shot(std::string("assistant_congrats_shares_") + c.name + ".png");
}

// All four combinations of the two flags are covered, because the sentence is joined differently
// by count: two activities take "and", three take commas with "and" before the last. The printer
// is named before the music, although the music capability is added first.
INSTANTIATE_TEST_SUITE_P(
    Stations, CongratsFinalTextTest,
    testing::Values(
        FinalTextCase{"nothing", false, false, "Your Wendock Summit is set up to connect to the Internet."},
        FinalTextCase{"printer", false, true,
                      "Your Wendock Summit is set up to connect to the Internet and share a USB printer."},
        FinalTextCase{"music", true, false,
                      "Your Wendock Summit is set up to connect to the Internet and play Jukevault music through remote "
                      "speakers using Melodrift."},
        FinalTextCase{"printer_and_music", true, true,
                      "Your Wendock Summit is set up to connect to the Internet, share a USB printer, and play Jukevault "
                      "music through remote speakers using Melodrift."}),
    [](const testing::TestParamInfo<FinalTextCase> &info) { return std::string(info.param.name); });

}  // namespace
