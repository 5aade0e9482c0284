// The assistant's firmware updates: through the main window's update engine
// and its upload under progress (operations_with_progress.h), then the wait
// for the restarted station and its read.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/host/page_host.h"
#include "app/progress/operations_with_progress.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"

namespace {

// Why an upload ended without the station taking the firmware: the
// refusal its handler told, a cancel (the less secure login refused too).
int32_t UploadError(int32_t result) {
  if (result == 0) return kFirmwareNotUpdatedErr;
  return result == kSecureLoginUnavailableErr ? kCanceledErr : result;
}

}  // namespace

int32_t WendockAssistant::UpdateFirmwareForSession(const std::string &version, const std::string &sourceVersion) {
  PageHost *window = host;
  BaseStationHandle *handle = session ? session->GetHandle() : nullptr;
  if (!window || !handle) return kParamErr;
  completionFailure = CompletionFailure::kFirmwareNotUpdated;
  const FirmwareChoice choice{std::string(), version, sourceVersion};
  std::vector<uint8_t> image;
  const OperationProgressState state = window->OperationState();
  if (int32_t err = LoadFirmwareToUpload(window->HostWindow(), session, window->UpdateEngine(), choice, &image, state);
      err != 0) {
    return err;
  }
  BaseStation copy(*BaseStationHandle_GetBaseStation(handle));
  NoteStationAwaited();
  if (!RunFirmwareUpload(window->HostWindow(), session, choice, std::move(image), state)) return UploadError(state.result);
  WaitForBaseStation(&copy, this, true);
  updatingFirmware = true;
  const bool read = ReadSessionWithProgress(session, true);
  updatingFirmware = false;
  if (!read) return kFirmwareNotUpdatedErr;
  completionFailure = CompletionFailure::kNone;
  return 0;
}

int32_t WendockAssistant::InstallFirmwareForStation(BaseStation *record, const std::string &version,
                                                    const std::string &sourceVersion) {
  if (!record) return kParamErr;
  std::string name;
  if (int32_t err = record->GetStringProperty(four_char_codes::C("syNm"), &name, kModeCurrent); err != 0) return err;
  std::unique_ptr<BaseStationConfigWin> made = NewSessionFromRecord(record);
  if (!made) return kObjectErr;
  UseStoredPassword(made.get());
  // The session before goes with its owner; session points at the new one.
  session = made.get();
  ownedSession_ = std::move(made);
  requireSecureLogin = true;
  if (!ReadSessionWithProgress(session, false, CString(name.c_str()))) return lastError;
  return UpdateFirmwareForSession(version, sourceVersion);
}
