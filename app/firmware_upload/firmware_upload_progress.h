// FirmwareUploadProgress: the progress dialog of a firmware upload (kind 9)
// whose image is still a file. The file is read on a worker thread while the
// dialog shows, so the GUI thread stays responsive for the seconds a large
// image takes; once it is read, the dialog starts the upload and stays up for
// the upload's messages, which reach the owner window as usual.
//
// GUI thread only, except the worker, which only reads into the image and
// posts WM_WD_FIRMWARE_FILE_READ to the dialog. The destructor waits for the
// worker.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/progress/progress_dialog.h"

class BaseStationConfigWin;

// Posted by the reader to the dialog; wParam: ReadFirmwareFile's result.
constexpr UINT WM_WD_FIRMWARE_FILE_READ = WM_USER + 0x241;

class FirmwareUploadProgress : public ProgressDialog {
 public:
  // owner gets the upload's messages; the session is borrowed. Without a
  // path it is a plain upload progress dialog: the caller starts the upload.
  FirmwareUploadProgress(CWnd *owner, BaseStationConfigWin *session, std::string path);
  ~FirmwareUploadProgress() override;

  // After DoModal: 0 when the upload started; the read's or the start's
  // error (the dialog closed at once); kCanceledErr when the dialog closed
  // before the file was read.
  int32_t StartResult() const { return startResult_; }
  // The image read, for another try of the upload without a second read.
  std::vector<uint8_t> TakeImage() { return std::move(image_); }

  BOOL OnInitDialog() override;

 protected:
  LRESULT OnFileRead(WPARAM error, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CWnd *owner_;
  BaseStationConfigWin *session_;
  std::string path_;
  std::vector<uint8_t> image_;  // the worker's until it posts
  std::thread reader_;
  int32_t startResult_;
};
