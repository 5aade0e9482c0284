// The assistant's view of the stations: browsing for a window, waiting for
// a station to come back after a restart, and finding one by MAC.
#include <cstring>
#include <memory>
#include <string>

#include "app/host/page_host.h"
#include "app/progress/progress_dialog.h"
#include "assistant/sheet/station_answer_probe.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_hex.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_constants.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

// Discovery is looked at this often while a station is waited for.
constexpr uint64_t kWaitCheckIntervalNs = 2'000'000'000;
// How long a given station is waited for, in ticks of the progress dialog.
constexpr int32_t kStationWaitTicks = 700;
constexpr uint32_t kWaitedEvents = kDiscoveryEventAdded | kDiscoveryEventUpdated;

// 0 and the MAC, kNotFoundErr for a station without one, or the error of
// reading it.
int32_t ReadMAC(BaseStation *station, uint32_t code, uint8_t mac[6]) {
  std::string text;
  int32_t err = station->GetStringProperty(code, &text, kModeCurrent);
  if (err != 0) return err;
  if (text.empty() || TextToMACAddress(text.c_str(), text.size(), 6, mac) != 0) return kNotFoundErr;
  return 0;
}

bool IsMAC(const std::string &text, const uint8_t mac[6]) {
  uint8_t parsed[6];
  return !text.empty() && TextToMACAddress(text.c_str(), text.size(), 6, parsed) == 0 &&
         std::memcmp(parsed, mac, 6) == 0;
}

bool IsAnyMAC(const uint8_t mac[6]) {
  static const uint8_t kNone[6] = {};
  return std::memcmp(mac, kNone, 6) == 0;
}

// The wait ends once discovery reports the station (or, waiting for any
// station, any station) after `since`: a restarted station may be back
// before the wait begins. A station that stayed listed all along is back
// once it answers a read, and so is one reached by address, which is not
// advertised, once it answers at that address.
struct StationWait {
  WendockAssistant *assistant = nullptr;
  uint8_t mac[6] = {};
  std::string address;  // of a station reached by address, else empty
  std::string password;
  uint64_t since = 0;
  uint64_t lastCheck = 0;
  bool checked = false;
  StationAnswerProbe probe;
};

bool StationAnswersAtItsAddress(StationWait *wait) {
  if (wait->probe.Answered()) return true;
  if (!wait->probe.Running()) wait->probe.Start(wait->address, wait->password);
  return false;
}

bool StationBack(StationWait *wait) {
  if (!wait->address.empty()) return StationAnswersAtItsAddress(wait);
  std::unique_ptr<BaseStation> station = wait->assistant->FindBaseStationByMAC(wait->mac);
  if (!station) return false;
  if (station->reportTime > wait->since || wait->probe.Answered()) return true;
  if (!wait->probe.Running()) wait->probe.Start(station->AddressText(), wait->password);
  return false;
}

bool KeepWaiting(void *context) {
  auto *wait = static_cast<StationWait *>(context);
  const uint64_t now = SyncClock_Now();
  if (wait->checked && now < wait->lastCheck + kWaitCheckIntervalNs) return true;
  wait->checked = true;
  wait->lastCheck = now;
  return IsAnyMAC(wait->mac) ? !wait->assistant->AnyStationSeenSince(wait->since) : !StationBack(wait);
}

}  // namespace

int32_t WendockAssistant::StartBrowsingForWindow(HWND window, const uint8_t macFilter[6], uint32_t eventMask,
                                                 bool doNotStart) {
  int32_t err = doNotStart ? 0 : discovery_->StartBrowsing();
  discovery_->AddObserver(window, macFilter, eventMask);
  if (!doNotStart && err == 0) err = discovery_->Start();
  return err;
}

bool WendockAssistant::AnyStationSeenSince(uint64_t since) const {
  for (const std::unique_ptr<BaseStation> &station : discovery_->CopyListedDevices()) {
    if (station->reportTime > since) return true;
  }
  return false;
}

void WendockAssistant::NoteStationAwaited() {
  awaitedSince_ = SyncClock_Now();
}

int32_t WendockAssistant::WaitForBaseStation(BaseStation *station, CWnd *parent, bool showProgress,
                                             bool atItsAddress) {
  CWnd *mainWindow = host ? host->HostWindow() : nullptr;
  if (!mainWindow) return kParamErr;
  StationWait wait;
  wait.assistant = this;
  wait.since = awaitedSince_ ? awaitedSince_ : SyncClock_Now();
  awaitedSince_ = 0;
  if (station) {
    if (int32_t err = ReadMAC(station, C("raMA"), wait.mac); err != 0) return err;
    wait.password =
        station->sessionPassword.empty() ? StationConstants_Get()->factoryPassword : station->sessionPassword;
    if (atItsAddress) wait.address = station->AddressText();
  }
  discovery_->AddObserver(mainWindow->GetSafeHwnd(), wait.mac, kWaitedEvents);
  if (!showProgress) {
    Sleep(kWaitWithoutProgressMs);
    return 0;
  }
  ProgressDialog dialog(CString(), kProgressWaitingForStation, parent, KeepWaiting, &wait);
  if (station) dialog.SetTickLimit(kStationWaitTicks);
  dialog.DoModal();
  return dialog.WasCancelled() ? kCanceledErr : 0;
}

std::unique_ptr<BaseStation> WendockAssistant::FindBaseStationByMAC(const uint8_t mac[6]) {
  for (std::unique_ptr<BaseStation> &station : discovery_->CopyListedDevices()) {
    std::string radio, second;
    // A radio MAC that cannot be read is passed over, not the stations after it.
    if (station->GetStringProperty(C("raMA"), &radio, kModeCurrent) == 0 && IsMAC(radio, mac)) {
      return std::move(station);
    }
    if (station->GetStringProperty(C("raM2"), &second, kModeCurrent) == 0 && IsMAC(second, mac)) {
      return std::move(station);
    }
  }
  return nullptr;
}
