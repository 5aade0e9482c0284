// A second station opened in a configuration window, against a simulated
// station over loopback on the virtual clock: the first read with its
// password and less secure login retries, Update with the wait for the
// restarted station and the read that follows, Restart and the factory
// reset (also over the less secure login), the profiles and Configure Other.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/combo_helpers.h"
#include "app/display/property_texts.h"
#include "app/editing/edit_string_dialog.h"
#include "app/firmware_upload/choose_other_dialog.h"
#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/password/less_secure_warning.h"
#include "app/prefs/program_preferences.h"
#include "app/prefs/saved_passwords.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/firmware_cache.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_utilities.h"
#include "core/stores/prefs.h"
#include "manual/config_dialog/config_dialog.h"
#include "manual/import_dialog/import_dialog.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_file_dialog.h"
#include "platform/ui/ui_test_controls.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/prepare_upload.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_message.h"
#include "tests/utility/main_window/main_window_catalogue_firmware_fixture.h"
#include "tests/utility/main_window/main_window_firmware_fixture.h"
#include "tests/utility/main_window/main_window_valid_station_fixture.h"
#include "tests/app/update/update_test_catalogue.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/settings_roundtrip.h"

namespace {

using four_char_codes::C;

constexpr UINT kStationAccessMessage = 134;
constexpr UINT kNoChangesMessage = 215;
constexpr UINT kReadConfigFileFailedMessage = 149;
constexpr UINT kProfilesAtMaximumMessage = 271;
constexpr UINT kProfileNameTakenMessage = 310;
// A restarted station stays down (real time) until the wait for it ends that.
constexpr int32_t kDownUntilWaitedFor = 60000;

std::string MessageOf(CDialog *alert) {
  CString message;
  GetControlText(alert, IDC_ERROR_MESSAGE, &message);
  return message.ToUtf8();
}

std::string StringResource(UINT id) {
  CString text;
  text.LoadString(id);
  return text.ToUtf8();
}

std::string Localized(const char *key) { return GeneralText(key).ToUtf8(); }

std::string Title(CWnd *window) {
  CString text;
  window->GetWindowText(text);
  return text.ToUtf8();
}

class ConfigDialogSimTest : public MainWindowValidStationTest {
 protected:
  void SetUp() override {
    MainWindowValidStationTest::SetUp();
    ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
  }

  // The listed station in a window of its own; its read has not begun.
  ConfigDialog *Open() {
    EXPECT_EQ(window_->OpenInConfigDialog(&listed_), 0);
    ui::test::Pump();
    return window_->openWindows.empty() ? nullptr : window_->openWindows.back();
  }
  // The first read's timer runs out; handlers set before answer what opens.
  static void StartFirstRead() { ui::test::AdvanceClock(kFirstReadDelayMs); }
  // Opened and read; the window, or null when it closed.
  ConfigDialog *OpenAndRead() {
    ConfigDialog *dialog = Open();
    ui::test::OnNextModal(FinishProgress);
    StartFirstRead();
    ui::test::Pump();
    return window_->openWindows.empty() ? nullptr : dialog;
  }
  bool Closed(ConfigDialog *dialog) const {
    return std::find(window_->openWindows.begin(), window_->openWindows.end(), dialog) == window_->openWindows.end();
  }

  // A valid station advertised following its restarts, read in its window,
  // kept down after a restart until the wait for it looks; the sets so far
  // counted.
  void OpenValidStation(ConfigDialog **dialog) {
    ServeValidStation();
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    *dialog = OpenAndRead();
    ASSERT_NE(*dialog, nullptr);
    setsBefore_ = sim_.Script().Sets().size();
    sim_.SetRestartDowntime(kDownUntilWaitedFor);
  }
  // A command's progress run through its restart phase, the wait for the
  // station that comes back, then the read.
  void AnswerRestartWaitAndRead() {
    ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
    ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
    ui::test::OnNextModal(FinishProgress);
  }

  // Restore Default Settings confirmed, run through the restart, the wait
  // and the read.
  void ConfirmFactoryReset(ConfigDialog *dialog) {
    AnswerAlert(IDOK);
    AnswerRestartWaitAndRead();
    dialog->SendMessage(WM_COMMAND, ID_RESTORE_DEFAULTS);
    ui::test::Pump();
  }

  // The next modal is an alert: its message recorded, closed with button.
  void AnswerAlert(UINT button) {
    ui::test::OnNextModal([this, button](CDialog *alert) {
      alerts_.push_back(MessageOf(alert));
      alert->EndDialog(button);
    });
  }

  // A station that offers only the less secure login, read with the stored
  // preference, which the user then turned off; its session asks for the
  // secure login again, as each read leaves it.
  void OpenLessSecureStation(ConfigDialog **dialog) {
    ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(true));
    Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    *dialog = OpenAndRead();
    ASSERT_NE(*dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(false));
    setsBefore_ = sim_.Script().Sets().size();
    sim_.SetRestartDowntime(kDownUntilWaitedFor);
  }
  // The less secure login's warning answered with answer; with
  // dontWarnAgain its box ticked first, so that no later read asks.
  void AnswerWarning(UINT answer, bool dontWarnAgain = false) {
    ui::test::OnNextModal([this, answer, dontWarnAgain](CDialog *warning) {
      warnings_ += dynamic_cast<WarnAboutLessSecureWCPDialog *>(warning) != nullptr;
      if (dontWarnAgain) ui::test::Click(warning->GetDlgItem(kDontWarnLessSecureBoxId));
      warning->SendMessage(WM_COMMAND, answer);
    });
  }
  // After a restart over the less secure login: the wait, then the read,
  // which asks again before it uses that login.
  void AnswerWaitAndLessSecureRead() {
    ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
    ui::test::OnNextModal([this](CDialog *open) {
      AnswerWarning(IDOK, true);
      FinishProgress(open);
    });
  }

