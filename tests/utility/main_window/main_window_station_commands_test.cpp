// The main window's station commands against a simulated station over
// loopback: Update, Revert, Restart, Restore Default Settings, Identify and
// the profiles, checked in what the station received.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/display/property_texts.h"
#include "app/editing/edit_string_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/controls/combo_helpers.h"
#include "app/host/main_window_ids.h"
#include "app/password/less_secure_warning.h"
#include "app/password/password_request_dialog.h"
#include "app/prefs/program_preferences.h"
#include "app/prefs/saved_passwords.h"
#include "app/profiles/profile_dialogs.h"
#include "app/progress/progress_dialog.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_utilities.h"
#include "core/stores/prefs.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_test_controls.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "tests/utility/main_window/main_window_valid_station_fixture.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/settings_roundtrip.h"

namespace {

using four_char_codes::C;

// Drives the main window's commands on a simulated station and checks both sides: the dialogs the
// user meets and the writes the station logs. A typical test serves a station, reads it into
// manual mode, queues one handler for each dialog in the order the dialogs will open, sends the
// command and pumps messages. Reading into manual mode also marks the station's write log, so
// later checks see only what the command wrote. Handlers left over at the end mean that an
// expected dialog never opened. Tests that restart the open station also advertise it, so that the
// window can lose it and find it again.
constexpr UINT kNoteTitle = 156;
constexpr UINT kNoChangesMessage = 215;
constexpr UINT kReadConfigFileFailedMessage = 149;
constexpr UINT kRevertMessage = 286;
constexpr UINT kLightFlashingMessage = 559;
constexpr UINT kIdentifyUnsupportedMessage = 560;
constexpr UINT kProfilesAtMaximumMessage = 271;
constexpr UINT kProfileNameTakenMessage = 310;
// A restarted station stays down (real time) until the wait for it ends that.
constexpr int32_t kDownUntilWaitedFor = 60000;
// Security as the session shows it (bsSM) and as the station keeps it (raWM).
constexpr int32_t kSecurityModeNone = 1;
constexpr int32_t kWireSecurityNone = 0;
constexpr int32_t kWireSecurityWPA2 = 5;

CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Reads the message control of the error dialog, so it suits alerts that have that control; the
// identify box is searched through a dump of its text instead.
std::string MessageOf(CDialog *alert) {
  CString message;
  GetControlText(alert, IDC_ERROR_MESSAGE, &message);
  return message.ToUtf8();
}

std::string StringResource(UINT id) { return Resource(id).ToUtf8(); }

std::string Localized(const char *key) {
  CString text;
  GetLocalizedString(kGeneralTextsTable, key, &text);
  return text.ToUtf8();
}

// The password remembered for the listed station, or "" when none is.
std::string RememberedPassword(WendockAssistant &assistant, BaseStation *listed) {
  // A temporary session pointed at the device does the lookup, so the window's own session is left
  // alone. Failure to set the device and failure to find a password both give "".
  BaseStationConfigWin probe;
  std::string password;
  if (probe.SetDevice(listed) != 0 || assistant.GetStoredPassword(&probe, password) != 0) return "";
  return password;
}

KVOwned Number(int32_t value) {
  return KVOwned(KVNumberCreate(nullptr, kKVNumberSInt32Type, &value));
}

class MainWindowStationCommandsTest : public MainWindowValidStationTest {
 protected:
  // With that warning silent, the first handler a test queues meets the command's own first
  // dialog.
  void SetUp() override {
    MainWindowValidStationTest::SetUp();
    // The warning about users of the station's services answers at once.
    ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
  }

  // The listed station read into the summary, then shown in manual mode.
  void ReadIntoManualMode() {
    window_->SetSelectedDevice(&listed_);
    // Queued before the read is opened, because the progress dialog is modal and the call below
    // does not come back until something has dealt with it.
    ui::test::OnNextModal([](CDialog *open) {
      auto *progress = static_cast<ProgressDialog *>(open);
      ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); })) << "the read never ended";
    });
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    ASSERT_NE(window_->session.GetHandle(), nullptr) << "read";
    EnterManual();
    ASSERT_TRUE(window_->manualMode);
    // Marks the end of the log as it stands after the read, so that Written() leaves out whatever
    // was sent before the test's command.
    setsBefore_ = sim_.Script().Sets().size();
  }
  // What the station received since it was read.
  std::vector<std::string> Written() { return SetLog(sim_, setsBefore_); }

  // The next modal is an alert: its message recorded, closed with button.
  void AnswerAlert(UINT button) {
    // Messages are appended in the order the alerts open, so comparing the whole of alerts_ checks
    // their number and order as well as their text.
    ui::test::OnNextModal([this, button](CDialog *alert) {
      alerts_.push_back(MessageOf(alert));
      alert->EndDialog(button);
    });
  }

  // The password prompt answered with password, or cancelled without one.
  void AnswerPassword(const char16_t *password) {
    // Counts each prompt as it opens, which lets a test compare the number of prompts with the
    // number of answers it prepared.
    ui::test::OnNextModal([this, password](CDialog *dialog) {
      ++prompts_;
      if (!password) {
        dialog->EndDialog(IDCANCEL);
        return;
      }
      ui::test::Type(dialog->GetDlgItem(kPasswordFieldId), password);
      dialog->SendMessage(WM_COMMAND, IDOK);
    });
  }

  size_t setsBefore_ = 0;
  std::vector<std::string> alerts_;
  int prompts_ = 0;
};

// ---- Update and Revert ----

