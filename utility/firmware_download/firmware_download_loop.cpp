// The firmware download dialog's OK: each checked version is downloaded in
// list order under a progress dialog, and the update engine's messages end
// each wait and tell a failure.
#include <string>

#include "app/alerts/alerts.h"
#include "utility/firmware_download/firmware_download_dialog.h"
#include "utility/firmware_download/firmware_entry_fields.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/update_engine.h"
#include "app/update/update_errors.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"

namespace {

// Failures of an image that is not a firmware image for the product.
constexpr int32_t kBadFirmwareErrors[] = {kSizeErr, kUpdateWrongProductErr, kTooShortErr};
// Failures of the signature check, or of an image that cannot be one.
constexpr int32_t kBadSignatureErrors[] = {kUpdateSignatureErr, kBadMagicErr, kImageRefusedErr};

bool Contains(const int32_t (&errors)[3], int32_t err) {
  for (int32_t known : errors) {
    if (known == err) return true;
  }
  return false;
}

}  // namespace

void FirmwareDownloadUpdateDialog::OnOK() {
  if (state_ < 0 || !engine_) return;
  if (state_ == kFirmwareNothingRequested) {
    EndDialog(IDOK);
    return;
  }
  DownloadRequested();
}

int32_t FirmwareDownloadUpdateDialog::DownloadRequested() {
  if (!engine_) return kNotInitializedErr;
  state_ = kFirmwareDownloading;
  lastResult_ = 0;
  int32_t count = KVArrayGetCount(entries_.get());
  for (int32_t index = 0; index < count; ++index) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries_.get(), index);
    if (!FirmwareEntryFlag(entry, kFirmwareUpdateAvailableKey) ||
        !FirmwareEntryFlag(entry, kFirmwareUpdateRequestedKey))
      continue;
    if (DownloadEntry(entry) != 0) break;
  }
  bool needed = RefreshCatalogueEntries();
  FillList();
  if (!needed) EndDialog(IDOK);
  return 0;
}

// 0 when the image is in the cache now; the failure, or kCanceledErr when
// the user cancelled.
int32_t FirmwareDownloadUpdateDialog::DownloadEntry(KVTypeRef entry) {
  int32_t product = FirmwareEntryProduct(entry);
  if (product <= 0) return kParamErr;
  std::string version = FirmwareEntryText(entry, "version");
  std::string sourceVersion = FirmwareEntryText(entry, "sourceVersion");
  ProgressDialog dialog(FirmwareEntryTitle(entry), kProgressDownloading, this, nullptr, nullptr);
  dialog.SetPercent(0);
  progress_ = &dialog;
  int32_t err = engine_->StartFirmwareDownload(GetSafeHwnd(), static_cast<uint32_t>(product), version.c_str(),
                                               sourceVersion.c_str());
  if (err == 0) {
    dialog.DoModal();
    if (dialog.WasCancelled()) {
      awaitingCancelReport_ = true;
      engine_->Cancel();
      err = kCanceledErr;
    } else {
      err = lastResult_;
    }
  } else {
    lastResult_ = err;
  }
  progress_ = nullptr;
  return err;
}

void FirmwareDownloadUpdateDialog::CloseProgress() {
  if (progress_ && progress_->GetSafeHwnd()) progress_->SendMessage(WM_COMMAND, ID_PROGRESS_CLOSE, 0);
}

LRESULT FirmwareDownloadUpdateDialog::OnDownloadProgress(WPARAM, LPARAM percent) {
  if (progress_) progress_->SetPercent(static_cast<int32_t>(percent));
  return 0;
}

// The report of a download the user cancelled comes after its progress
// dialog closed: it closes no other one and shows nothing, and is the last
// result unless another download runs by then.
bool FirmwareDownloadUpdateDialog::TakeCancelledReport() {
  if (!awaitingCancelReport_) return false;
  awaitingCancelReport_ = false;
  if (state_ != kFirmwareDownloading) lastResult_ = kCanceledErr;
  return true;
}

LRESULT FirmwareDownloadUpdateDialog::OnDownloadDone(WPARAM, LPARAM) {
  if (TakeCancelledReport()) return 0;
  CloseProgress();
  return 0;
}

LRESULT FirmwareDownloadUpdateDialog::OnDownloadFailed(WPARAM error, LPARAM) {
  if (TakeCancelledReport()) return 0;
  CloseProgress();
  auto err = static_cast<int32_t>(error);
  if (err == 0) return 0;
  lastResult_ = err;
  if (err == kCanceledErr) {
    state_ = kFirmwareDownloadRequested;
    return 0;
  }
  const char *message = Contains(kBadFirmwareErrors, err)    ? "SoftwareUpdateBadFirmware"
                        : Contains(kBadSignatureErrors, err) ? "binSignature"
                                                             : "SoftwareUpdateDownloadError";
  AlertWithText(GeneralText("SoftwareUpdateTitle"), GeneralText(message), false, false);
  return 0;
}
