/*
 * Runs station writes, firmware downloads and firmware uploads as calls that block and return a
 * result, although the work reports by messages. Each operation names the owner window as
 * receiver, waits in a modal dialog, and then reads what the owner's handlers left in
 * OperationProgressState. For an upload, ChooseFirmwareToUpload fills a FirmwareChoice,
 * LoadFirmwareToUpload turns a version into an image, and RunFirmwareUpload sends it. A chosen
 * file passes through the middle step as a path and is read under the upload's own dialog.
 */
#include "app/progress/operations_with_progress.h"

#include <memory>
#include <utility>

#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/firmware_upload/firmware_upload_progress.h"
#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/password/less_secure_warning.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/firmware_cache.h"
#include "app/update/update_engine.h"
#include "app/update/update_errors.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"

namespace {

// Tells why a firmware download failed; nothing for a cancel.
void ShowDownloadFailure(int32_t err) {
  if (err == kCanceledErr) return;
  // A failed signature check has its own text; every other error, such as kNotInitializedErr for a
  // missing engine, shares the general one.
  const char *key = err == kUpdateSignatureErr ? "binSignature" : "SoftwareUpdateDownloadError";
  AlertWithText(GeneralText("SoftwareUpdateTitle"), GeneralText(key), false, false);
}

}  // namespace

int32_t WriteConfigurationWithProgress(CWnd *owner, BaseStationConfigWin *target,
                                       const OperationProgressState &state) {
  if (!target) return kParamErr;
  // state is const, yet this write reaches the owner: its members are references to the owner's
  // fields.
  state.running = true;
  auto dialog = std::make_unique<ProgressDialog>(CString(), kProgressWriting, owner, nullptr, nullptr);
  state.progress = dialog.get();
  // Set before the start, so that the owner's handler can clear it as soon as the write reports.
  state.writeWaiting = true;
  state.result = 0;
  int32_t err = target->WriteConfigurationAsync(owner->GetSafeHwnd(), nullptr, nullptr);
  if (err == 0) {
    dialog->DoModal();
    // A Cancel counts only while the write has not reported. Once it has, for example when the
    // user stops waiting for the restart, the reported result stands.
    if (state.writeWaiting && dialog->WasCancelled()) {
      target->RequestCancel();
      state.result = kCanceledErr;
    }
    err = state.result;
  } else {
    AlertForError(IDS_STATION_ACCESS_ERROR, err, false);
  }
  // The dialog is destroyed on return, so the owner's pointer to it must be cleared first.
  state.progress = nullptr;
  state.writeWaiting = false;
  state.running = false;
  return err;
}

int32_t DownloadFirmwareWithProgress(CWnd *owner, CSUWendock *engine, int32_t productId, const std::string &version,
                                     const std::string &sourceVersion, const OperationProgressState &state) {
  if (!engine) return kNotInitializedErr;
  ProgressDialog dialog(CString(version.c_str()), kProgressDownloading, owner, nullptr, nullptr);
  // Percent mode is chosen before the dialog opens, so no tick timer starts. On the timer this
  // kind would end after its 100 ticks, which is 10 seconds.
  dialog.SetPercent(0);
  state.result = 0;
  state.running = true;
  state.progress = &dialog;
  int32_t err = engine->StartFirmwareDownload(owner->GetSafeHwnd(), static_cast<uint32_t>(productId),
                                              version.c_str(), sourceVersion.c_str());
  if (err == 0) {
    dialog.DoModal();
    // Either flag means that the dialog ended without the engine's result, so the engine is told
    // to stop and state.result is not used.
    if (dialog.WasCancelled() || dialog.HasFinished()) {
      engine->Cancel();
      err = dialog.WasCancelled() ? kCanceledErr : kTimeoutErr;
    } else {
      err = state.result;
    }
  }
  state.progress = nullptr;
  state.running = false;
  return err;
}

bool ChooseFirmwareToUpload(CWnd *owner, BaseStationConfigWin *session, CSUWendock *engine, bool fromCatalogue,
                            FirmwareChoice *choice) {
  const int32_t product = session->ProductId();
  if (fromCatalogue) {
    std::string *version = &choice->version;
    std::string *source = &choice->sourceVersion;
    // Without an engine only the cache can be searched. With one, the cache is a fallback, asked
    // only when the catalogue call returns an error. Neither way touches choice->path, so pass a
    // choice with an empty path: LoadFirmwareToUpload takes a path over a version.
    if (!engine) return FindNewestCachedFirmware(static_cast<uint32_t>(product), false, version, source) == 0;
    return engine->GetNewestFirmwareVersion(product, version, source) == 0 ||
           engine->FindNewestCachedFirmware(product, version, source) == 0;
  }
  UploadFirmwareDialog dialog(session, engine, owner);
  if (dialog.DoModal() != IDOK) return false;
  choice->path = dialog.FilePath();
  choice->version = dialog.Version();
  choice->sourceVersion = dialog.SourceVersion();
  return true;
}

int32_t LoadFirmwareToUpload(CWnd *owner, BaseStationConfigWin *session, CSUWendock *engine,
                             const FirmwareChoice &choice, std::vector<uint8_t> *image,
                             const OperationProgressState &state) {
  if (!choice.path.empty()) return 0;
  const auto product = static_cast<uint32_t>(session->ProductId());
  // Worked out once, so that the cache reads before and after the download use the same setting.
  const bool internalKeys = engine && engine->UsesInternalCatalog();
  if (LoadCachedFirmware(product, choice.version, choice.sourceVersion, internalKeys, image) == 0) return 0;
  const int32_t err =
      DownloadFirmwareWithProgress(owner, engine, session->ProductId(), choice.version, choice.sourceVersion, state);
  if (err != 0) {
    ShowDownloadFailure(err);
    return err;
  }
  // The download fills the cache and not image, so the image is read from there in a second
  // attempt.
  return LoadCachedFirmware(product, choice.version, choice.sourceVersion, internalKeys, image);
}

bool RunFirmwareUpload(CWnd *owner, BaseStationConfigWin *session, const FirmwareChoice &choice,
                       std::vector<uint8_t> image, const OperationProgressState &state) {
  for (;;) {
    state.running = true;
    state.result = 0;
    // True at most on a first pass that has a path. That pass keeps the bytes in image, so a retry
    // over the other login sends them without reading the file again.
    const bool readFile = image.empty() && !choice.path.empty();
    FirmwareUploadProgress dialog(owner, session, readFile ? choice.path : std::string());
    if (session->HasCapability(four_char_codes::C("afup"))) dialog.SetPercent(0);
    state.progress = &dialog;
    int32_t err = 0;
    if (readFile) {
      dialog.DoModal();
      err = dialog.StartResult();
      image = dialog.TakeImage();
      ShowFirmwareUploadError(err);
    } else {
      err = StartFirmwareUpload(owner->GetSafeHwnd(), session, image, false);
      if (err == 0) dialog.DoModal();
    }
    // The dialog belongs to this pass of the loop; the owner must not keep a pointer to it into
    // the next one.
    state.progress = nullptr;
    state.running = false;
    // err tells whether the upload could start, state.result how it ended. Only
    // kSecureLoginUnavailableErr in the latter leads to another pass.
    if (err != 0) return false;
    if (state.result != kSecureLoginUnavailableErr) return state.result == 0;
    // Choosing the update in the warning is agreeing to it as well.
    if (AskLessSecureLoginConsent(session) == IDCANCEL) return false;
    session->SetSecureLoginOnly(false);
  }
}