  // The station's name edited and Update pressed: the write, the wait for
  // the restarted station and the read; the station then holds the name.
  void UpdateAndReadBack(ConfigDialog *dialog, const char *name) {
    ASSERT_EQ(dialog->session()->SetString(C("syNm"), name), 0);
    dialog->sheet().PopulateAllPages(false);
    ASSERT_NO_FATAL_FAILURE(UpdateAndReadBack(dialog));
    std::string read;
    ASSERT_EQ(dialog->session()->GetString(C("syNm"), read, kModeDevice), 0);
    EXPECT_EQ(read, name);
  }
  // Update pressed: the write, the wait for the restarted station and the
  // read, with nothing left to write.
  void UpdateAndReadBack(ConfigDialog *dialog) {
    ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
    ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, ++restarts_); });
    ui::test::OnNextModal(FinishProgress);
    ui::test::Click(dialog->GetDlgItem(IDOK));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    ASSERT_FALSE(Closed(dialog));
    EXPECT_FALSE(dialog->session()->HasUnsavedChanges());
    EXPECT_TRUE(dialog->IsIdle());
  }
  // The same with a write the station refuses: told, the window open and
  // idle, the name still pending.
  void UpdateRefused(ConfigDialog *dialog, const char *name) {
    ASSERT_EQ(dialog->session()->SetString(C("syNm"), name), 0);
    dialog->sheet().PopulateAllPages(false);
    ui::test::OnNextModal([](CDialog *open) {
      auto *progress = static_cast<ProgressDialog *>(open);
      ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); }));
    });
    AnswerAlert(IDOK);
    ui::test::Click(dialog->GetDlgItem(IDOK));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    ASSERT_FALSE(alerts_.empty());
    EXPECT_EQ(alerts_.back().rfind(StringResource(kStationAccessMessage), 0), 0u) << alerts_.back();
    ASSERT_FALSE(Closed(dialog));
    EXPECT_TRUE(dialog->IsIdle());
    std::string pending;
    ASSERT_EQ(dialog->session()->GetString(C("syNm"), pending), 0);
    EXPECT_EQ(pending, name);
    EXPECT_TRUE(dialog->session()->HasUnsavedChanges());
  }

  // The station's own settings with a MAC access list in use, which asks
  // for a decision, saved as a configuration file; its path.
  std::string SaveFileWithAccessList(ConfigDialog *dialog) {
    KVDataRef data = nullptr;
    EXPECT_EQ(dialog->session()->GetHandle()->model->ExportConfigurationXML(&data, kModeCurrent, false,
                                                                            UploadTime_At(1772366400, 0)),
              0);
    KVOwned exported(data);
    BaseStationConfigWin file;
    EXPECT_EQ(
        file.OpenConfigurationData(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)), nullptr), 0);
    KVOwned access;
    EXPECT_EQ(KVCreateFormatted(nullptr, access.out(), "[{PeerMAC=02:00:00:00:00:07;Description=Kitchen;}]"), 0);
    EXPECT_EQ(file.SetValue(C("acTa"), access.get()), 0);
    EXPECT_EQ(file.SetIntAtPath("WiFi.radios.[*].bsAT", 1), 0);  // the MAC list in use
    KVDataRef saved = nullptr;
    EXPECT_EQ(
        file.GetHandle()->model->ExportConfigurationXML(&saved, kModeCurrent, false, UploadTime_At(1772366400, 0)), 0);
    KVOwned ownedSaved(saved);
    const std::string path = folders_.root() + "/Asking.baseconfig";
    WriteFileText(path, std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(saved)),
                                    static_cast<size_t>(KVDataGetLength(saved))));
    return path;
  }
  // Update pressed, run through the restart, the wait and the read: the
  // name the station holds when read again.
  std::string UpdateAndReadName(ConfigDialog *dialog) {
    AnswerRestartWaitAndRead();
    ui::test::Click(dialog->GetDlgItem(IDOK));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    std::string written;
    EXPECT_EQ(dialog->session()->GetString(C("syNm"), written, kModeDevice), 0);
    return written;
  }
  // Import Configuration File of path, the import dialog answered by user.
  static void ImportAnswering(ConfigDialog *dialog, const std::string &path,
                              const std::function<void(CDialog *)> &user) {
    bool asked = false;
    ui::test::OnNextModal([&](CDialog *chooser) { ui::test::AcceptFileName(chooser, Utf8ToUtf16(path)); });
    ui::test::OnNextModal([&](CDialog *decisions) {
      asked = dynamic_cast<ImportDialog *>(decisions) != nullptr;
      user(decisions);
    });
    dialog->SendMessage(WM_COMMAND, 32803);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_TRUE(asked);
  }

  size_t setsBefore_ = 0;
  size_t restarts_ = 0;
  std::vector<std::string> alerts_;
  int warnings_ = 0;
};

TEST_F(ConfigDialogSimTest, ASecondStationIsReadHalfASecondAfterItsWindowOpens) {
  Serve(StationConstants_Get()->factoryPassword);
  ConfigDialog *dialog = Open();
  ASSERT_NE(dialog, nullptr);
  ui::test::AdvanceClock(kFirstReadDelayMs - 1);
  EXPECT_TRUE(sim_.Requests().empty()) << "read before its time";
  EXPECT_FALSE(dialog->loaded);

  int32_t kind = 0;
  ui::test::OnNextModal([&kind](CDialog *open) {
    kind = static_cast<ProgressDialog *>(open)->Kind();
    FinishProgress(open);
  });
  ui::test::AdvanceClock(1);
  ui::test::Pump();
  EXPECT_EQ(kind, kProgressReading);
  ASSERT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->loaded);
  EXPECT_TRUE(dialog->IsIdle());
  EXPECT_EQ(Title(dialog), "Attic");
  EXPECT_TRUE(dialog->sheet().IsWindowVisible());
  EXPECT_TRUE(dialog->toolbar().IsButtonChecked(ID_SECTION_WENDOCK));
  EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
  CString name;
  dialog->GetBaseStationName(name);
  EXPECT_EQ(name, CString(u"Attic"));
  EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("config_dialog_station.png")));

  // Opened again, the same window comes to the front.
  EXPECT_EQ(window_->OpenInConfigDialog(&listed_), 0);
  EXPECT_EQ(window_->openWindows.size(), 1u);
}

