// The main window with a simulated station that passes every check of the
// sheet's pages, as a write needs it, what the station received, and the
// phases of a command's progress dialog.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/host/main_window_ids.h"
#include "app/prefs/saved_passwords.h"
#include "core/kv/kv.h"
#include "core/kv/kv_utilities.h"
#include "manual/pages/page_codes.h"
#include "manual/sheet/manual_config_sheet.h"
#include "manual/wendock/wendock_page.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/discovery/discovery.h"
#include "station/model/key_paths.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/settings_roundtrip.h"

// Remembers password for the listed station as the password prompt's box does.
inline void RememberPassword(BaseStation *listed, const char *password) {
  BaseStationConfigWin probe;
  ASSERT_EQ(probe.SetDevice(listed), 0);
  KVOwned text(KVStringCreateWithCString(nullptr, password, kKVStringEncodingUTF8));
  ASSERT_EQ(StoreBaseStationPassword(&probe, text.get()), 0);
}

// The codes of every set request the station received, one string each
// ("syNm acFN acRI").
inline std::vector<std::string> SetLog(SimStation &sim, size_t from = 0) {
  std::vector<std::string> log;
  const std::vector<SimSetRequest> sets = sim.Script().Sets();
  for (size_t i = from; i < sets.size(); ++i) {
    const SimSetRequest &set = sets[i];
    std::string line;
    for (uint32_t code : set.codes) line += (line.empty() ? "" : " ") + PropertyCodeToString(code);
    log.push_back(line);
  }
  return log;
}

// Four-character codes as the data a station reports its capabilities in.
inline KVOwned CodeList(std::initializer_list<const char *> codes) {
  std::vector<uint8_t> bytes;
  for (const char *code : codes) bytes.insert(bytes.end(), code, code + 4);
  return KVOwned(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
}

class MainWindowValidStationTest : public MainWindowSimTest {
 protected:
  // A station of product 114 whose settings pass every check, as the
  // sheet's pages need them to write: the validators' fixture with its
  // three problems put right.
  void ServeValidStation() {
    KVOwned settings(ReadValidStationSettings());
    ASSERT_NE(settings.get(), nullptr);
    // It takes the password it reports, remembered for it.
    KVOwned passwordKey(KVStringCreateWithCString(nullptr, "syPW", kKVStringEncodingUTF8));
    const char *password =
        KVStringGetCStringPtr(KVDictionaryGetValue(settings.get(), passwordKey.get()), kKVStringEncodingUTF8);
    ASSERT_NE(password, nullptr);
    validPassword_ = password;
    SimStore store;
    std::string failed;
    ASSERT_EQ(SimStore_LoadObject(settings.get(), &store, &failed), 0) << failed;
    sim_.SetStore(std::move(store));
    sim_.SetLogins(kSimLoginSRP);
    sim_.SetPassword(std::string(password));
    ASSERT_TRUE(SimProfile_SetProblems(&sim_, {}));
    sim_.SaveFactoryDefaults();
    StartAndList(kSimProductSRP);
    ASSERT_EQ(listed_.SetIntProperty(four_char_codes::C("syFl"), 0, kModeDevice), 0);
    RememberPassword(&listed_, password);
  }

  // A second discovered station, listed below the one served.
  void ListAnotherStation() {
    using four_char_codes::C;
    const int listed = window_->deviceList.GetItemCount();
    auto *other = new BaseStation();
    ASSERT_EQ(other->SetStringProperty(C("syNm"), "Zeller", kModeDevice), 0);
    ASSERT_EQ(other->SetStringProperty(C("raMA"), "02:00:00:00:00:09", kModeDevice), 0);
    ASSERT_EQ(other->SetStringProperty(C("waMA"), "02:00:00:00:10:09", kModeDevice), 0);
    other->sourceFlags = kStationSourceDiscovery;
    window_->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(other));
    ui::test::Pump();
    ASSERT_EQ(window_->deviceList.GetItemCount(), listed + 1);
  }

  // Runs an open progress dialog to its end on the virtual clock once it
  // shows the phase awaited; the phases it showed are recorded, and each
  // saved as a picture when picture names them.
  void FinishProgressAfter(CDialog *open, int32_t awaitedKind, const char *picture = nullptr) {
    auto *progress = static_cast<ProgressDialog *>(open);
    auto record = [&] {
      kinds_.push_back(progress->Kind());
      if (!picture) return;
      const std::string path = ScreenshotPath((std::string(picture) + "_" + std::to_string(progress->Kind()) + ".png").c_str());
      EXPECT_TRUE(ui::test::Screenshot(progress, path));
    };
    record();
    ASSERT_TRUE(PumpUntil([&] { return progress->Kind() == awaitedKind || progress->IsClosed(); }))
        << "still in phase " << progress->Kind();
    if (progress->Kind() != kinds_.back()) {
      for (int tick = 0; tick < 300 && !progress->IsClosed(); ++tick) ui::test::AdvanceClock(kProgressTickMs);
      record();
    }
    for (int tick = 0; tick < 100000 && !progress->IsClosed(); ++tick) ui::test::AdvanceClock(kProgressTickMs);
    EXPECT_TRUE(progress->IsClosed());
  }

  // Types text into the field of code on the base station tab of sheet, as
  // the user does: the page holds it, nothing is stored yet.
  static void TypeOnBaseStationTab(ManualConfigSheet *sheet, uint32_t code, const char16_t *text) {
    auto *section = static_cast<WendockPage *>(sheet->GetPageByCode(kPageWendock));
    ASSERT_NE(section, nullptr);
    ASSERT_NE(sheet->SelectPage(kPageWendock, section->baseStationPage.pageCode), nullptr);
    ui::test::Pump();
    CWnd *field = section->baseStationPage.layoutManager.FindControlForCode(code);
    ASSERT_NE(field, nullptr);
    field->SetWindowText(u"");
    ui::test::Type(field, text);
  }
  // Import Configuration File (command 32803) of window given a file that is
  // no configuration; the message of the alert it shows, or "" without one.
  std::string ImportUnreadableFile(CWnd *window) {
    const std::string broken = folders_.root() + "/Broken.baseconfig";
    WriteFileText(broken, "not a configuration");
    std::string message;
    ui::test::OnNextModal([&](CDialog *chooser) { ui::test::AcceptFileName(chooser, Utf8ToUtf16(broken)); });
    ui::test::OnNextModal([&](CDialog *alert) {
      GetControlTextUTF8(alert, IDC_ERROR_MESSAGE, &message);
      alert->EndDialog(IDOK);
    });
    window->SendMessage(WM_COMMAND, 32803, 0);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    return message;
  }
  // Update of the main window run through the write, the restart, the wait
  // for the station and the read that follows.
  void UpdateThroughTheRestart() {
    ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
    ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
    ui::test::OnNextModal(FinishProgress);
    ui::test::Click(window_->GetDlgItem(IDC_UPDATE));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }

  std::string validPassword_;  // the station's, remembered for it
  std::vector<int32_t> kinds_;  // the phases FinishProgressAfter saw
};
