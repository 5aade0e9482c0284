/*
 * Takes a firmware image from the file dialog through reading to the start of its upload. Each
 * step returns 0 or an error code, and the first failure ends the chain. StartFirmwareUpload asks
 * for a file only when its caller brings no image, and reports the outcome through
 * ShowFirmwareUploadError.
 */
#include "app/firmware_upload/firmware_file.h"

#include <cerrno>
#include <new>

#include "app/alerts/alerts.h"
#include "app/interruption/interruption_warnings.h"
#include "app/update/update_limits.h"
#include "core/kv/kv_errors.h"
#include "platform/files/whole_file.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/session/base_station_config_win.h"

int32_t ReadFirmwareFile(const std::string &path, std::vector<uint8_t> *image) {
  if (image == nullptr) return kParamErr;
  int error;
  try {
    error = ReadWholeFile(path.c_str(), kUpdateMaxImageBytes, image);
  } catch (const std::bad_alloc &) {
    // A failed allocation joins the ENOMEM case below, so that no exception leaves this function.
    error = ENOMEM;
  }
  switch (error) {
    case 0:
      return image->empty() ? kSizeErr : 0;
    case EFBIG:
    case EIO:
      image->clear();
      return kSizeErr;
    case ENOMEM:
      image->clear();
      return kNoMemoryErr;
    default:
      image->clear();
      return kPathMissingErr;
  }
}

int32_t ChooseFirmwareFilePath(std::string *path) {
  CString extension, filter;
  extension.LoadString(IDS_FIRMWARE_FILE_EXTENSION);
  filter.LoadString(IDS_FIRMWARE_FILE_FILTER);
  CFileDialog dialog(TRUE, extension, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING, filter);
  if (dialog.DoModal() != IDOK) return kCanceledErr;
  *path = dialog.GetPathName().ToUtf8();
  return 0;
}

int32_t ChooseFirmwareFile(std::vector<uint8_t> *image, std::string *path) {
  std::string chosen;
  if (int32_t err = ChooseFirmwareFilePath(&chosen); err != 0) return err;
  // Given out before the read, so the caller has the path even when reading fails; after a
  // cancelled dialog it stays untouched.
  if (path) *path = chosen;
  return ReadFirmwareFile(chosen, image);
}

int32_t StartFirmwareUpload(HWND owner, BaseStationConfigWin *session, std::vector<uint8_t> image,
                            bool warnFirst) {
  if (owner == nullptr || session == nullptr) return kParamErr;
  // Asked before the file dialog, so a user who stops here has not chosen a file for nothing.
  if (warnFirst && WarnDiskUsersOfInterruption() == IDCANCEL) return kCanceledErr;
  int32_t error = 0;
  if (image.empty()) error = ChooseFirmwareFile(&image);
  if (error == 0) error = session->UploadFirmwareDataAsync(owner, image.data(), image.size());
  ShowFirmwareUploadError(error);
  return error;
}

void ShowFirmwareUploadError(int32_t error) {
  // A cancelled choice needs no alert, as the user made it.
  if (error != 0 && error != kCanceledErr && error != kParamErr) AlertForError(IDS_STATION_ACCESS_ERROR, error, false);
}