TEST_F(ConfigDialogSimTest, AReadThatFailsClosesTheWindowWithItsAlert) {
  struct Case {
    const char *name;
    int32_t product;     // the station's syWD; -1 leaves it
    bool unreachable;
    bool promptCancelled;
    bool readCancelled;
    std::string alert;  // empty: none
  };
  const Case cases[] = {
      {"an unknown product", 0, false, false, false, Localized("errNotSupportedWD")},
      {"an unsupported product", 1, false, false, false, Localized("errNotSupportedWD")},
      {"a station that cannot be reached", -1, true, false, false, "?"},
      {"the password prompt cancelled", -1, false, true, false, ""},
      {"the read cancelled", -1, false, false, true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    sim_.Stop();
    Serve(c.promptCancelled ? "secret" : StationConstants_Get()->factoryPassword);
    if (c.product >= 0) {
      KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt32Type, &c.product));
      ASSERT_EQ(sim_.SetProperty(C("syWD"), value.get()), 0);
    }
    if (c.unreachable) sim_.Stop();
    ConfigDialog *dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ui::test::OnNextModal([&](CDialog *open) {
      if (c.readCancelled) {
        open->SendMessage(WM_COMMAND, IDCANCEL);
        return;
      }
      if (c.promptCancelled) AnswerPassword(nullptr);
      if (!c.alert.empty()) AnswerAlert(IDOK);
      FinishProgress(open);
    });
    StartFirstRead();
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_TRUE(Closed(dialog));
    if (c.alert.empty()) {
      EXPECT_TRUE(alerts_.empty());
    } else if (c.unreachable) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0].rfind(StringResource(kStationAccessMessage), 0), 0u) << alerts_[0];
    } else {
      EXPECT_EQ(alerts_, std::vector<std::string>{c.alert});
    }
  }
}

TEST_F(ConfigDialogSimTest, AWrongRememberedPasswordIsFollowedByTheFactoryOneThenThePrompt) {
  Serve("secret");
  ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);  // configured: the remembered one is used
  RememberPassword(&listed_, "outdated");
  ConfigDialog *dialog = Open();
  ui::test::OnNextModal([](CDialog *open) {
    AnswerPassword(u"secret");
    FinishProgress(open);
  });
  StartFirstRead();
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "the user was asked once";
  ASSERT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->loaded);
  const std::vector<SimRequest> requests = sim_.Requests();
  const auto refused = std::count_if(requests.begin(), requests.end(), [](const SimRequest &request) {
    return request.status == kSimStatusWrongPassword;
  });
  EXPECT_EQ(refused, 2) << "the remembered and the factory password";
}

// A station opened in a window of its own without a saved password asks
// for it there: the prompt belongs to the window's reading progress, which
// waits under it with the window (its Cancel takes no click meanwhile),
// while the main window stays free.
TEST_F(ConfigDialogSimTest, ThePasswordPromptBelongsToTheWindowReadingTheStation) {
  Serve("secret");
  ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);  // configured: the factory password fails
  ConfigDialog *dialog = Open();
  ASSERT_NE(dialog, nullptr);
  HWND progress = nullptr, owner = nullptr;
  bool progressWaited = false, windowWaited = false, mainWindowFree = false;
  ui::test::OnNextModal([&](CDialog *open) {
    progress = open->m_hWnd;
    ui::test::OnNextModal([&](CDialog *prompt) {
      owner = ::GetParent(prompt->m_hWnd);
      progressWaited = !::IsWindowEnabled(progress);
      windowWaited = !dialog->IsWindowEnabled();
      mainWindowFree = window_->IsWindowEnabled();
      ui::test::Type(prompt->GetDlgItem(kPasswordFieldId), u"secret");
      prompt->SendMessage(WM_COMMAND, IDOK);
    });
    FinishProgress(open);
  });
  StartFirstRead();
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "nothing asked";
  EXPECT_EQ(owner, progress) << "owned by the main window: " << (owner == window_->m_hWnd);
  EXPECT_TRUE(progressWaited);
  EXPECT_TRUE(windowWaited);
  EXPECT_TRUE(mainWindowFree);
  ASSERT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->loaded);
}

// Product 102 with firmware 7.6.1: neither lets the warning be skipped.
TEST_F(ConfigDialogSimTest, OnlyTheLessSecureLoginAsksFirstWhateverTheStationAdvertises) {
  struct Case {
    const char *name;
    UINT answer;
    bool loaded;
  };
  const Case cases[] = {
      {"continue", IDOK, true},
      {"cancel", IDCANCEL, false},
      {"update firmware", kUpdateFirmwareButtonId, true},
  };
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  ASSERT_EQ(kSimProductExchange, 102u);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ConfigDialog *dialog = Open();
    ASSERT_NE(dialog, nullptr);
    bool warned = false, uploadOffered = false;
    ui::test::OnNextModal([&](CDialog *open) {
      ui::test::OnNextModal([&](CDialog *warning) {
        warned = dynamic_cast<WarnAboutLessSecureWCPDialog *>(warning) != nullptr;
        warning->SendMessage(WM_COMMAND, c.answer);
      });
      if (c.answer == kUpdateFirmwareButtonId) {
        // After the read, the upload's chooser (this product has no
        // versions to offer), then its dialog, both cancelled.
        ui::test::OnNextModal([](CDialog *chooser) { ui::test::CancelFileDialog(chooser); });
        ui::test::OnNextModal([&](CDialog *upload) {
          uploadOffered = dynamic_cast<UploadFirmwareDialog *>(upload) != nullptr;
          upload->EndDialog(IDCANCEL);
        });
      }
      FinishProgress(open);
    });
    StartFirstRead();
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_TRUE(warned);
    EXPECT_EQ(uploadOffered, c.answer == kUpdateFirmwareButtonId);
    EXPECT_EQ(Closed(dialog), !c.loaded);
    if (!Closed(dialog)) {
      EXPECT_FALSE(dialog->session()->SecureLoginOnly()) << "read over the less secure login";
      EXPECT_TRUE(dialog->IsIdle());
      dialog->DestroyWindow();
      ui::test::Pump();
    }
  }
}

TEST_F(ConfigDialogSimTest, UpdateWithoutChangesAsksFirst) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  AnswerAlert(IDCANCEL);
  ui::test::Click(dialog->GetDlgItem(IDOK));
  ui::test::Pump();
  EXPECT_EQ(alerts_, std::vector<std::string>{StringResource(kNoChangesMessage)});
  EXPECT_TRUE(SetLog(sim_, setsBefore_).empty());
  EXPECT_TRUE(dialog->IsIdle());
}

