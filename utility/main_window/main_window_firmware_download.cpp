// The main window opens the firmware download dialog once an update check
// found new firmware.
#include "utility/firmware_download/firmware_download_dialog.h"
#include "utility/main_window/wendock_utility_window.h"

int32_t WendockUtilityWindow::RunFirmwareDownloadDialog(bool requested) {
  FirmwareDownloadUpdateDialog dialog(this, 0);
  dialog.showAll = requested && ctrlHeld;
  return static_cast<int32_t>(dialog.DoModal());
}