TEST_F(MainWindowStationCommandsTest, UpdateWithoutChangesAsksFirstAndCancelWritesNothing) {
  ServeValidStation();
  ReadIntoManualMode();
  // Written out instead of using AnswerAlert because the title has to be read while the dialog is
  // still open.
  ui::test::OnNextModal([this](CDialog *alert) {
    alerts_.push_back(MessageOf(alert));
    CString title;
    alert->GetWindowText(title);
    EXPECT_EQ(title, Resource(kNoteTitle));
    alert->EndDialog(IDCANCEL);
  });
  ui::test::Click(window_->GetDlgItem(IDC_UPDATE));
  ui::test::Pump();
  EXPECT_EQ(alerts_, std::vector<std::string>{StringResource(kNoChangesMessage)});
  EXPECT_TRUE(Written().empty());
  EXPECT_FALSE(window_->busy);
}

TEST_F(MainWindowStationCommandsTest, UpdateWritesTheChangedElementsThenRestartsAndRecordsTheStation) {
  ServeValidStation();
  // An ASSERT inside a helper only leaves the helper; this wrapper ends the test as well, so it
  // does not go on with a station that was never advertised.
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ReadIntoManualMode();
  // The downtime is far longer than the wait needs. The station stays away until
  // ComeBackDuringTheWait ends the downtime, so the order of events does not depend on the speed
  // of the machine.
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  // Changes the session only; the station keeps its old name until Update writes the new one.
  ASSERT_EQ(window_->session.SetString(C("syNm"), "Loft"), 0);
  // The pages show the edit, as one made in them, so that the update keeps it.
  window_->manualSheet->PopulateAllPages(false);
  // The three handlers follow the order of the dialogs: the writing progress that turns into the
  // restarting one, the wait for the station, and the progress of the new read.
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting, "update_progress"); });
  size_t requestsBeforeReread = 0;
  ui::test::OnNextModal([this, &requestsBeforeReread](CDialog *open) {
    ComeBackDuringTheWait(open, 1);
    // Counted when the station is back but its new read has not begun, so a higher count at the
    // end proves that the window asked the station again and did not reuse old values.
    requestsBeforeReread = sim_.Requests().size();
  });
  ui::test::OnNextModal(FinishProgress);
  ui::test::Click(window_->GetDlgItem(IDC_UPDATE));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no question and no alert";
  EXPECT_EQ(kinds_, (std::vector<int32_t>{kProgressWriting, kProgressRestarting}));
  // The change, the stamps every upload carries (configuration time, update
  // checks on, this program's version), then the restart by acRB (no RsIN).
  EXPECT_EQ(Written(), std::vector<std::string>{"syNm ctim WAU  lcVs acFN acRB"});
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_FALSE(window_->busy);
  EXPECT_FALSE(window_->operationRunning);

  // Recorded as configured by this program, and watched by the agent.
  KVOwned mac(KVStringCreateWithCString(nullptr, "00:11:24:AB:CD:EF", kKVStringEncodingUTF8));
  KVOwned configured(Prefs_CopyAppValue(kPrefConfiguredList, kProgramPrefsDomain));
  ASSERT_TRUE(KVIsDictionary(configured.get()));
  EXPECT_NE(KVDictionaryGetValue(configured.get(), mac.get()), nullptr);
  KVOwned filter(Prefs_CopyAppValue(kPrefMonitorFilter, kAgentPrefsDomain));
  ASSERT_TRUE(KVIsDictionary(filter.get()));
  EXPECT_NE(KVDictionaryGetValue(filter.get(), mac.get()), nullptr);
  ASSERT_NE(window_->awaitedDevice, nullptr) << "the station is waited for";

  // Found again, selected and read as the restarted station has it.
  EXPECT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 0);
  EXPECT_GT(sim_.Requests().size(), requestsBeforeReread) << "read again";
  EXPECT_TRUE(window_->manualMode);
  EXPECT_NE(window_->manualSheet, nullptr);
  ASSERT_NE(window_->session.GetHandle(), nullptr);
  std::string name;
  // kModeDevice asks for the value read from the station, so this shows that the new name survived
  // the restart and is no mere leftover edit.
  ASSERT_EQ(window_->session.GetString(C("syNm"), name, kModeDevice), 0);
  EXPECT_EQ(name, "Loft");
  EXPECT_FALSE(window_->session.HasUnsavedChanges());
  EXPECT_FALSE(window_->rereadPending);
}

// A configuration file that cannot be read applies nothing: the name typed
// on the base station tab stays, and Update writes it.
TEST_F(MainWindowStationCommandsTest, AnUnreadableImportKeepsWhatThePagesHold) {
  ServeValidStation();
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ReadIntoManualMode();
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  // Typed into the field on the page, not set through the session, so the test covers a value that
  // a page holds when the import fails.
  ASSERT_NO_FATAL_FAILURE(TypeOnBaseStationTab(window_->manualSheet, C("syNm"), u"Typed loft"));
  EXPECT_EQ(ImportUnreadableFile(window_), StringResource(kReadConfigFileFailedMessage));
  UpdateThroughTheRestart();
  std::string written;
  ASSERT_EQ(window_->session.GetString(C("syNm"), written, kModeDevice), 0);
  EXPECT_EQ(written, "Typed loft");
}