// The user clicked in the main window last, then Update in the station's
// window: the alert of its Update belongs to that window, and the main
// window stays free.
TEST_F(ConfigDialogSimTest, TheAlertOfUpdateBelongsToTheWindowWhoseUpdateRaisedIt) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  ASSERT_TRUE(ui::test::Click(&window_->deviceList));
  HWND owner = nullptr;
  bool mainWindowFree = false;
  ui::test::OnNextModal([&](CDialog *alert) {
    owner = ::GetParent(alert->m_hWnd);
    mainWindowFree = window_->IsWindowEnabled();
    alert->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(ui::test::Click(dialog->GetDlgItem(IDOK)));
  ui::test::Pump();
  ASSERT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert";
  EXPECT_EQ(owner, dialog->m_hWnd) << "owned by the main window: " << (owner == window_->m_hWnd);
  EXPECT_TRUE(mainWindowFree);
}

// A station set elsewhere to NAT without DHCP, a sharing mode the popup does
// not offer, is read with nothing to write: Update asks first and, refused,
// sends nothing; closing the window has nothing to discard.
TEST_F(ConfigDialogSimTest, UpdateWithoutChangesOnAStationHeldInNATOnlyAsksFirst) {
  ServeValidStation();
  ASSERT_EQ(sim_.SetProperty(C("raDS"), kKVBooleanFalse), 0);
  ASSERT_EQ(sim_.SetProperty(C("raNA"), kKVBooleanTrue), 0);
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ConfigDialog *dialog = OpenAndRead();
  ASSERT_NE(dialog, nullptr);
  setsBefore_ = sim_.Script().Sets().size();
  AnswerAlert(IDCANCEL);
  ui::test::Click(dialog->GetDlgItem(IDOK));
  ui::test::Pump();
  EXPECT_EQ(alerts_, std::vector<std::string>{StringResource(kNoChangesMessage)});
  EXPECT_TRUE(SetLog(sim_, setsBefore_).empty());
  ASSERT_TRUE(dialog->sheet().CommitAllPages());
  EXPECT_FALSE(dialog->session()->HasUnsavedChanges());
}

TEST_F(ConfigDialogSimTest, UpdateWritesTheChangesWaitsForTheStationAndReadsItWithItsNewPassword) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  ASSERT_EQ(dialog->session()->SetString(C("syNm"), "Loft"), 0);
  ASSERT_EQ(dialog->session()->SetString(C("syPW"), "renewed"), 0);
  // The pages show the edits, as ones made in them, so that the update keeps them.
  dialog->sheet().PopulateAllPages(false);
  bool busyWhileWriting = false;
  ui::test::OnNextModal([&](CDialog *open) {
    busyWhileWriting = !dialog->IsIdle();
    FinishProgressAfter(open, kProgressRestarting);
  });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  ui::test::OnNextModal(FinishProgress);  // no password prompt
  ui::test::Click(dialog->GetDlgItem(IDOK));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no question and no alert";
  EXPECT_TRUE(busyWhileWriting);
  EXPECT_EQ(kinds_, (std::vector<int32_t>{kProgressWriting, kProgressRestarting}));
  const std::vector<std::string> written = SetLog(sim_, setsBefore_);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find("syNm"), std::string::npos) << written[0];
  EXPECT_NE(written[0].find("syPW"), std::string::npos) << written[0];
  EXPECT_EQ(written[0].find("raNm"), std::string::npos) << "only the changed elements: " << written[0];
  EXPECT_NE(written[0].find("acFN"), std::string::npos) << written[0];
  EXPECT_NE(written[0].find("acRB"), std::string::npos) << written[0];

  // Recorded as configured by this program.
  KVOwned mac(KVStringCreateWithCString(nullptr, "00:11:24:AB:CD:EF", kKVStringEncodingUTF8));
  KVOwned configured(Prefs_CopyAppValue(kPrefConfiguredList, kProgramPrefsDomain));
  ASSERT_TRUE(KVIsDictionary(configured.get()));
  EXPECT_NE(KVDictionaryGetValue(configured.get(), mac.get()), nullptr);

  // Read again as the restarted station has it, with the password written.
  ASSERT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->IsIdle());
  std::string name;
  ASSERT_EQ(dialog->session()->GetString(C("syNm"), name, kModeDevice), 0);
  EXPECT_EQ(name, "Loft");
  EXPECT_EQ(Title(dialog), "Loft");
  EXPECT_EQ(dialog->session()->Password(), "renewed");
  EXPECT_FALSE(dialog->session()->HasUnsavedChanges());
  EXPECT_TRUE(dialog->IsWindowVisible());
}

// A refused write is told and leaves the window open with its edits: every
// try refused, then only the name (the station takes the rest and
// restarts). The next Update writes them, and an Update after that the next
// edit: each time the station holds what was written when read again.
TEST_F(ConfigDialogSimTest, ARefusedWriteKeepsTheEditsForTheNextUpdate) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  sim_.SetFault({SimFaultKind::kHeaderStatus, kRefusedErr, kWCPCommandSetProperties, 5});
  ASSERT_NO_FATAL_FAILURE(UpdateRefused(dialog, "Loft"));
  EXPECT_TRUE(SetLog(sim_, setsBefore_).empty());

  sim_.Script().SetElementStatus(C("syNm"), kRefusedErr);
  ASSERT_NO_FATAL_FAILURE(UpdateRefused(dialog, "Loft"));
  sim_.Script().ClearElementStatus(C("syNm"));
  ASSERT_TRUE(sim_.WaitForDown());
  sim_.EndDowntime();
  ASSERT_TRUE(sim_.WaitForRestarts(++restarts_));
  sim_.SetRestartDowntime(kDownUntilWaitedFor);

  ASSERT_NO_FATAL_FAILURE(UpdateAndReadBack(dialog, "Loft"));
  ASSERT_NO_FATAL_FAILURE(UpdateAndReadBack(dialog, "Cellar"));
  EXPECT_EQ(Title(dialog), "Cellar");
}

// A name the station acknowledges with status 0 and does not keep: after
// the read that follows Update in the station's own window, the user is
// told, by the name the page shows.
TEST_F(ConfigDialogSimTest, ASettingTheStationDidNotKeepIsNamedAfterUpdate) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  std::string held;
  ASSERT_EQ(dialog->session()->GetString(C("syNm"), held, kModeDevice), 0);
  sim_.Script().SetElementStatus(C("syNm"), 0);
  ASSERT_EQ(dialog->session()->SetString(C("syNm"), "Loft"), 0);
  dialog->sheet().PopulateAllPages(false);
  AnswerRestartWaitAndRead();
  AnswerAlert(IDOK);
  ui::test::Click(dialog->GetDlgItem(IDOK));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_FALSE(Closed(dialog));
  std::string name;
  ASSERT_EQ(dialog->session()->GetString(C("syNm"), name, kModeDevice), 0);
  EXPECT_EQ(name, held) << "read back as the station kept it";
  CString shown;
  ASSERT_EQ(PropertyDisplayName(C("syNm"), &shown, dialog->session()->ProductId()), 0);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("did not keep"), std::string::npos) << alerts_[0];
  EXPECT_NE(alerts_[0].find(shown.ToUtf8()), std::string::npos) << alerts_[0];
}

