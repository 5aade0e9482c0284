// Ids of the dialog templates linked into the program (resources/dialogs/).
#pragma once

#include <cstdint>

constexpr uint32_t IDD_CONFIG_WINDOW = 134;      // a station or file in a window of its own
constexpr uint32_t IDD_MAIN_WINDOW = 143;        // the main window
constexpr uint32_t IDD_ABOUT = 144;              // About box
constexpr uint32_t IDD_CHOOSE_OTHER = 147;       // Configure Other: address and password
constexpr uint32_t IDD_ERROR = 148;              // every alert
constexpr uint32_t IDD_EDIT_NAME = 170;          // one line of text
constexpr uint32_t IDD_PROGRESS = 295;           // please wait, with a progress bar
constexpr uint32_t IDD_IMPORT = 510;             // choice of the settings to import
constexpr uint32_t IDD_FIRMWARE_DOWNLOAD = 542;  // firmware offered by the update catalogue
constexpr uint32_t IDD_UPLOAD_FIRMWARE = 543;    // firmware version to upload
constexpr uint32_t IDD_PREFERENCES = 544;        // program preferences
constexpr uint32_t IDD_LAYOUT_MANAGER = 546;     // icon, OK and Cancel; rows built in code
