// Unpacking the embedded cabinet into a folder, with the log lines of each
// step and the list of the files written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "setup/cabinet_system.h"

// Files recorded for deletion; later ones are unpacked but not recorded.
constexpr size_t kMaxExtractedFiles = 1024;
// A cabinet as a whole: beyond either bound nothing is unpacked.
constexpr size_t kMaxCabinetFiles = 4096;
constexpr uint64_t kMaxCabinetUnpacked = uint64_t{1} << 30;

// Unpacks every file of the cabinet at `cabinetPath` (opened through the
// system) into `folder` (ending in '/'), appending each written file's path
// to `extracted` while it holds fewer than kMaxExtractedFiles. Each file's
// modification time comes from its cabinet date and time (local time) and a
// read-only file loses its write permissions. Each file is created new: a
// file or link of that name already in the folder stops the unpacking and
// is left as it was. A name with '/' or '\', "." or ".." is refused and
// skipped; names are logged with control characters escaped. Stops at the
// first failure of the cabinet library; a cabinet beyond a bound is not
// unpacked at all. Returns kSetupExitSuccess or the exit code of the failure
// (setup_errors.h); every step and failure is logged to `log` (may be null).
int32_t UnpackCabinet(CabinetSystem *system, const char *cabinetPath, const std::string &folder, FILE *log,
                      std::vector<std::string> *extracted);

// A file name from the cabinet that stays inside the folder it is unpacked to.
bool CabinetNameIsSafe(const char *name);
