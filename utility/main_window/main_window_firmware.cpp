// The main window's Upload Firmware commands: the firmware chosen, loaded
// from its file or the firmware cache (downloaded first when needed) and
// uploaded to the open station, or to the selected entry through a
// temporary session, under a progress dialog (operations_with_progress.h).
#include <utility>

#include "app/interruption/interruption_warnings.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/progress/operations_with_progress.h"
#include "core/base/four_char_code.h"

namespace {

using four_char_codes::C;

}  // namespace

void WendockUtilityWindow::OnUploadFirmware() {
  UploadFirmware(false);
}
void WendockUtilityWindow::OnUploadCatalogueFirmware() {
  UploadFirmware(true);
}

void WendockUtilityWindow::UploadFirmware(bool fromCatalogue) {
  const bool temporary = session.GetHandle() == nullptr;
  BaseStation *entry = selectedDevice;
  if (temporary && !entry) {
    lessSecureChosenForUpdate = false;
    return;
  }
  bool go = true;
  if (temporary) {
    go = OpenTemporarySession(false);
  } else if (session.HasUnsavedChanges()) {
    go = WarnUnsavedChangesBeforeInterruption(kInterruptionFirmwareUpdate) != IDCANCEL;
  }
  FirmwareChoice choice;
  go = go && ChooseFirmwareToUpload(this, &session, updateEngine, fromCatalogue, &choice);
  if (go) {
    busy = true;
    computerWillRejoin = false;  // no wireless interface is used
    if (manualSheet && !session.IsFromConfigurationFile() && session.HasCapability(C("AMon"))) {
      manualSheet->StopStatusMonitoring();
    }
    std::vector<uint8_t> image;
    go = LoadFirmwareToUpload(this, &session, updateEngine, choice, &image, OperationState()) == 0 &&
         WarnDiskUsersOfInterruption() != IDCANCEL && (!temporary || ReadForFirmwareUpload(entry));
    // Set before the upload, so that its restart phase closing does not
    // look for the station on its own.
    rereadPending = !temporary;
    if (go && RunFirmwareUploadToStation(choice, std::move(image)) && !temporary) {
      // The restart lost the unsaved changes, as the warning said.
      session.DiscardChanges();
      FindDeviceAfterRestart(&session);
    }
    rereadPending = false;
  }
  if (temporary) CloseSessionAndRebuildList();
  lessSecureChosenForUpdate = false;
  busy = false;
}

// The temporary session's station read first, so that the upload knows its
// capabilities and has the login the user agreed to.
bool WendockUtilityWindow::ReadForFirmwareUpload(BaseStation *entry) {
  temporaryRead = true;
  const int32_t err = ReadDeviceConfiguration(entry, true);
  temporaryRead = false;
  busy = true;
  return err == 0 && operationResult == 0;
}

bool WendockUtilityWindow::RunFirmwareUploadToStation(const FirmwareChoice &choice, std::vector<uint8_t> image) {
  if (BaseStationHandle *handle = session.GetHandle()) SetAwaitedDevice(BaseStationHandle_GetBaseStation(handle));
  return RunFirmwareUpload(this, &session, choice, std::move(image), OperationState());
}

OperationProgressState WendockUtilityWindow::OperationState() {
  return {progress, operationResult, operationRunning, writeWaiting};
}
