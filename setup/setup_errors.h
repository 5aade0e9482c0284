// Error codes of the cabinet unpacking, as the log names them, and the exit
// codes of WendockSetup.
#pragma once

#include <cstdint>

// Cabinet errors, numbered as the log reports them ("code %d [%s]").
constexpr int32_t kCabinetErrNone = 0;
constexpr int32_t kCabinetErrCabinetNotFound = 1;
constexpr int32_t kCabinetErrNotACabinet = 2;
constexpr int32_t kCabinetErrUnknownVersion = 3;
constexpr int32_t kCabinetErrCorrupt = 4;
constexpr int32_t kCabinetErrNoMemory = 5;
constexpr int32_t kCabinetErrBadCompression = 6;
constexpr int32_t kCabinetErrDecompress = 7;
constexpr int32_t kCabinetErrTargetFile = 8;
constexpr int32_t kCabinetErrReserveMismatch = 9;
constexpr int32_t kCabinetErrWrongCabinet = 10;
constexpr int32_t kCabinetErrUserAbort = 11;

// "Unknown error" for a code without a text of its own.
const char *CabinetErrorText(int32_t code);

// The cabinet error standing for an error of libmspack (MSPACK_ERR_...);
// `writingTarget` when it came from extracting a file, where failures to open
// or write are failures of the target file.
int32_t CabinetErrorFromMspack(int mspackError, bool writingTarget);

// Exit codes of the program besides the installer's own.
constexpr int32_t kSetupExitSuccess = 0;
constexpr int32_t kSetupExitBadCommandLine = 87;     // the command line could not be copied
constexpr int32_t kSetupExitAlreadyRunning = 183;    // another run of the program is active
constexpr int32_t kSetupExitUserCancelled = 1602;    // the installer's: the user cancelled
// An unpacking failure exits with kSetupExitCabinetBase plus the cabinet
// error of the log's line (241 cabinet not found ... 251 aborted).
constexpr int32_t kSetupExitCabinetBase = 240;
constexpr int32_t kSetupExitUnsafeName = 252;        // a file name in the cabinet was refused
constexpr int32_t kSetupExitCabinetTooLarge = 253;   // over kMaxCabinetFiles or kMaxCabinetUnpacked
constexpr int32_t kSetupExitNoFolder = 254;          // no extraction folder could be created
// An installer that ends by a signal exits with kSetupExitSignalBase plus the
// signal's number.
constexpr int32_t kSetupExitSignalBase = 128;

inline int32_t SetupExitFromCabinetError(int32_t cabinetError) {
  return kSetupExitCabinetBase + cabinetError;
}