// A refused write is told as refused, and no read follows it: the read after
// a later Restart (which drops the edits) asks nothing of that write.
TEST_F(ConfigDialogSimTest, ARestartAfterARefusedWriteTellsNothingNotKept) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  sim_.Script().SetElementStatus(C("syNm"), kRefusedErr);
  ASSERT_NO_FATAL_FAILURE(UpdateRefused(dialog, "Loft"));
  const size_t told = alerts_.size();
  sim_.Script().ClearElementStatus(C("syNm"));
  ASSERT_TRUE(sim_.WaitForDown());
  sim_.EndDowntime();
  ASSERT_TRUE(sim_.WaitForRestarts(++restarts_));
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, ++restarts_); });
  ui::test::OnNextModal(FinishProgress);
  dialog->SendMessage(WM_COMMAND, ID_RESTART);  // an alert would be a modal without handler
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->loaded);
  EXPECT_EQ(alerts_.size(), told);
}

// An import that applies nothing, a file that cannot be read, one whose
// decisions are cancelled or answered OK with nothing ticked: the pages keep what was typed in them, and
// Update writes it.
TEST_F(ConfigDialogSimTest, AnImportThatAppliesNothingKeepsWhatThePagesHold) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  const std::string asking = SaveFileWithAccessList(dialog);

  struct Case {
    const char *name;
    const char16_t *typed;
    std::function<void()> import;
  } cases[] = {
      {"a file that cannot be read", u"Typed loft",
       [&] { EXPECT_EQ(ImportUnreadableFile(dialog), StringResource(kReadConfigFileFailedMessage)); }},
      {"the decisions cancelled", u"Typed attic",
       [&] {
         ImportAnswering(dialog, asking, [](CDialog *decisions) { ui::test::Click(decisions->GetDlgItem(IDCANCEL)); });
       }},
      {"OK with every box unticked", u"Typed cellar",
       [&] {
         ImportAnswering(dialog, asking, [](CDialog *decisions) {
           ui::test::Click(decisions->GetDlgItem(IDC_IMPORT_ALL));
           ui::test::Click(decisions->GetDlgItem(IDOK));
         });
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(TypeOnBaseStationTab(&dialog->sheet(), C("syNm"), c.typed));
    c.import();
    EXPECT_EQ(Utf8ToUtf16(UpdateAndReadName(dialog)), c.typed);
  }
}

// Only the access list taken from the file: Update writes it together with
// the name typed before the import, both read back from the station.
TEST_F(ConfigDialogSimTest, AnImportOfOneSettingKeepsTheNameTypedBefore) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  const std::string asking = SaveFileWithAccessList(dialog);
  ASSERT_NO_FATAL_FAILURE(TypeOnBaseStationTab(&dialog->sheet(), C("syNm"), u"Typed loft"));
  ImportAnswering(dialog, asking, [](CDialog *decisions) {
    ui::test::Click(decisions->GetDlgItem(IDC_IMPORT_ALL));
    ui::test::Click(decisions->GetDlgItem(C("acTa")));
    ui::test::Click(decisions->GetDlgItem(IDOK));
  });
  EXPECT_EQ(UpdateAndReadName(dialog), "Typed loft");
  KVOwned expected;
  ASSERT_EQ(KVCreateFormatted(nullptr, expected.out(), "[{PeerMAC=02:00:00:00:00:07;Description=Kitchen;}]"), 0);
  EXPECT_TRUE(KVEqual(dialog->session()->GetValue(C("acTa"), kModeDevice), expected.get()))
      << "the access list did not reach the station";
}

TEST_F(ConfigDialogSimTest, AStationThatDoesNotComeBackClosesTheWindow) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  ASSERT_EQ(dialog->session()->SetString(C("syNm"), "Loft"), 0);
  dialog->sheet().PopulateAllPages(false);
  ui::test::OnNextModal([&](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) {
    ProgressDialog *wait = WaitDialog(open);
    ASSERT_TRUE(sim_.WaitForDown());
    AdvanceUntilClosed(wait, 100000);
  });
  AnswerAlert(IDOK);
  ui::test::Click(dialog->GetDlgItem(IDOK));
  ui::test::Pump();
  sim_.EndDowntime();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  // What went wrong is the alert's message, with what to do about it.
  EXPECT_EQ(alerts_, std::vector<std::string>{Localized("ReReadTimeout") + " " + Localized("ReReadTimeoutDescriptionWin")});
  EXPECT_TRUE(Closed(dialog));
}

TEST_F(ConfigDialogSimTest, RestartSendsTheRestartAndReadsTheStationAgain) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  AnswerRestartWaitAndRead();
  dialog->SendMessage(WM_COMMAND, ID_RESTART);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(kinds_, std::vector<int32_t>{kProgressRestarting});
  EXPECT_EQ(SetLog(sim_, setsBefore_), std::vector<std::string>{"acRB"});
  ASSERT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->loaded);
  EXPECT_TRUE(dialog->IsIdle());
}

// A password edited and not written: the restart goes out without it, and
// the station is read again with the password it has.
TEST_F(ConfigDialogSimTest, RestartWithAnUnwrittenPasswordReadsTheStationWithItsOwn) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  const std::string opened = dialog->session()->Password();
  ASSERT_EQ(dialog->session()->SetString(C("syPW"), "never-written"), 0);
  dialog->sheet().PopulateAllPages(false);
  AnswerRestartWaitAndRead();
  dialog->SendMessage(WM_COMMAND, ID_RESTART);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no password prompt and no alert";
  EXPECT_EQ(SetLog(sim_, setsBefore_), std::vector<std::string>{"acRB"});
  ASSERT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->loaded);
  EXPECT_EQ(dialog->session()->Password(), opened);
}

TEST_F(ConfigDialogSimTest, TheFactoryResetReadsTheStationBackWithTheFactoryPasswordAndAnOpenNetwork) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  ConfirmFactoryReset(dialog);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  const std::vector<std::string> sent = SetLog(sim_, setsBefore_);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "acRF");
  ASSERT_FALSE(Closed(dialog));
  EXPECT_EQ(dialog->session()->Password(), StationConstants_Get()->factoryPassword)
      << "read back with the factory password";
  EXPECT_TRUE(dialog->loaded);
  EXPECT_TRUE(dialog->IsIdle());
}

