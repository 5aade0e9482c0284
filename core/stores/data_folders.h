// The user's data folders of the programs: "Corva/Wendock" inside the local
// application-data folder ($XDG_DATA_HOME, else ~/.local/share), holding
// "Configuration" (archive copies of configurations) and "Firmware"
// (downloaded firmware). Paths are UTF-16 with '/' between levels and end in
// '/'. Any thread.
#pragma once

#include <string>

#include "platform/sync/win_base.h"

// The folder "Corva/Wendock/<subFolder>/" (or "Corva/Wendock/" for a null or
// empty sub-folder), every missing level created (mode 0700). `valueName` is
// not read: the folders always lie below the local application-data folder.
// `*path` is empty when that folder is unknown or a level cannot be created.
void GetDataFolder(const WCHAR *valueName, const WCHAR *subFolder, std::u16string *path);

// ".../Corva/Wendock/Configuration/", created when missing.
void GetConfigurationFolder(std::u16string *path);

// A folder path as UTF-8 text (empty for a null or empty path); false when
// it does not convert.
bool FolderPathToUTF8(const WCHAR *path, std::string *out);

// ".../Corva/Wendock/Firmware/", created when missing.
void GetFirmwareFolder(std::u16string *path);
