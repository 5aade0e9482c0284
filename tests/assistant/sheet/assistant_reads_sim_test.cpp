// The assistant reading a simulated station over loopback: another try
// after a refused password (the remembered one forgotten, the factory one,
// then the user), and the less secure login only with the user's consent.
// Any alert the case does not expect fails the test.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/password/less_secure_warning.h"
#include "app/prefs/saved_passwords.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_constants.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"

namespace {

using four_char_codes::C;

// Runs the assistant's station reads against a simulated station and judges them by their result,
// lastError, the requests the simulator logged and what stays in the session or the password
// store. The tests load the main window's session with a password, queue the answers to the
// dialogs, and only then start the read, because the dialogs open while ReadSessionWithProgress is
// still running. Afterwards the message loop is pumped and an empty handler queue shows that the
// expected dialogs did appear. The last test reads once and then checks what StartWithSession
// takes over from the session.
size_t CountRequests(const std::vector<SimRequest> &requests, bool (*matches)(const SimRequest &)) {
  return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), matches));
}
bool Refused(const SimRequest &request) { return request.status == kSimStatusWrongPassword; }
bool LessSecure(const SimRequest &request) { return SimRequest_IsLessSecure(request); }

class AssistantReadsTest : public MainWindowSimTest {
 protected:
  WendockAssistant &assistant() { return window_->assistant; }

  // The listed station in the main window's session with the password a
  // read would start with.
  void LoadSession(const char *password) {
    // The password is set after the load, so that the read starts with the given one whatever the
    // load put into the session.
    ASSERT_EQ(assistant().LoadSessionFromBaseStation(&listed_, &window_->session), 0);
    window_->session.SetPassword(password);
  }
  // An error from the store becomes "(none)", so one string comparison covers both a password kept
  // and a password forgotten.
  std::string Stored() {
    std::string stored;
    return assistant().GetStoredPassword(&window_->session, stored) == 0 ? stored : "(none)";
  }
};

TEST_F(AssistantReadsTest, ARefusedRememberedPasswordIsForgottenThenTheFactoryOneTriedThenTheUserAsked) {
  struct Case {
    const char *name;
    const char16_t *typed;  // null: the prompt is cancelled
    bool read;
    const char *storedAfter;
  };
  const Case cases[] = {
      {"the user's password, remembered", u"secret", true, "secret"},
      {"the prompt cancelled, silently", nullptr, false, "(none)"},
  };
  Serve("secret");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use one simulator, so its log is emptied first; otherwise the second case would
    // count four refusals instead of two.
    sim_.ClearRequests();
    LoadSession("outdated");
    // The store is addressed through the session, which therefore has to be loaded before a
    // password can be remembered for it.
    ASSERT_EQ(StoreBaseStationPassword(&window_->session, KVSTR("outdated")), 0);
    // The answer to the password prompt is prepared from inside the progress dialog's handler,
    // before that dialog is finished.
    ui::test::OnNextModal([&c](CDialog *open) {
      AnswerPassword(c.typed);
      FinishProgress(open);
    });
    EXPECT_EQ(assistant().ReadSessionWithProgress(&window_->session, false), c.read);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "the user was asked once";
    EXPECT_EQ(assistant().lastError, c.read ? 0 : kCanceledErr);
    EXPECT_EQ(assistant().progress, nullptr);
    EXPECT_EQ(CountRequests(sim_.Requests(), Refused), 2u) << "the remembered and the factory password";
    EXPECT_EQ(Stored(), c.storedAfter);
    window_->session.Close();
    // The first case leaves "secret" remembered; it is dropped here so that nothing carries over
    // into the next case.
    ForgetBaseStationPassword(&window_->session);
  }
}

TEST_F(AssistantReadsTest, TheLessSecureLoginIsUsedOnlyWithTheUsersConsent) {
  struct Case {
    const char *name;
    bool warningTurnedOff;
    UINT answer;  // the warning's button; 0 when no warning may show
    bool read;
  };
  const Case cases[] = {
      {"continue", false, IDOK, true},
      {"cancel", false, IDCANCEL, false},
      {"update firmware instead", false, kUpdateFirmwareButtonId, false},
      {"warning turned off", true, 0, true},
  };
  // The station accepts the password the session starts with, so no password prompt mixes with the
  // less secure warning.
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  window_->SetSelectedDevice(&listed_);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fatal assertion inside a helper ends only the helper; the wrapper makes it end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(c.warningTurnedOff));
    sim_.ClearRequests();
    LoadSession(StationConstants_Get()->factoryPassword);
    // Both flags are set again for each case, because a read with consent leaves
    // requireSecureLogin false, as checked below.
    window_->session.SetSecureLoginOnly(true);
    assistant().requireSecureLogin = true;
    // The outer handler meets the progress dialog and queues the one for the warning. With answer
    // 0 nothing is queued, so a warning that shows up regardless fails the test.
    ui::test::OnNextModal([&](CDialog *open) {
      if (c.answer != 0) {
        ui::test::OnNextModal([&](CDialog *warning) {
          EXPECT_EQ(CountRequests(sim_.Requests(), LessSecure), 0u) << "the older login before the consent";
          warning->SendMessage(WM_COMMAND, c.answer);
        });
      }
      // The main window's upload follows the read.
      if (c.answer == kUpdateFirmwareButtonId) CancelChosenFirmwareUpload();
      FinishProgress(open);
    });
    EXPECT_EQ(assistant().ReadSessionWithProgress(&window_->session, false), c.read);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(assistant().lastError, c.read ? 0 : kCanceledErr);
    EXPECT_EQ(CountRequests(sim_.Requests(), LessSecure) > 0, c.read) << "the older login was used";
    EXPECT_EQ(assistant().requireSecureLogin, !c.read);
    EXPECT_FALSE(window_->uploadAfterRead);
    // A station read afterwards still starts secure-only.
    std::unique_ptr<BaseStationConfigWin> second = assistant().NewSessionFromRecord(&listed_);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->SecureLoginOnly());
    window_->session.Close();
  }
}

TEST_F(AssistantReadsTest, TheAssistantStartedOnASessionKeepsToItsLogin) {
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  window_->SetSelectedDevice(&listed_);
  // The user's consent stands in the preference: no warning.
  ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(true));
  LoadSession(StationConstants_Get()->factoryPassword);
  window_->session.SetSecureLoginOnly(true);
  ui::test::OnNextModal(FinishProgress);
  ASSERT_TRUE(assistant().ReadSessionWithProgress(&window_->session, false));
  ui::test::Pump();
  ASSERT_FALSE(window_->session.SecureLoginOnly());
  // Preset to the opposite of what the session holds, so the expectation can be met only if
  // StartWithSession writes the flag; the second start checks the other direction.
  assistant().requireSecureLogin = true;
  ASSERT_TRUE(assistant().StartWithSession(&window_->session));
  EXPECT_FALSE(assistant().requireSecureLogin) << "read with the older login";
  window_->session.SetSecureLoginOnly(true);
  ASSERT_TRUE(assistant().StartWithSession(&window_->session));
  EXPECT_TRUE(assistant().requireSecureLogin);
}

}  // namespace
