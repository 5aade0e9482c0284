/*
 * Maps libmspack's error numbers to the cabinet errors of the log, and those to their texts. Both
 * are plain switches without state, so they can be called in any order.
 */
#include "setup/setup_errors.h"

#include <mspack.h>

const char *CabinetErrorText(int32_t code) {
  switch (code) {
    case kCabinetErrNone: return "No error";
    case kCabinetErrCabinetNotFound: return "Cabinet not found";
    case kCabinetErrNotACabinet: return "Not a cabinet";
    case kCabinetErrUnknownVersion: return "Unknown cabinet version";
    case kCabinetErrCorrupt: return "Corrupt cabinet";
    case kCabinetErrNoMemory: return "Memory allocation failed";
    case kCabinetErrBadCompression: return "Unknown compression type";
    case kCabinetErrDecompress: return "Failure decompressing data";
    case kCabinetErrTargetFile: return "Failure writing to target file";
    case kCabinetErrReserveMismatch: return "Cabinets in set have different RESERVE sizes";
    case kCabinetErrWrongCabinet: return "Cabinet returned on fdintNEXT_CABINET is incorrect";
    case kCabinetErrUserAbort: return "User aborted";
  }
  return "Unknown error";
}

int32_t CabinetErrorFromMspack(int mspackError, bool writingTarget) {
  switch (mspackError) {
    case MSPACK_ERR_OK: return kCabinetErrNone;
    // One libmspack code covers two cases: it becomes 8 (exit code 248) while a file is being
    // extracted and 1 (exit code 241) otherwise.
    case MSPACK_ERR_OPEN: return writingTarget ? kCabinetErrTargetFile : kCabinetErrCabinetNotFound;
    // A write error counts as the target's whatever `writingTarget` says.
    case MSPACK_ERR_WRITE: return kCabinetErrTargetFile;
    case MSPACK_ERR_NOMEMORY: return kCabinetErrNoMemory;
    case MSPACK_ERR_SIGNATURE: return kCabinetErrNotACabinet;
    case MSPACK_ERR_DECRUNCH: return kCabinetErrDecompress;
    default: return kCabinetErrCorrupt;  // short reads, bad seeks, bad headers and checksums
  }
}
