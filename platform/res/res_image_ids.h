// Icons and pictures linked into the program, drawn at build time by
// tools/res/draw_images.cpp.
#pragma once

#include <cstdint>

// Icons (res::LoadIconPng).
constexpr uint32_t IDI_FIRMWARE = 118;          // 32, 48: firmware upload
constexpr uint32_t IDI_DISK_PREFERENCES = 128;  // 16, 32, 48: the disk preferences window
constexpr uint32_t IDI_PROGRAM = 129;           // 16, 32, 48: windows, alerts, the Wendock section
constexpr uint32_t IDI_AGENT = 143;             // 16, 32, 48: the agent's tray icon and dialogs
constexpr uint32_t IDI_MUSIC = 227;             // 32: toolbar
constexpr uint32_t IDI_ERROR_ARROW = 241;       // 16: beside a setting with a problem
constexpr uint32_t IDI_PRINTERS = 249;          // 32: toolbar
constexpr uint32_t IDI_ADVANCED = 505;          // 32: toolbar
constexpr uint32_t IDI_INTERNET = 533;          // 32: toolbar
constexpr uint32_t IDI_DRIVES = 534;            // 32: toolbar

// Pictures of the type named kPngImageType (res_table_ids.h), found by name.
inline constexpr char16_t kBlueLedImage[] = u"BlueLEDPNG";  // 14 x 14 status lights
inline constexpr char16_t kYellowLedImage[] = u"YellowLEDPNG";
inline constexpr char16_t kGreenLedImage[] = u"GreenLEDPNG";
inline constexpr char16_t kSummitGImage[] = u"SummitGPNG";  // 96 x 96 station pictures
inline constexpr char16_t kBreezeImage[] = u"BreezePNG";
inline constexpr char16_t kSummitNImage[] = u"SummitNPNG";
inline constexpr char16_t kStorageStationImage[] = u"BASE_106_PNG";
inline constexpr char16_t kWirelessClientImage[] = u"WirelessPNG";
inline constexpr char16_t kWanCheckImage[] = u"WanCheckPNG";  // 68 x 56 port pictures
inline constexpr char16_t kLanCheckImage[] = u"LanCheckPNG";
inline constexpr char16_t kWanArrowImage[] = u"WanArrowPNG";
inline constexpr char16_t kLanArrowImage[] = u"LanArrowPNG";
inline constexpr char16_t kLanDisabledImage[] = u"LanDisabledPNG";
