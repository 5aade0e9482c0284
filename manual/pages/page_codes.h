// Page codes of the manual configuration's sections: 16 times the section's
// place. A sub-page's code is its section's plus the sub-page's place.
#pragma once

#include <cstdint>

constexpr int32_t kPageWendock = 0;
constexpr int32_t kPageInternet = 16;
constexpr int32_t kPageMusic = 32;
constexpr int32_t kPagePrinters = 48;
constexpr int32_t kPageDisks = 64;
constexpr int32_t kPageAdvanced = 80;
constexpr int32_t kPageLogs = 96;
constexpr int32_t kPageErrors = 112;