// A name the station acknowledges with status 0 and does not keep: after
// the read that follows Update, the user is told, by the name the tab shows.
TEST_F(MainWindowStationCommandsTest, ASettingTheStationDidNotKeepIsNamedAfterUpdate) {
  ServeValidStation();
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ReadIntoManualMode();
  std::string held;
  // Remembers the station's name before the edit, since that is what the read after the restart
  // has to bring back.
  ASSERT_EQ(window_->session.GetString(C("syNm"), held, kModeDevice), 0);
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  sim_.Script().SetElementStatus(C("syNm"), 0);
  ASSERT_NO_FATAL_FAILURE(TypeOnBaseStationTab(window_->manualSheet, C("syNm"), u"Typed loft"));
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  ui::test::OnNextModal(FinishProgress);
  // Queued last because the alert can only come after the new read: until then there is no value
  // to compare with the one that was written.
  AnswerAlert(IDOK);
  ui::test::Click(window_->GetDlgItem(IDC_UPDATE));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  std::string name;
  ASSERT_EQ(window_->session.GetString(C("syNm"), name, kModeDevice), 0);
  EXPECT_EQ(name, held) << "read back as the station kept it";
  CString shown;
  ASSERT_EQ(PropertyDisplayName(C("syNm"), &shown, window_->session.ProductId()), 0);
  // An ASSERT, because the lines below index the first alert.
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("did not keep"), std::string::npos) << alerts_[0];
  EXPECT_NE(alerts_[0].find(shown.ToUtf8()), std::string::npos) << alerts_[0];
}

TEST_F(MainWindowStationCommandsTest, RevertAsksAndDiscardsOnlyOnOK) {
  Serve(StationConstants_Get()->factoryPassword);
  ReadIntoManualMode();
  ASSERT_EQ(window_->session.SetString(C("syNm"), "Loft"), 0);
  // Cancel has to come first: it leaves the edit in place for the second pass, whereas OK discards
  // it and would leave nothing to revert.
  for (UINT answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    AnswerAlert(answer);
    ui::test::Click(window_->GetDlgItem(IDC_REVERT));
    ui::test::Pump();
    std::string name;
    // Read without a mode, so a pending edit is returned in place of the station's value: "Loft"
    // after Cancel, "Attic" once OK has dropped the edit.
    ASSERT_EQ(window_->session.GetString(C("syNm"), name), 0);
    EXPECT_EQ(name, answer == IDOK ? "Attic" : "Loft");
    EXPECT_EQ(window_->session.HasUnsavedChanges(), answer != IDOK);
  }
  EXPECT_EQ(alerts_, std::vector<std::string>(2, StringResource(kRevertMessage)));
  EXPECT_TRUE(Written().empty());
}

TEST_F(MainWindowStationCommandsTest, ResetOptionsAreOfferedOnceForAStationResetToAStoredProfile) {
  struct Case {
    const char *name;
    int32_t configuredAt;  // ctim: 0 when not configured since a reset
    bool profilesChanged;  // bsPU
    bool offered;
  };
  // The rows share one session and depend on their order. The third and fourth have the same
  // inputs, 0 and true, and differ only in that the third has already used up the session's single
  // offer.
  const Case cases[] = {
      {"configured since", 7, true, false},
      {"no stored profile to go back to", 0, false, false},
      {"reset to a stored profile", 0, true, true},
      {"offered once per session", 0, true, false},
  };
  Serve(StationConstants_Get()->factoryPassword);
  ReadIntoManualMode();
  BaseStationConfigWin &session = window_->session;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both conditions are put straight into the session's station values and model, so no row
    // needs a new read, which might alter the record of the offer.
    ASSERT_EQ(session.SetInt(C("ctim"), c.configuredAt, kModeDevice), 0);
    session.GetHandle()->model->profilesChanged = c.profilesChanged;
    // The reset options dialog, when it opens, is cancelled.
    if (c.offered) ui::test::OnNextModal([](CDialog *dialog) { dialog->EndDialog(IDCANCEL); });
    // In the rows without an offer no handler is queued, so the result has to be false without any
    // dialog being opened.
    EXPECT_EQ(window_->OfferResetOptions(), c.offered);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  EXPECT_TRUE(session.ResetOptionsOffered());
}

// The reset options are offered once for each station the window opens
// for the assistant: not again when the same station is read again, again
// for another never configured station with profiles.
TEST_F(MainWindowStationCommandsTest, ResetOptionsAreOfferedAgainForAnotherStationOnly) {
  Serve(StationConstants_Get()->factoryPassword);
  ASSERT_EQ(sim_.SetProperty(C("ctim"), Number(0).get()), 0);
  // It kept a profile from before its reset to restore.
  ASSERT_EQ(sim_.SetProperty(C("feat"), CodeList({"RsIN", "afup", "SySt", "Prof", "rsPr"}).get()), 0);
  KVOwned profiles;
  ASSERT_EQ(KVCreateFormatted(nullptr, profiles.out(), "{profiles=[]restoreProfile={name=Before;syNm=Loft;}}"), 0);
  KVDataRef binary = nullptr;
  // The station is given Prof as serialized data, so the dictionary is first written to binary;
  // ownedBinary then releases that data when the test ends.
  ASSERT_EQ(KVBinaryWrite(nullptr, profiles.get(), &binary), 0);
  KVOwned ownedBinary(binary);
  ASSERT_EQ(sim_.SetProperty(C("Prof"), binary), 0);
  // A copy of the listed station with another raMA. It leads to the same simulated station, but
  // the window takes it for a different one because of its address.
  BaseStation other(listed_);
  ASSERT_EQ(other.SetStringProperty(C("raMA"), "02:00:00:00:00:09", kModeDevice), 0);
  struct Step {
    const char *name;
    BaseStation *station;
    bool offered;
  };
  const Step steps[] = {
      {"a never configured station", &listed_, true},
      {"the same station read again", &listed_, false},
      {"another never configured station", &other, true},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    int offers = 0;
    ui::test::OnNextModal(FinishProgress);
    // The reset options dialog, when it opens, is cancelled; any other
    // dialog fails the test, as none is answered.
    if (step.offered) {
      ui::test::OnNextModal([&offers](CDialog *dialog) {
        ++offers;
        EXPECT_NE(dynamic_cast<ResetOptionsDialog *>(dialog), nullptr);
        dialog->EndDialog(IDCANCEL);
      });
    }
    ASSERT_EQ(window_->ReadDeviceConfiguration(step.station, true), 0);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    // One offer for the first address, none when it is read again, and one more for the second
    // address.
    EXPECT_EQ(offers, step.offered ? 1 : 0);
    // Holds after the repeated read too, where no dialog opened: reading the same station again
    // does not clear the record.
    EXPECT_TRUE(window_->session.ResetOptionsOffered());
  }
}

