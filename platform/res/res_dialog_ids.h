// Ids of the dialog templates linked into the program (resources/dialogs/).
#pragma once

#include <cstdint>

// Windows and dialogs of the administration program.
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

// Pages and dialogs of the manual configuration.
constexpr uint32_t IDD_SUB_PAGE = 106;                   // empty sub-page
constexpr uint32_t IDD_EDIT_PORT_MAPPING = 151;          // one port mapping
constexpr uint32_t IDD_EDIT_ACCESS_CONTROL = 152;        // one wireless client's MAC address
constexpr uint32_t IDD_SERVICE_BROWSER = 165;            // computers offering a service
constexpr uint32_t IDD_PROFILES = 171;                   // the station's profiles
constexpr uint32_t IDD_SECTION_PAGE = 252;               // section page holding a sub-page sheet
constexpr uint32_t IDD_LOG_SUB_PAGE = 254;               // the station's log
constexpr uint32_t IDD_STORAGE_SUB_PAGE = 495;           // disks and partitions
constexpr uint32_t IDD_WIRELESS_CLIENTS_SUB_PAGE = 512;  // wireless clients
constexpr uint32_t IDD_DHCP_CLIENTS_SUB_PAGE = 513;      // DHCP clients

// Pages and dialogs of the assistants.
constexpr uint32_t IDD_SELECT_STATION_PAGE = 296;      // the station to change
constexpr uint32_t IDD_NETWORK_PASSWORD = 298;         // password of a network to join
constexpr uint32_t IDD_SHOW_PASSWORDS = 302;           // the station's passwords
constexpr uint32_t IDD_MINI_PAGE = 498;                // empty mini-assistant page
constexpr uint32_t IDD_TIMED_ACCESS_PAGE = 501;        // one client's timed access
constexpr uint32_t IDD_EDIT_TIME_RESTRICTION = 521;    // one rule of timed access
constexpr uint32_t IDD_ASSISTANT_PAGE = 522;           // assistant page with its closing hint
constexpr uint32_t IDD_ASSISTANT_PROBLEMS_PAGE = 545;  // assistant page listing problems

// Dialogs of the agent.
constexpr uint32_t IDD_DISK_PREFERENCES = 102;  // disk discovery and actions
constexpr uint32_t IDD_CONNECT_DISK = 142;      // what to do with a disk
