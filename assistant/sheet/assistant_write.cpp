// Writ: the session's edits written to the station, the station waited for
// through its restart, found again by its radio MAC and read with the
// administration password just written.
#include <cstring>
#include <memory>
#include <string>

#include "app/host/page_host.h"
#include "assistant/pages/welcome_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

// bsNM: the radios are off.
constexpr int32_t kNetworkModeOff = 3;
// Rejoining after the write asks nothing about switching networks.
constexpr int kJoinWithoutQuestion = 1;

}  // namespace

int32_t WendockAssistant::ReadRejoinNeed(BaseStationConfigWin *target, bool *rejoin) {
  int32_t mode = 0, security = 0;
  if (int32_t err = target->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsNM")).c_str(), &mode); err != 0)
    return err;
  if (int32_t err = target->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSM")).c_str(), &security);
      err != 0)
    return err;
  // The assistant does not join this computer to an Enterprise network.
  *rejoin = mode != kNetworkModeOff && !IsEnterpriseSecurityMode(security);
  return 0;
}

bool WendockAssistant::ComputerWillRejoinNetwork(BaseStationConfigWin *target) {
  if (!target || !IsWirelessInterfaceName(target->InterfaceName())) return false;
  bool rejoin = true;
  return ReadRejoinNeed(target, &rejoin) != 0 || rejoin;
}

void WendockAssistant::PrepareForWrite() {
  BaseStationHandle *handle = session ? session->GetHandle() : nullptr;
  if (!handle) return;
  // The preparation is the program's, not a setting the user changed.
  ProgramChangeScope own(BaseStationHandle_GetBaseStation(handle));
  BaseStationHandle_GetBaseStation(handle)->SetBoolProperty(C("WAU "), false, kModeCurrent);
  if (session->HasCapability(C("RTCl"))) {
    int32_t configuredTime = 0;
    if (session->GetInt(C("ctim"), &configuredTime) != 0) return;
    if (configuredTime == 0) session->SetTimeZoneFromComputer();
  }
  bool overWAN = false;
  if (session->GetBool(C("bsIW"), overWAN) != 0) return;
  // The network mode is always written, also when it is the station's own.
  const std::string modePath = MakeRadioKeyPath(kEveryRadio, C("bsNM"));
  int32_t mode = 0;
  if (session->GetIntAtPath(modePath.c_str(), &mode) != 0 || session->SetIntAtPath(modePath.c_str(), mode) != 0 ||
      BaseStationHandle_GetBaseStation(handle)->KeepAsChange(modePath.c_str()) != 0) {
    return;
  }
  KVTypeRef ports = session->GetValue(C("bsPS"));
  const bool singlePort = KVIsArray(ports) && KVArrayGetCount(ports) == 1;
  if (session->IsUnconfigured() && !overWAN && !(singlePort && mode == kNetworkModeOff) &&
      session->SetBool(C("bsSW"), false) == 0) {
    session->SetBool(C("bsWC"), false);
  }
}

uint32_t WendockAssistant::WriteFailed(CompletionFailure failure) {
  completionFailure = failure;
  return C("CngF");
}

uint32_t WendockAssistant::WriteAndRediscover() {
  completionFailure = CompletionFailure::kNone;
  settingsNotKept.clear();
  PageHost *window = host;
  BaseStationHandle *handle = session ? session->GetHandle() : nullptr;
  if (!window || !handle) return WriteFailed(CompletionFailure::kNotWritten);
  uint8_t mac[6];
  std::memcpy(mac, session->RadioMAC(), sizeof mac);
  // The station as it was, for the wait: the session is closed after the write.
  BaseStation copy(*BaseStationHandle_GetBaseStation(handle));
  std::string password;
  if (session->GetString(C("syPW"), password) != 0) return WriteFailed(CompletionFailure::kNotWritten);
  PrepareForWrite();
  bool rejoin = false;
  if (IsWirelessInterfaceName(session->InterfaceName()) && ReadRejoinNeed(session, &rejoin) != 0) {
    return WriteFailed(CompletionFailure::kNotWritten);
  }
  if (window->WriteConfiguration(session) != 0) return WriteFailed(CompletionFailure::kNotWritten);
  session->Close();
  // A wait that failed or was cancelled still looks for the station as listed.
  if (!rejoin) {
    WaitForBaseStation(&copy, this, true);
  } else if (JoinBaseStationNetwork(&copy) == 0) {
    RejoinAndWaitForBaseStation(&copy, this, true, kJoinWithoutQuestion);
  }
  if (wdsBridging || extending) currentId = C("Rees");
  std::unique_ptr<BaseStation> found = FindBaseStationByMAC(mac);
  if (!found) return WriteFailed(CompletionFailure::kNotFound);
  found->sessionPassword = password;
  LoadSessionFromBaseStation(found.get(), session);
  session->SetSecureLoginOnly(requireSecureLogin);
  if (!ReadSessionWithProgress(session, false)) return WriteFailed(CompletionFailure::kNotRead);
  settingsNotKept = session->TakeSettingsNotKept();
  window->SelectDevice(found.get());
  if (!UpdateProblemState()) return C("Cong");
  RemoveAllPages();
  AddPage(new AssistantWelcomePage());
  return NextProblemPage();
}