// This computer has a WLAN interface and profiles of both of the station's
// networks, the 5 GHz one first; the station is reached over loopback.
class ConfigDialogWirelessProfilesTest : public ConfigDialogSimTest {
 protected:
  ConfigDialogWirelessProfilesTest() {
    GiveWirelessInterface("Elsewhere");
    wlan_.profiles = {{u"Office 5", u"", 0}, {u"Office", u"", 0}};
  }
  std::vector<std::u16string> ProfileNames() {
    std::lock_guard<std::mutex> hold(wlan_.lock());
    std::vector<std::u16string> names;
    for (const wdtest::FakeWlan::Profile &profile : wlan_.profiles) names.push_back(profile.name);
    return names;
  }
};

TEST_F(ConfigDialogWirelessProfilesTest, TheFactoryResetForgetsTheNetworkOfTheCurrentRadio) {
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenValidStation(&dialog));
  ConfirmFactoryReset(dialog);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_FALSE(Closed(dialog));
  EXPECT_EQ(ProfileNames(), std::vector<std::u16string>{u"Office 5"}) << "the 2.4 GHz radio's network is gone";
}

// Each asks before it goes out again over the less secure login; without
// consent nothing goes out and nothing is told.
TEST_F(ConfigDialogSimTest, RestartAndFactoryResetUseTheLessSecureLoginOnlyWithConsent) {
  struct Case {
    const char *name;
    UINT command;
    bool confirmedFirst;  // the reset's confirmation, then its progress
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"restart", ID_RESTART, false, {"acRB"}},
      {"factory reset", ID_RESTORE_DEFAULTS, true, {"acRF", "acRB"}},
  };
  ConfigDialog *dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLessSecureStation(&dialog));
  for (const Case &c : cases) {
    for (UINT answer : {IDCANCEL, IDOK}) {
      SCOPED_TRACE(std::string(c.name) + (answer == IDOK ? ", agreed" : ", declined"));
      const bool consent = answer == IDOK;
      warnings_ = 0;
      alerts_.clear();
      setsBefore_ = sim_.Script().Sets().size();
      ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(false));
      dialog->session()->SetSecureLoginOnly(true);
      auto restartProgress = [this] {
        ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
      };
      if (c.confirmedFirst) {
        AnswerAlert(IDOK);
        restartProgress();  // the refusal arrives while it shows
        AnswerWarning(answer);
      } else {
        AnswerWarning(answer);  // the restart is refused before it shows
        if (consent) restartProgress();
      }
      if (consent) AnswerWaitAndLessSecureRead();
      dialog->SendMessage(WM_COMMAND, c.command);
      ui::test::Pump();
      EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
      EXPECT_EQ(warnings_, consent ? 2 : 1);
      EXPECT_EQ(alerts_.size(), c.confirmedFirst ? 1u : 0u) << "no alert besides the confirmation";
      EXPECT_EQ(SetLog(sim_, setsBefore_), consent ? c.sent : std::vector<std::string>{});
      ASSERT_FALSE(Closed(dialog));
      EXPECT_TRUE(dialog->loaded);
      EXPECT_TRUE(dialog->IsIdle());
    }
  }
}

TEST_F(ConfigDialogSimTest, IdentifyFlashesTheLightThroughTheAssistant) {
  Serve(StationConstants_Get()->factoryPassword);
  ConfigDialog *dialog = OpenAndRead();
  ASSERT_NE(dialog, nullptr);
  const size_t before = sim_.Script().Sets().size();
  std::vector<std::string> seenWhileFlashing;
  ui::test::OnNextModal([&](CDialog *box) {
    seenWhileFlashing = SetLog(sim_, before);
    box->EndDialog(IDOK);
  });
  dialog->SendMessage(WM_COMMAND, ID_IDENTIFY);
  ASSERT_TRUE(PumpUntil([&] { return window_->assistant.identifySession() == nullptr; }));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(seenWhileFlashing, std::vector<std::string>{"lebl"});
  EXPECT_EQ(SetLog(sim_, before), (std::vector<std::string>{"lebl", "lebs"}));
}

TEST_F(ConfigDialogSimTest, ARestartThatCannotBeSentIsToldAndTheWindowStaysOpenAndIdle) {
  Serve(StationConstants_Get()->factoryPassword);
  ConfigDialog *dialog = OpenAndRead();
  ASSERT_NE(dialog, nullptr);
  sim_.Stop();
  AnswerAlert(IDOK);
  dialog->SendMessage(WM_COMMAND, ID_RESTART);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].rfind(StringResource(kStationAccessMessage), 0), 0u) << alerts_[0];
  EXPECT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->IsIdle());
  EXPECT_TRUE(dialog->IsWindowVisible());
}

// ---- Firmware upload ----

struct UploadCase {
  const char *name;
  size_t payload;
  bool passwordEdited;  // a new password edited and not written
};

class ConfigDialogUploadTest : public MainWindowFirmwareTest, public testing::WithParamInterface<UploadCase> {};

TEST_P(ConfigDialogUploadTest, AChosenFileIsUploadedWithItsPercentsAndTheStationReadAgain) {
  const UploadCase &c = GetParam();
  Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ASSERT_EQ(window_->OpenInConfigDialog(&listed_), 0);
  ConfigDialog *dialog = window_->openWindows.back();
  ui::test::OnNextModal(FinishProgress);
  ui::test::AdvanceClock(kFirstReadDelayMs);
  ui::test::Pump();
  ASSERT_TRUE(dialog->loaded);
  const std::string opened = dialog->session()->Password();
  if (c.passwordEdited) {
    ASSERT_EQ(dialog->session()->SetString(C("syPW"), "never-written"), 0);
  }

  const std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductSRP, 0, c.payload);
  ChooseFileInUploadDialog(files_.Write("update.basebinary", image));
  UploadSeen seen;
  bool busyWhileUploading = false;
  ui::test::OnNextModal([&](CDialog *open) {
    busyWhileUploading = !dialog->IsIdle();
    DriveUpload(open, &seen);
  });
  ui::test::OnNextModal([this](CDialog *open) {
    ProgressDialog *wait = WaitDialog(open);
    ASSERT_TRUE(sim_.WaitForRestarts(1));
    AdvanceUntilClosed(wait, 100000);
  });
  ui::test::OnNextModal(FinishProgress);  // with the password it logged in with
  dialog->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_TRUE(busyWhileUploading);
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(sim_.Script().Uploads()[0].size, image.size());
  EXPECT_EQ(seen.barRange, kPercentBarRange);
  EXPECT_EQ(seen.percents, (std::vector<int32_t>{0, 25, 50, 75, 100}));
  EXPECT_TRUE(seen.restarted);
  ASSERT_NE(std::find(window_->openWindows.begin(), window_->openWindows.end(), dialog), window_->openWindows.end());
  EXPECT_TRUE(dialog->loaded) << "read again";
  EXPECT_EQ(dialog->session()->Password(), opened);
  EXPECT_TRUE(dialog->IsIdle());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConfigDialogUploadTest,
                         testing::Values(UploadCase{"small", 64, false},
                                         // Past 43 MB, done * 100 no longer fits 32 bits.
                                         UploadCase{"hundred_megabytes", kHundredMegabytes, false},
                                         UploadCase{"small_with_an_unwritten_password", 64, true}),
                         [](const testing::TestParamInfo<UploadCase> &info) { return std::string(info.param.name); });