// ---- Restart ----

TEST_F(MainWindowStationCommandsTest, RestartOfAListedStationTriesTheRememberedThenTheFactoryPasswordThenAsks) {
  struct Case {
    const char *name;
    const char *stationPassword;
    const char *remembered;  // null: none
    std::vector<const char16_t *> answers;  // null: Cancel
    bool restarted;
    const char *rememberedAfter;  // the prompt's box, ticked, keeps what was typed
  };
  const char *factory = StationConstants_Get()->factoryPassword;
  // The order of attempts shows in the rows. With "guess" remembered and "secret" set on the
  // station, both the remembered and the factory password are refused before the prompt opens; in
  // the first row the factory password succeeds, so there is no prompt, and nothing is remembered
  // afterwards.
  const Case cases[] = {
      {"remembered one wrong, factory one right", factory, "guess", {}, true, ""},
      {"both wrong, then asked", "secret", "guess", {u"secret"}, true, "secret"},
      // The typed guess, remembered and refused, is forgotten in turn.
      {"asked twice", "secret", nullptr, {u"guess", u"secret"}, true, "secret"},
      {"asked and cancelled", "secret", nullptr, {nullptr}, false, ""},
  };
  Serve(factory);
  size_t restarts = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sim_.SetPassword(std::string(c.stationPassword));
    BaseStationConfigWin forgetting;
    forgetting.SetDevice(&listed_);
    // Clears what the row before left behind. Without this, "secret" remembered by the second row
    // would log in during the third, and neither of its prompts would open.
    ForgetBaseStationPassword(&forgetting);
    if (c.remembered) RememberPassword(&listed_, c.remembered);
    prompts_ = 0;
    // One handler for each expected prompt, ahead of the progress handler, because the restart
    // cannot begin until a password has been accepted.
    for (const char16_t *answer : c.answers) AnswerPassword(answer);
    if (c.restarted) {
      ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
    }
    window_->SetSelectedDevice(&listed_);
    window_->SendMessage(WM_COMMAND, ID_RESTART);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "every prompt opened, and no alert";
    EXPECT_EQ(prompts_, static_cast<int>(c.answers.size()));
    if (c.restarted) ++restarts;
    // The station is shared by the rows, so the count is cumulative: 1, 2 and 3 after the first
    // three rows, and still 3 after the cancelled one.
    EXPECT_TRUE(sim_.WaitForRestarts(restarts));
    EXPECT_EQ(RememberedPassword(window_->assistant, &listed_), c.rememberedAfter) << "a refused password is forgotten";
    EXPECT_EQ(window_->session.GetHandle(), nullptr) << "the temporary session is closed";
    EXPECT_FALSE(window_->busy);
  }
}

// Unlike a station that is only listed, an open one keeps its place in the window: after the
// restart the window waits for it and reads it again, which makes three progress dialogs instead
// of one.
TEST_F(MainWindowStationCommandsTest, RestartOfTheOpenStationWaitsForItAndReadsItAgain) {
  ServeValidStation();
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ReadIntoManualMode();
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  size_t requestsBeforeReread = 0;
  ui::test::OnNextModal([this, &requestsBeforeReread](CDialog *open) {
    ComeBackDuringTheWait(open, 1);
    requestsBeforeReread = sim_.Requests().size();
  });
  ui::test::OnNextModal(FinishProgress);
  window_->SendMessage(WM_COMMAND, ID_RESTART);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  // The restart is all that was written; no setting goes along with it.
  EXPECT_EQ(Written(), std::vector<std::string>{"acRB"});
  EXPECT_GT(sim_.Requests().size(), requestsBeforeReread) << "read again";
  EXPECT_TRUE(window_->manualMode);
  EXPECT_NE(window_->session.GetHandle(), nullptr);
  EXPECT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 0);
  EXPECT_FALSE(window_->busy);
  EXPECT_FALSE(window_->rereadPending);
}

// A password edited and not written: the unsaved-changes warning answered
// with Continue, the station restarts with the password it has, and the
// re-read logs in with that one.
TEST_F(MainWindowStationCommandsTest, RestartWithAnUnwrittenPasswordReadsTheStationWithItsOwn) {
  ServeValidStation();
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ReadIntoManualMode();
  // Kept from before the edit, because the new login has to use this password and not the one
  // typed afterwards.
  const std::string opened = window_->session.Password();
  ASSERT_EQ(window_->session.SetString(C("syPW"), "never-written"), 0);
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  AnswerAlert(IDOK);
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  // Stays empty unless the new read fails. The handler keeps a pointer to it, so it has to outlive
  // the command, and it is reset once the command has returned so that the stepping stops before
  // the last messages are pumped.
  std::optional<AnimationStepper> stepper;
  ui::test::OnNextModal(FinishReReadStepping(&stepper));
  window_->SendMessage(WM_COMMAND, ID_RESTART);
  stepper.reset();
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(alerts_.size(), 1u) << "only the unsaved-changes warning";
  EXPECT_EQ(Written(), std::vector<std::string>{"acRB"});
  EXPECT_EQ(window_->operationResult, 0) << "read again";
  EXPECT_EQ(window_->session.Password(), opened);
  EXPECT_TRUE(window_->manualMode);
  ASSERT_NE(window_->session.GetHandle(), nullptr);
  std::string name;
  EXPECT_EQ(window_->session.GetString(C("syNm"), name, kModeDevice), 0);
  EXPECT_FALSE(window_->busy);
}

