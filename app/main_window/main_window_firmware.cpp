// The main window's Upload Firmware commands: the firmware chosen, loaded
// from its file or the firmware cache (downloaded first when needed) and
// uploaded to the open station, or to the selected entry through a
// temporary session, under a progress dialog.
#include <utility>

#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/firmware_upload/firmware_upload_progress.h"
#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/interruption/interruption_warnings.h"
#include "app/main_window/wendock_utility_window.h"
#include "app/password/less_secure_warning.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/firmware_cache.h"
#include "app/update/update_engine.h"
#include "app/update/update_errors.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

// Tells why a firmware download failed; nothing for a cancel.
void ShowDownloadFailure(int32_t err) {
  if (err == kCanceledErr) return;
  const char *key = err == kUpdateSignatureErr ? "binSignature" : "SoftwareUpdateDownloadError";
  AlertWithText(GeneralText("SoftwareUpdateTitle"), GeneralText(key), false, false);
}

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
  go = go && ChooseFirmwareToUpload(fromCatalogue, &choice);
  if (go) {
    busy = true;
    computerWillRejoin = false;  // no wireless interface is used
    if (manualSheet && !session.IsFromConfigurationFile() && session.HasCapability(C("AMon"))) {
      manualSheet->StopStatusMonitoring();
    }
    std::vector<uint8_t> image;
    go = LoadFirmwareToUpload(choice, &image) == 0 && WarnDiskUsersOfInterruption() != IDCANCEL &&
         (!temporary || ReadForFirmwareUpload(entry));
    // Set before the upload, so that its restart phase closing does not
    // look for the station on its own.
    rereadPending = !temporary;
    if (go && RunFirmwareUpload(choice, std::move(image)) && !temporary) FindDeviceAfterRestart(&session);
    rereadPending = false;
  }
  if (temporary) CloseSessionAndRebuildList();
  lessSecureChosenForUpdate = false;
  busy = false;
}

bool WendockUtilityWindow::ChooseFirmwareToUpload(bool fromCatalogue, FirmwareChoice *choice) {
  const int32_t product = session.ProductId();
  if (fromCatalogue) {
    std::string *version = &choice->version;
    std::string *source = &choice->sourceVersion;
    if (!updateEngine)
      return FindNewestCachedFirmware(static_cast<uint32_t>(product), false, version, source) == 0;
    return updateEngine->GetNewestFirmwareVersion(product, version, source) == 0 ||
           updateEngine->FindNewestCachedFirmware(product, version, source) == 0;
  }
  UploadFirmwareDialog dialog(&session, updateEngine, this);
  if (dialog.DoModal() != IDOK) return false;
  choice->path = dialog.FilePath();
  choice->version = dialog.Version();
  choice->sourceVersion = dialog.SourceVersion();
  return true;
}

int32_t WendockUtilityWindow::LoadFirmwareToUpload(const FirmwareChoice &choice,
                                                   std::vector<uint8_t> *image) {
  // A file is read under the upload's progress dialog.
  if (!choice.path.empty()) return 0;
  const auto product = static_cast<uint32_t>(session.ProductId());
  const bool internalKeys = updateEngine && updateEngine->UsesInternalCatalog();
  if (LoadCachedFirmware(product, choice.version, choice.sourceVersion, internalKeys, image) == 0) return 0;
  const int32_t err = DownloadFirmwareWithProgress(session.ProductId(), choice.version, choice.sourceVersion);
  if (err != 0) {
    ShowDownloadFailure(err);
    return err;
  }
  return LoadCachedFirmware(product, choice.version, choice.sourceVersion, internalKeys, image);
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

bool WendockUtilityWindow::RunFirmwareUpload(const FirmwareChoice &choice, std::vector<uint8_t> image) {
  for (;;) {
    operationRunning = true;
    operationResult = 0;
    const bool readFile = image.empty() && !choice.path.empty();
    FirmwareUploadProgress dialog(this, &session, readFile ? choice.path : std::string());
    // Stations that report the installation's progress get a percent bar.
    if (session.HasCapability(C("afup"))) dialog.SetPercent(0);
    progress = &dialog;
    if (BaseStationHandle *handle = session.GetHandle())
      SetAwaitedDevice(BaseStationHandle_GetBaseStation(handle));
    int32_t err = 0;
    if (readFile) {
      dialog.DoModal();
      err = dialog.StartResult();
      image = dialog.TakeImage();
      ShowFirmwareUploadError(err);
    } else {
      err = StartFirmwareUpload(GetSafeHwnd(), &session, image, false);
      if (err == 0) dialog.DoModal();
    }
    progress = nullptr;
    operationRunning = false;
    if (err != 0) return false;
    if (operationResult != kSecureLoginUnavailableErr) return operationResult == 0;
    // Choosing the update in the warning is agreeing to it as well.
    if (AskLessSecureLoginConsent(&session) == IDCANCEL) return false;
    session.SetSecureLoginOnly(false);
  }
}

int32_t WendockUtilityWindow::DownloadFirmwareWithProgress(int32_t productId, const std::string &version,
                                                           const std::string &sourceVersion) {
  if (!updateEngine) return kNotInitializedErr;
  ProgressDialog dialog(CString(version.c_str()), kProgressDownloading, this, nullptr, nullptr);
  dialog.SetPercent(0);
  operationResult = 0;
  operationRunning = true;
  progress = &dialog;
  int32_t err = updateEngine->StartFirmwareDownload(GetSafeHwnd(), static_cast<uint32_t>(productId),
                                                    version.c_str(), sourceVersion.c_str());
  if (err == 0) {
    dialog.DoModal();
    if (dialog.WasCancelled() || dialog.HasFinished()) {
      updateEngine->Cancel();
      err = dialog.WasCancelled() ? kCanceledErr : kTimeoutErr;
    } else {
      err = operationResult;
    }
  }
  progress = nullptr;
  operationRunning = false;
  return err;
}