// The catalogue's newest version for the station, without the upload
// dialog: downloaded from the local HTTP server, verified, cached and
// uploaded, then the restarted station read again.
class ConfigDialogCatalogueUploadTest : public MainWindowCatalogueFirmwareTest {};

TEST_F(ConfigDialogCatalogueUploadTest, TheCatalogueCommandDownloadsTheNewestVersionAndUploadsIt) {
  Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  const std::vector<uint8_t> image = WithHeaderVersion(SimProfile_FirmwareImage(kSimProductSRP, 0, 4096), "7.7");
  ASSERT_NO_FATAL_FAILURE(ServeCatalogue(image, kUpdateKeyProduction));
  ASSERT_EQ(window_->OpenInConfigDialog(&listed_), 0);
  ConfigDialog *dialog = window_->openWindows.back();
  ui::test::OnNextModal(FinishProgress);
  ui::test::AdvanceClock(kFirstReadDelayMs);
  ui::test::Pump();
  ASSERT_TRUE(dialog->loaded);

  ui::test::OnNextModal([](CDialog *open) { FinishDownload(open, nullptr); });
  UploadSeen seen;
  ui::test::OnNextModal([&](CDialog *open) { DriveUpload(open, &seen); });
  ui::test::OnNextModal([this](CDialog *open) {
    ProgressDialog *wait = WaitDialog(open);
    ASSERT_TRUE(sim_.WaitForRestarts(1));
    AdvanceUntilClosed(wait, 100000);
  });
  ui::test::OnNextModal(FinishProgress);
  dialog->SendMessage(WM_COMMAND, ID_UPLOAD_CATALOGUE_FIRMWARE);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no question: the catalogue names the version";
  EXPECT_EQ(server_.Requests("/fw/7.7.basebinary"), 1);
  std::vector<std::string> cached;
  ASSERT_EQ(ListCachedFirmwareFiles(kSimProductSRP, &cached), 0);
  EXPECT_EQ(cached, std::vector<std::string>{"7.7.basebinary"});
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(sim_.Script().Uploads()[0].size, image.size());
  EXPECT_EQ(seen.percents.back(), 100);
  ASSERT_NE(std::find(window_->openWindows.begin(), window_->openWindows.end(), dialog), window_->openWindows.end());
  EXPECT_TRUE(dialog->loaded) << "read again";
  EXPECT_TRUE(dialog->IsIdle());
}

// ---- Profiles ----

class ConfigDialogProfilesTest : public ConfigDialogSimTest {
 protected:
  // A station with the profiles A and B, A current, keeping at most max.
  ConfigDialog *ServeProfiles(int32_t max) {
    Serve(StationConstants_Get()->factoryPassword);
    EXPECT_EQ(sim_.SetProperty(C("feat"), CodeList({"RsIN", "afup", "SySt", "Prof"}).get()), 0);
    KVOwned maximum(KVNumberCreate(nullptr, kKVNumberSInt32Type, &max));
    EXPECT_EQ(sim_.SetProperty(C("maPr"), maximum.get()), 0);
    ConfigDialog *dialog = OpenAndRead();
    if (!dialog) return nullptr;
    KVOwned profiles(ParseCompactXML(
        "<dict><key>profiles</key><array>"
        "<dict><key>name</key><string>A</string><key>syNm</key><string>Attic</string></dict>"
        "<dict><key>name</key><string>B</string><key>syNm</key><string>Barn</string></dict>"
        "</array><key>currentProfile</key><integer>0</integer></dict>"));
    EXPECT_EQ(dialog->session()->SetValue(C("Prof"), profiles.get()), 0);
    EXPECT_EQ(dialog->session()->GetHandle()->model->NormaliseProfiles(false), 0);
    dialog->RefreshProfileCombo();
    return dialog;
  }
  static std::vector<std::string> Items(ConfigDialog *dialog) {
    std::vector<std::string> items;
    auto *combo = static_cast<CComboBox *>(dialog->GetDlgItem(IDC_CONFIG_PROFILE_COMBO));
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      items.push_back(text.ToUtf8());
    }
    return items;
  }
  static CWnd *Combo(ConfigDialog *dialog) { return dialog->GetDlgItem(IDC_CONFIG_PROFILE_COMBO); }
};

// Another profile chosen in the box and written: the station runs it, and
// the profile left keeps the settings it ran with; back again the same way.
TEST_F(ConfigDialogProfilesTest, AChosenProfileReachesTheStationAndTheOneLeftKeepsItsSettings) {
  ServeValidStation();
  ASSERT_TRUE(SimProfile_AddProfiles(&sim_));  // A (Attic), B (Barn) current
  // The valid station's capabilities with profiles; it runs B under its own name.
  KVOwned features = CodeList({"sbDB", "wiPL", "SySt", "SysL", "wTHO", "TxPw", "RaRo", "BSTA", "DisW", "AChS",
                               "RaMS", "WDS-", "WPAW", "WPA-", "AES-", "TSN-", "GstN", "Prof"});
  EXPECT_EQ(sim_.SetProperty(C("feat"), features.get()), 0);
  KVOwned liveName(KVStringCreateWithCString(nullptr, "Loft", kKVStringEncodingUTF8));
  EXPECT_EQ(sim_.SetProperty(C("syNm"), liveName.get()), 0);
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ConfigDialog *dialog = OpenAndRead();
  ASSERT_NE(dialog, nullptr);
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  struct Step {
    int item;
    const char *runs;
    const char *leftKeeps;
  };
  const Step steps[] = {{0, "Attic", "Loft"}, {1, "Loft", "Attic"}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.runs);
    ASSERT_EQ(Items(dialog)[static_cast<size_t>(step.item)], step.item == 0 ? "A" : "B");
    ui::test::ChooseComboItem(Combo(dialog), step.item);
    ui::test::Pump();
    ASSERT_NO_FATAL_FAILURE(UpdateAndReadBack(dialog));
    std::string name, left;
    ASSERT_EQ(dialog->session()->GetString(C("syNm"), name, kModeDevice), 0);
    EXPECT_EQ(name, step.runs);
    EXPECT_EQ(BaseStationHandle_GetCurrentProfileIndex(dialog->session()->GetHandle()), step.item);
    const std::string leftPath = std::string("Prof.profiles.[") + (step.item == 0 ? "1" : "0") + "].syNm";
    ASSERT_EQ(dialog->session()->GetStringAtPath(leftPath.c_str(), &left, kModeDevice), 0);
    EXPECT_EQ(left, step.leftKeeps);
    EXPECT_EQ(GetComboSelection(dialog, IDC_CONFIG_PROFILE_COMBO), step.item);
  }
}

