// The main window with a simulated station on loopback, listed as a
// discovered station: serving it, finishing the read's progress dialog,
// answering the password prompt and reading it into the manual layout;
// discovery following the station's restarts, the wait for a restarted
// station on the virtual clock, and this computer's join of its network over
// the tests' WLAN service.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/password/password_request_dialog.h"
#include "app/progress/progress_dialog.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/loop/task_queue.h"
#include "core/text/text_hex.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/discovery/discovery.h"
#include "station/handle/login_consent.h"
#include "station/model/base_station.h"
#include "station/session/session_messages.h"
#include "tests/utility/main_window/main_window_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"

// Pumps until done answers true, for at most a minute of real time (the
// read runs on a worker over loopback; on a loaded machine a large image
// takes seconds to read and send).
inline bool PumpUntil(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui::test::Pump();
    std::this_thread::yield();
  }
  return true;
}

class MainWindowSimTest : public MainWindowTest {
 protected:
  // The listed station's waMA (Serve sets it).
  static constexpr char kListedWanMAC[] = "00:11:24:AB:CD:F0";

  static constexpr UINT kManualSetupCommand = 32839;

  void SetUp() override {
    // The task queues' main queue is this thread's, as the program's
    // discovery makes it at start; else the first event monitor that loses
    // its station makes it its reader's, and stopping the monitor waits on
    // a queue no thread drains.
    ASSERT_EQ(TaskQueue_Initialize(), 0);
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    // A restart still running reports to no discovery once the window is gone.
    {
      std::lock_guard<std::mutex> lock(advertiser_->mutex);
      advertiser_->discovery = nullptr;
    }
    sim_.EndDowntime();
    ui::test::Pump();
    MainWindowTest::TearDown();
  }

