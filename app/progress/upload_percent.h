// A firmware upload's percent, for its progress dialog.
#pragma once

#include <cstdint>

// done * 100 / total in 64 bits, 0 for an empty total, at most 100.
int32_t FirmwareUploadPercent(uint64_t done, uint64_t total);