TEST_F(ConfigDialogProfilesTest, CreateAtTheMaximumIsRefused) {
  ConfigDialog *dialog = ServeProfiles(2);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(Items(dialog).size(), 5u);
  AnswerAlert(IDOK);
  ui::test::ChooseComboItem(Combo(dialog), 3);
  EXPECT_EQ(alerts_, std::vector<std::string>{StringResource(kProfilesAtMaximumMessage)});
  EXPECT_EQ(GetComboSelection(dialog, IDC_CONFIG_PROFILE_COMBO), 0);
  EXPECT_EQ(Items(dialog).size(), 5u);
}

TEST_F(ConfigDialogProfilesTest, ATakenNameIsRefusedAndAFreeOneCreatesTheProfile) {
  ConfigDialog *dialog = ServeProfiles(3);
  ASSERT_NE(dialog, nullptr);
  std::string proposedAfterRefusal;
  ui::test::OnNextModal([&](CDialog *ask) {
    CWnd *field = ask->GetDlgItem(IDC_EDIT_STRING_FIELD);
    ui::test::Type(field, u"\b\b\b\b\b\b\b\b\b\b\b\b\b\bB");
    AnswerAlert(IDOK);  // the name is taken
    ask->SendMessage(WM_COMMAND, IDOK);
    CString text;
    field->GetWindowText(text);
    proposedAfterRefusal = text.ToUtf8();
    ui::test::Type(field, u"\b\b\b\b\b\b\b\b\b\b\b\b\b\bGuest");
    ask->SendMessage(WM_COMMAND, IDOK);
  });
  ui::test::ChooseComboItem(Combo(dialog), 3);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(alerts_, std::vector<std::string>{StringResource(kProfileNameTakenMessage)});
  EXPECT_NE(proposedAfterRefusal, "B");
  const std::vector<std::string> items = Items(dialog);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[2], "Guest");
  EXPECT_EQ(GetComboSelection(dialog, IDC_CONFIG_PROFILE_COMBO), 2);
  EXPECT_EQ(BaseStationHandle_GetCurrentProfileIndex(dialog->session()->GetHandle()), 2);
}

// ---- Configure Other ----

class ConfigureOtherTest : public ConfigDialogSimTest {
 protected:
  // The served station opened by its typed address and password, read.
  ConfigDialog *OpenByAddress(const std::string &password) {
    const std::u16string address = Utf8ToUtf16(sim_.Entry());
    const std::u16string typed = Utf8ToUtf16(password);
    ui::test::OnNextModal([&](CDialog *ask) {
      // The field takes no port when typed into; the test's station has one.
      ask->GetDlgItem(IDC_CHOOSE_OTHER_ADDRESS)->SetWindowText(address.c_str());
      ui::test::Type(ask->GetDlgItem(IDC_CHOOSE_OTHER_PASSWORD), typed);
      ask->SendMessage(WM_COMMAND, IDOK);
    });
    window_->SendMessage(WM_COMMAND, 32814);
    ui::test::Pump();
    EXPECT_EQ(window_->openWindows.size(), 1u);
    if (window_->openWindows.empty()) return nullptr;
    ConfigDialog *dialog = window_->openWindows.back();
    ui::test::OnNextModal(FinishProgress);  // no prompt: the typed password is taken
    StartFirstRead();
    ui::test::Pump();
    return Closed(dialog) ? nullptr : dialog;
  }
};

TEST_F(ConfigureOtherTest, TheTypedStationOpensWithTheTypedPassword) {
  Serve("secret");
  ConfigDialog *dialog = OpenByAddress("secret");
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->loaded);
  EXPECT_EQ(Title(dialog), "Attic");
}

// The station is not advertised: after Update it is waited for at its
// address, and read again there, with no alert.
TEST_F(ConfigureOtherTest, UpdateWaitsForTheStationAtItsAddressAndReadsItThere) {
  ServeValidStation();
  ConfigDialog *dialog = OpenByAddress(validPassword_);
  ASSERT_NE(dialog, nullptr);
  sim_.SetRestartDowntime(kDownUntilWaitedFor);
  ASSERT_EQ(dialog->session()->SetString(C("syNm"), "Loft"), 0);
  dialog->sheet().PopulateAllPages(false);
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) {
    ProgressDialog *wait = WaitDialog(open);
    ASSERT_TRUE(sim_.WaitForDown());
    ui::test::AdvanceClock(2500);
    EXPECT_FALSE(wait->IsClosed()) << "the station was taken for back while it was gone";
    sim_.EndDowntime();
    ASSERT_TRUE(sim_.WaitForRestarts(1));
    // Its answer at the address comes over loopback, in real time; the wait
    // gives up after its own limit of virtual time.
    while (!wait->IsClosed()) {
      ui::test::AdvanceClock(kProgressTickMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(wait->WasCancelled());
  });
  ui::test::OnNextModal(FinishProgress);
  ui::test::Click(dialog->GetDlgItem(IDOK));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert";
  ASSERT_FALSE(Closed(dialog));
  EXPECT_TRUE(dialog->IsIdle());
  // As the station holds it after its restart.
  std::string name;
  ASSERT_EQ(dialog->session()->GetString(C("syNm"), name, kModeDevice), 0);
  EXPECT_EQ(name, "Loft");
}

}  // namespace
