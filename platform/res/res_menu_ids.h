// Ids of the menus and accelerator tables linked into the program
// (resources/menus/, resources/accelerators/).
#pragma once

#include <cstdint>

constexpr uint32_t IDR_CONFIG_MENU = 136;           // menu bar of a configuration window
constexpr uint32_t IDR_MAIN_MENU = 137;             // menu bar of the main window
constexpr uint32_t IDR_STATION_CONTEXT_MENU = 547;  // the station list's context menu

constexpr uint32_t IDR_CONFIG_ACCELERATORS = 146;  // keys of a configuration window
constexpr uint32_t IDR_MAIN_ACCELERATORS = 147;    // keys of the main window