TEST_F(MainWindowStationCommandsTest, RestartWithOnlyTheLessSecureLoginAsksForConsentFirst) {
  struct Case {
    const char *name;
    bool warningTurnedOff;
    UINT answer;  // the warning's button; 0 when none may show
    bool restarted;
  };
  const Case cases[] = {
      {"declined", false, IDCANCEL, false},
      {"agreed", false, IDOK, true},
      {"turned off", true, 0, true},
  };
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  size_t restarts = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Stored for each row, so false also takes back a consent that an earlier row may have left.
    ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(c.warningTurnedOff));
    if (c.answer != 0) {
      // Sends the button's command rather than ending the dialog, so the warning's own handling of
      // the button runs as it would for a click.
      ui::test::OnNextModal([&c](CDialog *warning) { warning->SendMessage(WM_COMMAND, c.answer); });
    }
    if (c.restarted) {
      ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
    }
    window_->SetSelectedDevice(&listed_);
    window_->OnRestart();
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert after a refusal";
    if (c.restarted) ++restarts;
    EXPECT_TRUE(sim_.WaitForRestarts(restarts));
    for (const SimRequest &request : sim_.Requests()) {
      // The request log grows over all the rows, so this can fail only while restarts is 0, which
      // is after the declined row. Once a row has restarted the station, less secure requests are
      // expected and the check lets them pass.
      EXPECT_FALSE(SimRequest_IsLessSecure(request) && restarts == 0) << "without consent";
    }
  }
}

// ---- Restore Default Settings ----

class RestoreDefaultsTest : public MainWindowStationCommandsTest {
 protected:
  // A station with shared disks whose password is remembered, read into
  // manual mode; disks: the MaSt it reports, null for none.
  void ServeWithDisks(KVTypeRef disks) {
    Serve("secret");
    // Configured, so that its remembered password is used.
    ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);
    ASSERT_EQ(sim_.SetProperty(C("feat"), CodeList({"RsIN", "afup", "SySt", "MSto"}).get()), 0);
    if (disks) {
      // An empty array and null are different cases: with an empty array the station reports that
      // it has no disks, with null the property is not set at all.
      ASSERT_EQ(sim_.SetProperty(C("MaSt"), disks), 0);
    }
    ASSERT_EQ(sim_.SetProperty(C("raWM"), Number(kWireSecurityWPA2).get()), 0);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    RememberPassword(&listed_, "secret");
    ReadIntoManualMode();
    // Comes after the read because the default network name is worked out by the open session.
    ASSERT_NO_FATAL_FAILURE(SetFactorySettings());
  }
  // What a reset returns the station to besides the factory password: the
  // default network name, no security. It keeps its own until then.
  void SetFactorySettings() {
    std::string defaultName;
    window_->session.GetDefaultNetworkName(defaultName);
    ASSERT_FALSE(defaultName.empty());
    KVOwned name(KVStringCreateWithCString(nullptr, defaultName.c_str(), kKVStringEncodingUTF8));
    ASSERT_EQ(sim_.SetProperty(C("raNm"), name.get()), 0);
    ASSERT_EQ(sim_.SetProperty(C("raWM"), Number(kWireSecurityNone).get()), 0);
    // The snapshot takes the settings as they are at this moment. The factory values are therefore
    // put in first, saved, and then replaced by the station's own, "Orchard" with WPA2, so that a
    // reset has something visible to change.
    sim_.SaveFactoryDefaults();
    ASSERT_EQ(sim_.SetProperty(C("raNm"), KVSTR("Orchard")), 0);
    ASSERT_EQ(sim_.SetProperty(C("raWM"), Number(kWireSecurityWPA2).get()), 0);
  }
  void ResetOverTheLessSecureLogin(UINT answer);
  std::string Confirmation(bool withDisks) const {
    // Two fixed sentences, then the one about disks when there are any, joined by spaces; a blank
    // line sets the final question apart.
    return Localized("infoHardResetOK") + " " + Localized("infoHardResetMore") +
           (withDisks ? " " + Localized("infoHardResetWendockDisk") : "") + "\r\n\r\n" +
           Localized("infoHardResetConfirm");
  }
};

