// Controls of the main window's template and the commands its code
// handles in more than one file.
#pragma once

#include "platform/msg/msg_types.h"

constexpr UINT IDC_DEVICE_LIST = 1038;
constexpr UINT IDC_GO_BACK = 1336;
constexpr UINT IDC_MORE_INFO = 1337;
constexpr UINT IDC_RESCAN = 1338;
constexpr UINT IDC_PANE_PLACEHOLDER = 1423;
constexpr UINT IDC_CONTINUE = 1430;
constexpr UINT IDC_UPDATE = 1431;
constexpr UINT IDC_REVERT = 1432;
constexpr UINT IDC_PROFILE_LABEL = 1433;
constexpr UINT IDC_PROFILE_COMBO = 1434;
constexpr UINT IDC_HELP_BUTTON = 1452;

// Firmware upload: the menu's two commands and the list's context menu.
constexpr UINT ID_UPLOAD_FIRMWARE = 32799;
constexpr UINT ID_UPLOAD_CATALOGUE_FIRMWARE = 32800;
constexpr UINT ID_CONTEXT_UPLOAD_FIRMWARE = 32878;

constexpr UINT ID_SHOW_SUMMARY = 32819;
constexpr UINT ID_SHOW_WENDOCK = 32820;
constexpr UINT ID_SHOW_INTERNET = 32821;
constexpr UINT ID_SHOW_MUSIC = 32822;
constexpr UINT ID_SHOW_PRINTERS = 32823;
constexpr UINT ID_SHOW_DISKS = 32824;
constexpr UINT ID_SHOW_ADVANCED = 32825;
constexpr UINT ID_MANUAL_SETUP = 32839;
constexpr UINT ID_ASSIST_ME = 32843;

// Station commands.
constexpr UINT ID_FILE_SAVE = 57604;
constexpr UINT ID_FILE_REVERT = 32811;
constexpr UINT ID_RESTART = 32788;
constexpr UINT ID_RESTORE_DEFAULTS = 32874;
constexpr UINT ID_CONTEXT_RESTORE_DEFAULTS = 32879;
constexpr UINT ID_IDENTIFY = 32826;
constexpr UINT ID_MANAGE_PROFILES = 32829;
constexpr UINT ID_NETWORK_PASSWORD = 32807;
constexpr UINT ID_ADD_WIRELESS_CLIENTS = 32831;
