/*
 * Reads the image on a worker thread started by OnInitDialog and starts the upload from
 * OnFileRead, back on the dialog's thread. The posted message hands image_ over from the worker,
 * and startResult_ keeps the outcome for the caller.
 */
#include "app/firmware_upload/firmware_upload_progress.h"

#include <utility>

#include "app/firmware_upload/firmware_file.h"
#include "core/kv/kv_errors.h"
#include "platform/msg/msg_queue.h"
#include "station/session/base_station_config_win.h"

BEGIN_MESSAGE_MAP(FirmwareUploadProgress, ProgressDialog)
ON_MESSAGE(WM_WD_FIRMWARE_FILE_READ, OnFileRead)
END_MESSAGE_MAP()

FirmwareUploadProgress::FirmwareUploadProgress(CWnd *owner, BaseStationConfigWin *session, std::string path)
    : ProgressDialog(CString(), kProgressUploadingFirmware, owner, nullptr, nullptr),
      owner_(owner),
      session_(session),
      path_(std::move(path)),
      startResult_(kCanceledErr) {}

FirmwareUploadProgress::~FirmwareUploadProgress() {
  // Still joinable when the dialog closed before OnFileRead ran. The worker uses path_ and image_,
  // and destroying a joinable std::thread ends the program.
  if (reader_.joinable()) reader_.join();
}

BOOL FirmwareUploadProgress::OnInitDialog() {
  const BOOL result = ProgressDialog::OnInitDialog();
  if (path_.empty()) return result;
  // The window exists now, so the reader's message always has a receiver.
  reader_ = std::thread([this, hwnd = GetSafeHwnd()] {
    const int32_t error = ReadFirmwareFile(path_, &image_);
    PostMessageW(hwnd, WM_WD_FIRMWARE_FILE_READ, static_cast<WPARAM>(error), 0);
  });
  return result;
}

LRESULT FirmwareUploadProgress::OnFileRead(WPARAM error, LPARAM) {
  // Posting is the worker's last step, so this wait is short; after it image_ belongs to this
  // thread.
  reader_.join();
  startResult_ = static_cast<int32_t>(error);
  if (startResult_ == 0) {
    startResult_ = session_->UploadFirmwareDataAsync(owner_->GetSafeHwnd(), image_.data(), image_.size());
  }
  // Only a failure closes the dialog here; a started upload keeps it up.
  if (startResult_ != 0) SendMessage(WM_COMMAND, ID_PROGRESS_CLOSE);
  return 0;
}
