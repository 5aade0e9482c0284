// Choosing a firmware file, reading it and starting its upload to a station.
// GUI thread only, except ReadFirmwareFile (any thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui_wnd.h"

class BaseStationConfigWin;

// File dialog strings: the default extension and the filter.
constexpr UINT IDS_FIRMWARE_FILE_EXTENSION = 110;
constexpr UINT IDS_FIRMWARE_FILE_FILTER = 109;
// "An error occurred while trying to access the Corva wireless device."
constexpr UINT IDS_STATION_ACCESS_ERROR = 134;

// The whole image, at most kUpdateMaxImageBytes; a larger file is refused
// before anything is allocated. 0, kPathMissingErr when it cannot be opened,
// kSizeErr when it is too big, empty or fewer bytes arrive than its size,
// kNoMemoryErr when no buffer could be had. image is empty on failure.
int32_t ReadFirmwareFile(const std::string &path, std::vector<uint8_t> *image);

// Asks for a firmware file: 0 with its path, kCanceledErr unless the file
// dialog ends with OK.
int32_t ChooseFirmwareFilePath(std::string *path);
// Asks for a firmware file and reads it: kCanceledErr unless the file dialog
// ends with OK, otherwise ReadFirmwareFile's result. path (may be null) gets
// the chosen file's path.
int32_t ChooseFirmwareFile(std::vector<uint8_t> *image, std::string *path = nullptr);

// Shows an upload's error (message IDS_STATION_ACCESS_ERROR); nothing for
// 0, kCanceledErr and kParamErr.
void ShowFirmwareUploadError(int32_t error);

// Starts the upload of image (chosen here when empty) through session; its
// progress and result reach owner as the firmware-upload messages. With
// warnFirst the disk users' warning is asked first. kParamErr without an
// owner or a session, kCanceledErr when the user stops; other errors are
// shown (message IDS_STATION_ACCESS_ERROR) and returned.
int32_t StartFirmwareUpload(HWND owner, BaseStationConfigWin *session, std::vector<uint8_t> image,
                            bool warnFirst);