TEST_F(RestoreDefaultsTest, ConfirmedResetRestartsTheStationAndReadsItBackWithFactorySettings) {
  // A list that is present but empty, so the reset may ask its question, without the sentence
  // about disks.
  KVOwned noDisks(KVArrayCreateStandard());
  ServeWithDisks(noDisks.get());
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  // Written out so that the confirmation can be captured before it closes.
  ui::test::OnNextModal([this](CDialog *alert) {
    alerts_.push_back(MessageOf(alert));
    EXPECT_TRUE(ui::test::Screenshot(alert, ScreenshotPath("reset_confirmation.png")));
    alert->EndDialog(IDOK);
  });
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestartingLong, "reset_progress"); });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  ui::test::OnNextModal(FinishProgress);
  EXPECT_TRUE(window_->RestoreFactoryDefaults());
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(alerts_, std::vector<std::string>{Confirmation(false)});
  EXPECT_EQ(kinds_, (std::vector<int32_t>{kProgressWriting, kProgressRestartingLong}));
  // Two separate entries in the log, the reset and then the restart, where Update has its changes
  // and the restart in one.
  EXPECT_EQ(Written(), (std::vector<std::string>{"acRF", "acRB"}));

  // Read again as the reset station has it: with the factory password, the
  // default network name and no security.
  const char *factory = StationConstants_Get()->factoryPassword;
  BaseStationConfigWin &session = window_->session;
  ASSERT_NE(session.GetHandle(), nullptr);
  EXPECT_TRUE(window_->manualMode);
  EXPECT_FALSE(session.HasUnsavedChanges()) << "nothing left of what was expected before the read";
  // The station was read with the remembered "secret", so the session must have moved on to the
  // factory password to read it after the reset.
  EXPECT_EQ(session.Password(), factory);
  std::string defaultName;
  session.GetDefaultNetworkName(defaultName);
  std::string text;
  ASSERT_EQ(session.GetStringAtPath(MakeRadioKeyPath(0, C("raNm")).c_str(), &text, kModeDevice), 0);
  EXPECT_EQ(text, defaultName);
  int32_t security = 0;
  ASSERT_EQ(session.GetIntAtPath(MakeRadioKeyPath(0, C("bsSM")).c_str(), &security, kModeDevice), 0);
  // The station keeps raWM as 0 and the session shows that as bsSM 1, so the two constants for no
  // security are not interchangeable.
  EXPECT_EQ(security, kSecurityModeNone);
  EXPECT_FALSE(window_->busy);
  EXPECT_FALSE(window_->resetting);
  EXPECT_FALSE(window_->rereadPending);
}

TEST_F(RestoreDefaultsTest, CancelledOrUnaskableResetSendsNothing) {
  {
    SCOPED_TRACE("cancelled, the disk sentence shown");
    // A single disk is enough for the confirmation to include the extra sentence.
    KVOwned disks(ParseCompactXML("<array><dict><key>name</key><string>Vault</string></dict></array>"));
    ServeWithDisks(disks.get());
    AnswerAlert(IDCANCEL);
    EXPECT_FALSE(window_->RestoreFactoryDefaults());
    EXPECT_EQ(alerts_, std::vector<std::string>{Confirmation(true)});
  }
  EXPECT_TRUE(Written().empty());
  EXPECT_FALSE(window_->busy);
}

TEST_F(RestoreDefaultsTest, WithoutTheDiskListNothingIsAsked) {
  ServeWithDisks(nullptr);
  // A read keeps a default for what the station did not send: gone, as from
  // a station that never reports its disks.
  KVOwned key(KVStringCreateWithCString(nullptr, "MaSt", kKVStringEncodingUTF8));
  // Taken out of the values the session has already read, because leaving the property unset on
  // the station is not enough to make it missing here.
  KVDictionaryRemoveValue(window_->session.GetHandle()->model->deviceValues, key.get());
  // The reset gives up before its confirmation. No handler is queued, so the test expects no
  // dialog of any kind.
  EXPECT_FALSE(window_->RestoreFactoryDefaults());
  ui::test::Pump();
  EXPECT_TRUE(alerts_.empty());
  EXPECT_TRUE(Written().empty());
  EXPECT_FALSE(window_->busy);
}

TEST_F(RestoreDefaultsTest, AListedStationIsReadFirstAndClosedAfterwards) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  ui::test::OnNextModal([this](CDialog *open) {
    // Records the kind here, since this progress belongs to the read that the reset needs first,
    // and the check below wants all three kinds in order.
    kinds_.push_back(static_cast<ProgressDialog *>(open)->Kind());
    auto *progress = static_cast<ProgressDialog *>(open);
    ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); })) << "the read never ended";
  });
  AnswerAlert(IDOK);
  // No wait and no new read are queued after this one: the station was not open before the
  // command, so the window does not go back to it.
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestartingLong); });
  window_->SendMessage(WM_COMMAND, ID_CONTEXT_RESTORE_DEFAULTS);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(kinds_, (std::vector<int32_t>{kProgressReading, kProgressWriting, kProgressRestartingLong}));
  // Takes the whole log, because ReadIntoManualMode did not run here and so set no mark.
  EXPECT_EQ(SetLog(sim_), (std::vector<std::string>{"acRF", "acRB"}));
  EXPECT_EQ(window_->session.GetHandle(), nullptr) << "the temporary session is closed";
  EXPECT_FALSE(window_->summaryMode) << "the read showed nothing";
  EXPECT_FALSE(window_->busy);
}

// The reset of a station read with the user's consent to the less secure
// login, which the session no longer has when the reset goes out; the
// warning answered with answer. With consent the station is reset and read
// again; without, nothing is sent and nothing waited for.
void RestoreDefaultsTest::ResetOverTheLessSecureLogin(UINT answer) {
  // Consent is stored first so that the read opens no warning; it is withdrawn once the station is
  // open, which leaves the reset to ask for it anew.
  ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(true));
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ReadIntoManualMode();
  ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(false));
  // The open session still carries the permission it was read with, so withdrawing the stored
  // consent is not enough; the session itself must be told to accept the secure login only.
  window_->session.SetSecureLoginOnly(true);
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  const bool consent = answer == IDOK;
  AnswerAlert(IDOK);
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestartingLong); });
  // Queued after the progress handler, so the warning is expected once the progress has ended, and
  // not on top of it.
  ui::test::OnNextModal([answer](CDialog *warning) { warning->SendMessage(WM_COMMAND, answer); });
  if (consent) {
    ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
    ui::test::OnNextModal(FinishProgress);
  }
  // The result follows the answer to the warning, although the confirmation before it was answered
  // with OK in both cases.
  EXPECT_EQ(window_->RestoreFactoryDefaults(), consent);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert";
  EXPECT_EQ(alerts_.size(), 1u) << "the confirmation only";
  EXPECT_TRUE(window_->manualMode);
  EXPECT_FALSE(window_->busy);
}

