// Window messages that a session controller posts to its windows. Payload
// ownership (wParam, lParam) is documented with each message; the receiver
// frees what the comment names, every other parameter is a plain number or
// the session itself.
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"

// The error of a failure message as its wParam; the receiver reads it back
// as a signed number.
inline WPARAM ErrorParam(int32_t err) {
  return static_cast<WPARAM>(static_cast<intptr_t>(err));
}

constexpr UINT WM_WD_CONFIG_READ_DONE = 1224;           // 0, session
constexpr UINT WM_WD_CONFIG_READ_FAILED = 1225;         // error, new ReadRetryInfo (receiver deletes)
constexpr UINT WM_WD_CONFIG_WRITE_DONE = 1226;          // 0, session
constexpr UINT WM_WD_CONFIG_WRITE_FAILED = 1227;        // error, session
constexpr UINT WM_WD_LOGS_READY = 1228;                 // 0, new array of log lines (receiver releases)
constexpr UINT WM_WD_LOGS_FAILED = 1229;                // error, 0
constexpr UINT WM_WD_COMMAND_DONE = 1230;               // 0, command code
constexpr UINT WM_WD_COMMAND_FAILED = 1231;             // error, command code
constexpr UINT WM_WD_FIRMWARE_UPLOAD_DONE = 1232;       // 0, session
constexpr UINT WM_WD_FIRMWARE_UPLOAD_FAILED = 1233;     // error, session
constexpr UINT WM_WD_WPS_START_DONE = 1234;             // 0, 0
constexpr UINT WM_WD_WPS_START_FAILED = 1235;           // error, 0
constexpr UINT WM_WD_WPS_STOP_DONE = 1236;              // 0, 0
constexpr UINT WM_WD_WPS_STOP_FAILED = 1237;            // error, 0
constexpr UINT WM_WD_WPS_AUTHORIZE_DONE = 1238;         // 0, 0
constexpr UINT WM_WD_WPS_AUTHORIZE_FAILED = 1239;       // error, 0
constexpr UINT WM_WD_WPS_STATUS_READY = 1240;           // 0, new status object (receiver releases)
constexpr UINT WM_WD_WPS_STATUS_FAILED = 1241;          // error, 0
constexpr UINT WM_WD_FIRMWARE_UPLOAD_PROGRESS = 1242;   // bytes done, total bytes (both non-zero)
constexpr UINT WM_WD_STATUS_READY = 1243;               // 1 when the status changed else 0, 0
constexpr UINT WM_WD_STATUS_FAILED = 1244;              // error, 0
constexpr UINT WM_WD_SETTING_REFRESHED = 1245;          // new {result, setting} (receiver releases), session
constexpr UINT WM_WD_SETTING_REFRESH_FAILED = 1246;     // new {result, setting} (receiver releases), session
constexpr UINT WM_WD_MONITOR_EVENT = 1247;              // new copy of the event (receiver releases), 0
constexpr UINT WM_WD_DHCP_RENEW_DONE = 1248;            // 0, 0
constexpr UINT WM_WD_DHCP_RENEW_FAILED = 1249;          // error, 0
constexpr UINT WM_WD_DISK_CANCEL_DONE = 1250;           // 0, operation code
constexpr UINT WM_WD_DISK_CANCEL_FAILED = 1251;         // error, operation code
constexpr UINT WM_WD_DISK_ERASE_STARTED = 1252;         // 0, result of the request
constexpr UINT WM_WD_DISK_ARCHIVE_STARTED = 1253;       // 0, result of the request
constexpr UINT WM_WD_DISK_DISCONNECT_DONE = 1255;       // 0, 0
constexpr UINT WM_WD_DISK_DISCONNECT_FAILED = 1256;     // error, 0
constexpr UINT WM_WD_ENROLLEE_AUTHORIZE_DONE = 1534;    // 0, session
constexpr UINT WM_WD_ENROLLEE_AUTHORIZE_FAILED = 1535;  // error, session
constexpr UINT WM_WD_ENROLLEE_IGNORE_DONE = 1536;       // 0, session
constexpr UINT WM_WD_ENROLLEE_IGNORE_FAILED = 1537;     // error, session
