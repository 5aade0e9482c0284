// The main window's handlers of the session's write and firmware-upload
// results: they drive the progress dialog of the running operation.
#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/progress/progress_dialog.h"
#include "core/kv/kv_errors.h"

void WendockUtilityWindow::CloseProgress() {
  if (progress && progress->GetSafeHwnd()) progress->SendMessage(WM_COMMAND, ID_PROGRESS_CLOSE, 0);
}

LRESULT WendockUtilityWindow::OnConfigWriteFailed(WPARAM wParam, LPARAM) {
  CloseProgress();
  if (manualSheet) manualSheet->DropPasswordToRemember();
  operationResult = static_cast<int32_t>(wParam);
  AlertForError(IDS_STATION_ACCESS_ERROR, operationResult, false);
  return 0;
}

LRESULT WendockUtilityWindow::OnFirmwareUploadProgress(WPARAM done, LPARAM total) {
  if (progress) progress->SetPercent(FirmwareUploadPercent(done, static_cast<uint64_t>(total)));
  return 0;
}

LRESULT WendockUtilityWindow::OnFirmwareUploadDone(WPARAM, LPARAM) {
  if (progress) progress->SetOperation(CString(), kProgressRestarting);
  return 0;
}

LRESULT WendockUtilityWindow::OnFirmwareUploadFailed(WPARAM wParam, LPARAM) {
  CloseProgress();
  operationResult = static_cast<int32_t>(wParam);
  // The command asks whether the less secure login may be used instead.
  if (operationResult != 0 && operationResult != kSecureLoginUnavailableErr) {
    AlertForError(IDS_STATION_ACCESS_ERROR, operationResult, false);
  }
  return 0;
}