TEST_F(RestoreDefaultsTest, TheResetOverTheLessSecureLoginGoesOutWithConsent) {
  ResetOverTheLessSecureLogin(IDOK);
  EXPECT_EQ(Written(), (std::vector<std::string>{"acRF", "acRB"}));
  EXPECT_NE(window_->session.GetHandle(), nullptr) << "read again";
  EXPECT_FALSE(window_->session.HasUnsavedChanges());
}

TEST_F(RestoreDefaultsTest, TheResetOverTheLessSecureLoginStopsQuietlyWithout) {
  ResetOverTheLessSecureLogin(IDCANCEL);
  // Declining costs the user nothing: the session opened before the reset is still there, in
  // manual mode.
  EXPECT_TRUE(Written().empty());
  EXPECT_NE(window_->session.GetHandle(), nullptr) << "the station stays open as it was";
}

// ---- Identify ----

TEST_F(MainWindowStationCommandsTest, IdentifyOfAStationThatCannotIsRefused) {
  // No station is served in this test, so the refusal has to come from the listed product alone,
  // before any connection is tried.
  ASSERT_EQ(listed_.SetIntProperty(C("syWD"), 3, kModeDevice), 0);
  AnswerAlert(IDOK);
  EXPECT_EQ(window_->assistant.IdentifyBaseStation(window_, &listed_), kNoCapabilityErr);
  EXPECT_EQ(alerts_, std::vector<std::string>{StringResource(kIdentifyUnsupportedMessage)});
}

TEST_F(MainWindowStationCommandsTest, IdentifyFlashesTheLightUntilTheUserClicksOK) {
  struct Case {
    const char *name;
    uint32_t product;
    UINT consent;  // the less secure warning's button; 0 when none shows
    bool flashed;
  };
  const Case cases[] = {
      {"secure login", kSimProductSRP, 0, true},
      {"less secure login agreed", kSimProductExchange, IDOK, true},
      {"less secure login declined", kSimProductExchange, IDCANCEL, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SimStation &sim = sim_;
    // Each row serves a station of its own product, so the one from the row before is stopped
    // first.
    sim.Stop();
    Serve(StationConstants_Get()->factoryPassword, c.product);
    // Counted per row, because the log is not assumed to start empty after an earlier row.
    const size_t before = sim.Script().Sets().size();
    if (c.consent != 0) {
      // Comes before the handler of the flashing box, since the login has to be agreed to before
      // the light can be told to flash.
      ui::test::OnNextModal([&c](CDialog *warning) { warning->SendMessage(WM_COMMAND, c.consent); });
    }
    std::vector<std::string> seenWhileFlashing;
    if (c.flashed) {
      ui::test::OnNextModal([&](CDialog *box) {
        // The log is copied while the box is still open. It should hold "lebl" alone at this
        // point; "lebs" may follow only after OK, which is how the test knows that the light keeps
        // flashing until the user answers.
        seenWhileFlashing = SetLog(sim, before);
        EXPECT_NE(ui::test::Dump(box).find(StringResource(kLightFlashingMessage)), std::string::npos);
        box->EndDialog(IDOK);
      });
    }
    window_->SetSelectedDevice(&listed_);
    window_->SendMessage(WM_COMMAND, ID_IDENTIFY);
    // The command can return before the exchange with the station has ended, so the log is checked
    // only once the identify session is gone.
    ASSERT_TRUE(PumpUntil([&] { return window_->assistant.identifySession() == nullptr; }));
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert";
    EXPECT_EQ(seenWhileFlashing, c.flashed ? std::vector<std::string>{"lebl"} : std::vector<std::string>{});
    EXPECT_EQ(SetLog(sim, before), c.flashed ? (std::vector<std::string>{"lebl", "lebs"}) : std::vector<std::string>{});
  }
}

// ---- Profiles ----

class ProfilesTest : public MainWindowStationCommandsTest {
 protected:
  // A station with the profiles A and B, A current, keeping at most max
  // (the list is put in the read session).
  void ServeProfiles(int32_t max) {
    Serve(StationConstants_Get()->factoryPassword);
    // Set before the read, so that the session already knows of the station's profiles and their
    // maximum when the list is put in.
    ASSERT_EQ(sim_.SetProperty(C("feat"), CodeList({"RsIN", "afup", "SySt", "Prof"}).get()), 0);
    KVOwned maximum(KVNumberCreate(nullptr, kKVNumberSInt32Type, &max));
    ASSERT_EQ(sim_.SetProperty(C("maPr"), maximum.get()), 0);
    ReadIntoManualMode();
    KVOwned profiles(ParseCompactXML(
        "<dict><key>profiles</key><array>"
        "<dict><key>name</key><string>A</string><key>syNm</key><string>Attic</string></dict>"
        "<dict><key>name</key><string>B</string><key>syNm</key><string>Barn</string></dict>"
        "</array><key>currentProfile</key><integer>0</integer></dict>"));
    // Goes into the session and not to the station. The model then has to be normalised and the
    // box refilled by hand, because no read does either for a list that is put in this way.
    ASSERT_EQ(window_->session.SetValue(C("Prof"), profiles.get()), 0);
    ASSERT_EQ(window_->session.GetHandle()->model->NormaliseProfiles(false), 0);
    window_->RefreshProfileCombo();
  }
  CWnd *Combo() const { return window_->GetDlgItem(IDC_PROFILE_COMBO); }
  std::vector<std::string> Items() const {
    // Goes by the text the box really shows, so the separator and the commands after the profiles
    // are counted as items too.
    std::vector<std::string> items;
    const int count = GetComboCount(window_, IDC_PROFILE_COMBO);
    for (int i = 0; i < count; ++i) {
      CString text;
      static_cast<CComboBox *>(Combo())->GetLBText(i, text);
      items.push_back(text.ToUtf8());
    }
    return items;
  }
  int Selected() const { return GetComboSelection(window_, IDC_PROFILE_COMBO); }
  int CurrentProfile() const { return BaseStationHandle_GetCurrentProfileIndex(window_->session.GetHandle()); }
};

// The profile box and its label lie beside the buttons under the sheet:
// none covers another, so the label and the whole profile name show.
TEST_F(ProfilesTest, TheProfileBoxAndItsLabelCoverNoButton) {
  ServeProfiles(2);
  ASSERT_TRUE(Visible(IDC_PROFILE_LABEL));
  ASSERT_TRUE(Visible(IDC_PROFILE_COMBO));
  const UINT ids[] = {IDC_PROFILE_LABEL, IDC_PROFILE_COMBO, IDC_HELP_BUTTON, IDC_REVERT, IDC_UPDATE};
  for (UINT first : ids) {
    for (UINT second : ids) {
      // Skips a control paired with itself and the second order of each pair, so five controls
      // make ten comparisons.
      if (first >= second) continue;
      CRect a = ControlRect(first), b = ControlRect(second), common;
      EXPECT_FALSE(common.IntersectRect(&a, &b)) << first << " and " << second;
    }
  }
  ui::test::Pump();
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_profiles.png")));
}

TEST_F(ProfilesTest, TheSeparatorAndCreateAtTheMaximumKeepTheCurrentProfile) {
  // Two profiles with a maximum of two: the list is already full, so Create has to be refused.
  ServeProfiles(2);
  ASSERT_TRUE(Visible(IDC_PROFILE_COMBO));
  ASSERT_EQ(Items().size(), 5u) << "A, B, separator, Create, Edit";
  EXPECT_EQ(Selected(), 0);

  // The items are A at 0, B at 1, the separator at 2, Create at 3 and Edit at 4. Choosing the
  // separator has to put the selection back on the current profile.
  ui::test::ChooseComboItem(Combo(), 2);
  EXPECT_EQ(Selected(), 0) << "the separator";

  AnswerAlert(IDOK);
  ui::test::ChooseComboItem(Combo(), 3);
  EXPECT_EQ(alerts_, std::vector<std::string>{StringResource(kProfilesAtMaximumMessage)});
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Items().size(), 5u);

  // A real profile chosen after the two refusals shows that they did not leave the box stuck:
  // index 1 is selected, current and shown in the sheet.
  ui::test::ChooseComboItem(Combo(), 1);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(CurrentProfile(), 1);
  std::string name;
  ASSERT_EQ(window_->session.GetString(C("syNm"), name), 0);
  EXPECT_EQ(name, "Barn") << "the sheet shows the profile chosen";
}