  // The station of the product with the password, started, and listed_ as
  // its advertisement describes it.
  void Serve(const char *password, uint32_t product = kSimProductSRP) {
    ASSERT_TRUE(SimProfile_Apply(&sim_, product, password));
    StartAndList(product);
  }
  // The station started as it is set up, and listed.
  void StartAndList(uint32_t product) {
    using four_char_codes::C;
    ASSERT_EQ(sim_.SetProperty(C("raMA"), KVSTR("00:11:24:AB:CD:EF")), 0);
    sim_.SaveFactoryDefaults();  // a reset keeps the MAC
    ASSERT_EQ(sim_.Start("127.0.0.1", 0), 0);
    ASSERT_EQ(listed_.SetIntProperty(C("syWD"), static_cast<int32_t>(product), kModeDevice), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("syNm"), "Attic", kModeDevice), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("syVs"), "7.6.1", kModeDevice), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("raMA"), "00:11:24:AB:CD:EF", kModeDevice), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("waMA"), kListedWanMAC, kModeDevice), 0);
    ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0x40, kModeDevice), 0);
    ASSERT_EQ(listed_.AddAddress(sim_.Entry().c_str(), 0), 0);
    listed_.sourceFlags = kStationSourceDiscovery;
  }
  // The progress dialog of the read stays until the read's message closes it.
  static void FinishProgress(CDialog *open) {
    auto *progress = static_cast<ProgressDialog *>(open);
    EXPECT_EQ(progress->Kind(), kProgressReading);
    ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); })) << "the read never ended";
  }
  // The progress of the read after a restart, finished. A read that failed
  // there takes the window back to the list's layout, whose animation steps
  // on the virtual clock: *stepper steps it (the test ends it), so that the
  // failure is told at once.
  ui::test::ModalHandler FinishReReadStepping(std::optional<AnimationStepper> *stepper) {
    return [this, stepper](CDialog *open) {
      FinishProgress(open);
      if (window_->operationResult != 0) stepper->emplace();
    };
  }
  // The password dialog answered with password, or cancelled without one.
  static void AnswerPassword(const char16_t *password) {
    ui::test::OnNextModal([password](CDialog *dialog) {
      if (!password) {
        dialog->EndDialog(IDCANCEL);
        return;
      }
      ui::test::Type(dialog->GetDlgItem(kPasswordFieldId), password);
      dialog->SendMessage(WM_COMMAND, IDOK);
    });
  }
  // The firmware upload chosen in the less secure login's warning: its
  // chooser (the product has no versions to offer), then its dialog, both
  // cancelled.
  static void CancelChosenFirmwareUpload() {
    ui::test::OnNextModal([](CDialog *chooser) { ui::test::CancelFileDialog(chooser); });
    ui::test::OnNextModal([](CDialog *upload) {
      EXPECT_NE(dynamic_cast<UploadFirmwareDialog *>(upload), nullptr);
      upload->EndDialog(IDCANCEL);
    });
  }
  // Manual Setup on the selected station, its read finished; whileReading
  // (when given) gets the read's progress dialog first.
  void ReadManually(const std::function<void(CDialog *)> &whileReading = nullptr) {
    HWND hwnd = window_->GetSafeHwnd();
    ui::test::OnNextModal([hwnd, whileReading](CDialog *open) {
      if (whileReading) whileReading(open);
      // The read's message switches the layout, whose animation steps on the
      // virtual clock: the waiters are counted once the read's worker is done.
      MSG msg;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!PeekMessageW(&msg, hwnd, WM_WD_CONFIG_READ_DONE, WM_WD_CONFIG_READ_DONE, PM_NOREMOVE)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the read never ended";
        std::this_thread::yield();
      }
      AnimationStepper stepper;
      FinishProgress(open);
    });
    window_->SendMessage(WM_COMMAND, kManualSetupCommand);
    ui::test::Pump();
  }

  // What the less secure login's warning stores when its box is ticked (or
  // not): the consent for the listed station, by its waMA.
  void StoreLessSecureConsent(bool consent) {
    uint8_t mac[6] = {};
    ASSERT_EQ(TextToMACAddress(kListedWanMAC, kSizeCString, sizeof mac, mac), 0);
    ASSERT_EQ(LoginConsent_Store(mac, consent), 0);
  }

  // The started station advertised in discovery as listed_ describes it:
  // it leaves discovery when a restart closes it and comes back once it
  // listens again. The window's list shows it, selected (by the user when
  // the window did not select it at once).
  void AdvertiseFollowingRestarts() {
    {
      std::lock_guard<std::mutex> lock(advertiser_->mutex);
      advertiser_->discovery = window_->assistant.discovery();
    }
    sim_.SetRestartObserver(
        [advertiser = advertiser_, advertised = listed_](bool listening, const SimStore &) {
          std::lock_guard<std::mutex> lock(advertiser->mutex);
          if (!advertiser->discovery) return;
          auto *report = new BaseStation(advertised);
          if (listening) {
            advertiser->discovery->AddOrUpdateDevice(report, true, nullptr);
          } else {
            advertiser->discovery->RemoveDevice(report);
          }
        });
    window_->RebuildDeviceList(true, false, false);
    window_->assistant.discovery()->AddOrUpdateDevice(new BaseStation(listed_), true, listedRecord_.get());
    ui::test::Pump();
    ASSERT_EQ(window_->deviceList.GetItemCount(), 1);
    constexpr UINT kPicked = LVIS_SELECTED | LVIS_FOCUSED;
    if (window_->deviceList.GetNextItem(-1, LVNI_SELECTED) < 0) {
      window_->deviceList.SetItemState(0, kPicked, kPicked);
    }
    ASSERT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 0);
  }
  // The open dialog as the wait for a restarted station.
  static ProgressDialog *WaitDialog(CDialog *open) {
    auto *progress = static_cast<ProgressDialog *>(open);
    EXPECT_EQ(progress->Kind(), kProgressWaitingForStation);
    return progress;
  }
  // Advances the clock tick by tick until the dialog closes or limitMs passed.
  static void AdvanceUntilClosed(ProgressDialog *progress, uint64_t limitMs) {
    for (uint64_t passed = 0; !progress->IsClosed() && passed < limitMs; passed += kProgressTickMs) {
      ui::test::AdvanceClock(kProgressTickMs);
    }
  }
  // The wait for the station restarting for the restarts-th time (kept down
  // by SetRestartDowntime): still gone at the wait's first look, back
  // before the next; the wait then ends by itself.
  void ComeBackDuringTheWait(CDialog *open, size_t restarts) {
    ProgressDialog *progress = WaitDialog(open);
    ASSERT_TRUE(sim_.WaitForDown());
    ui::test::AdvanceClock(2500);
    EXPECT_FALSE(progress->IsClosed()) << "the station was taken for back while it was gone";
    sim_.EndDowntime();
    ASSERT_TRUE(sim_.WaitForRestarts(restarts));
    AdvanceUntilClosed(progress, 10000);
    EXPECT_TRUE(progress->IsClosed());
    EXPECT_FALSE(progress->WasCancelled());
  }

  // The discovered device record the listing carries: its txt holds the
  // listed station's waMA. Without it the station is listed with none.
  void GiveListedRecord() {
    using four_char_codes::C;
    std::string wanMAC;
    ASSERT_EQ(listed_.GetStringProperty(C("waMA"), &wanMAC, kModeDevice), 0);
    KVOwned txt(KVDictionaryCreateStandard());
    KVOwned text(KVStringCreateWithCString(nullptr, wanMAC.c_str(), kKVStringEncodingUTF8));
    listedRecord_.reset(KVDictionaryCreateStandard());
    ASSERT_EQ(KVDictionarySetValue(txt.get(), KVSTR("waMA"), text.get()), 0);
    ASSERT_EQ(KVDictionarySetValue(listedRecord_.get(), KVSTR("txt"), txt.get()), 0);
  }

  // This computer's WLAN interface wlan0, given before the window opens;
  // the network named (WPA2 Personal) is in range once the service scans.
  void GiveWirelessInterface(const char *network) {
    wlan_.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
    wlan_.onScan = [network](wdtest::FakeWlan &self) {
      if (self.networks.empty()) self.networks.push_back(wdtest::FakeWlan::Secured(network));
      self.Notify(wdtest::FakeWlan::Id("wlan0"), wlan_notification_acm_scan_complete);
    };
  }
  // The joining progress while the restarted station is down, its kind
  // recorded: the client connects once its scan found the network; the
  // service then says it is on the network named, or (null) never completes
  // the connection and the dialog ends at its own limit.
  ui::test::ModalHandler JoinWhileDown(const char *ssid, std::vector<int32_t> *kinds) {
    return [this, ssid, kinds](CDialog *open) {
      auto *progress = static_cast<ProgressDialog *>(open);
      kinds->push_back(progress->Kind());
      ASSERT_TRUE(sim_.WaitForDown());
      ASSERT_TRUE(PumpUntil([this] { return !WlanConnects().empty(); }));
      if (ssid) {
        std::lock_guard<std::mutex> hold(wlan_.lock());
        wlan_.interfaces[0].current.state = wlan_interface_state_connected;
        wlan_.interfaces[0].current.ssid = ssid;
        wlan_.Notify(wdtest::FakeWlan::Id("wlan0"), wlan_notification_acm_connection_complete, 0);
      }
      if (ssid) {
        ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); }));
      } else {
        AdvanceUntilClosed(progress, 600000);
      }
      EXPECT_TRUE(progress->IsClosed());
    };
  }
  // The profiles the WLAN service was asked to connect, in order.
  std::vector<std::u16string> WlanConnects() {
    std::lock_guard<std::mutex> hold(wlan_.lock());
    return wlan_.connects;
  }

  SimStation sim_;
  BaseStation listed_;
  KVOwned listedRecord_;

 private:
  // Where the station's restarts are reported; cleared before the window goes.
  struct Advertiser {
    std::mutex mutex;
    BaseDiscovery *discovery = nullptr;
  };
  std::shared_ptr<Advertiser> advertiser_ = std::make_shared<Advertiser>();
};
