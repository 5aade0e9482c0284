// Reason codes of connection_complete and WlanSetProfile: the device state
// reasons of NetworkManager as it numbers them, 0 for success, and one of
// our own for a profile that could not be read.
#pragma once

#include "platform/wlan/wlan.h"

constexpr DWORD kWlanReasonUnknown = 1;
constexpr DWORD kWlanReasonNoSecrets = 7;
constexpr DWORD kWlanReasonSupplicantDisconnected = 8;
constexpr DWORD kWlanReasonSupplicantConfigFailed = 9;
constexpr DWORD kWlanReasonSupplicantFailed = 10;
constexpr DWORD kWlanReasonSupplicantTimeout = 11;
constexpr DWORD kWlanReasonIPConfigUnavailable = 5;
constexpr DWORD kWlanReasonSSIDNotFound = 53;
constexpr DWORD kWlanReasonBadProfile = 0x80000;