TEST_F(ProfilesTest, ANameAProfileHasIsRefusedWhenCreating) {
  // A maximum of three leaves room for one more profile, so the refusal can only be due to the
  // name.
  ServeProfiles(3);
  std::string afterRefusal;
  ui::test::OnNextModal([&](CDialog *dialog) {
    CWnd *field = dialog->GetDlgItem(IDC_EDIT_STRING_FIELD);
    // The backspaces remove the proposed name, so that what remains in the field is exactly "A", a
    // name already taken.
    ui::test::Type(field, u"\b\b\b\b\b\b\b\b\b\b\b\b\b\bA");
    // Queued from inside the handler because the alert opens on top of this dialog, while the OK
    // sent on the next line is still being handled.
    AnswerAlert(IDOK);
    dialog->SendMessage(WM_COMMAND, IDOK);
    CString text;
    field->GetWindowText(text);
    // Read after the alert has been answered and before the dialog is cancelled, the only time
    // when the replacement name is in the field.
    afterRefusal = text.ToUtf8();
    dialog->EndDialog(IDCANCEL);
  });
  ui::test::ChooseComboItem(Combo(), 3);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(alerts_, std::vector<std::string>{StringResource(kProfileNameTakenMessage)});
  EXPECT_NE(afterRefusal, "A") << "a free name is proposed instead";
  EXPECT_EQ(Items().size(), 5u) << "nothing added";
}

TEST_F(ProfilesTest, ACreatedProfileIsAddedAndSelected) {
  ServeProfiles(3);
  ui::test::OnNextModal([](CDialog *dialog) {
    CWnd *field = dialog->GetDlgItem(IDC_EDIT_STRING_FIELD);
    ui::test::Type(field, u"\b\b\b\b\b\b\b\b\b\b\b\b\b\bGuest");
    dialog->SendMessage(WM_COMMAND, IDOK);
  });
  ui::test::ChooseComboItem(Combo(), 3);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  // Fixes the first three names and the total of six; the last three items are compared with
  // themselves, so the texts of the separator and the commands are left open.
  EXPECT_EQ(Items(), (std::vector<std::string>{"A", "B", "Guest", Items()[3], Items()[4], Items()[5]}));
  EXPECT_EQ(Selected(), 2);
  // The session, the box and the window's record of the box each have to agree on the new profile,
  // which is why its index is checked in three places.
  EXPECT_EQ(CurrentProfile(), 2);
  EXPECT_EQ(window_->profileCombo.CurrentIndex(), 2);

  // Cancelled: nothing added.
  ui::test::OnNextModal([](CDialog *dialog) { dialog->EndDialog(IDCANCEL); });
  // Create has moved from 3 to 4, because Guest now stands before the separator.
  ui::test::ChooseComboItem(Combo(), 4);
  EXPECT_EQ(Items().size(), 6u);
  EXPECT_EQ(Selected(), 2);
}

}  // namespace
