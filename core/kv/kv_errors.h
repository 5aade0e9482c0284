// Error codes of the core library: 32-bit signed, 0 for success.
// The family is append-only; every code has a text in KVErrorString.
#pragma once

#include <cstdint>

enum KVError : int32_t {
  kNoErr = 0,
  kGenericErr = -6700,           // unexpected internal state, failed system call
  kPathMissingErr = -6704,       // a required path is missing
  kParamErr = -6705,             // bad parameter
  kRangeErr = -6710,             // index or value out of range; no more items
  kVersionErr = -6715,           // unsupported version of a received structure
  kBadMagicErr = -6716,          // bad magic or end marker of a binary format
  kFormatErr = -6717,            // bad format string
  kAlreadyErr = -6719,           // already started, held, or being set up
  kNotPermittedErr = -6720,      // not permitted in the present state
  kInUseErr = -6721,             // already in use, or a conflict
  kTimeoutErr = -6722,           // timed out
  kCanceledErr = -6723,          // cancelled
  kNotFoundErr = -6727,          // not found
  kNoMemoryErr = -6728,          // out of memory
  kDuplicateErr = -6730,         // entered twice
  kImmutableErr = -6731,         // object cannot be changed
  kNotWritableErr = -6732,       // data of a kind that cannot be written
  kUnsupportedErr = -6735,       // unsupported class, encoding, marker, family
  kUnexpectedErr = -6736,        // unexpected content
  kValueErr = -6737,             // bad value
  kBadReferenceErr = -6740,      // not a valid object, or a wrong magic
  kFlagErr = -6741,              // bad flags
  kMalformedErr = -6742,         // malformed input
  kSizeErr = -6743,              // too small, or above a limit
  kNameErr = -6744,              // missing name
  kNotPreparedErr = -6745,       // not prepared (no socket)
  kWriteErr = -6747,             // fewer bytes written than given
  kMismatchErr = -6748,          // mismatch
  kDateErr = -6749,              // bad date text
  kUnderrunErr = -6750,          // input ends too early
  kOverflowErr = -6751,          // value or buffer limit exceeded
  kConnectionClosedErr = -6753,  // connection closed by the peer
  kOpenErr = -6755,              // a file could not be opened
  kTypeErr = -6756,              // object of another class than required
  kCountMismatchErr = -6764,     // two lists that must correspond do not
  kNoValueErr = -6734,           // the item carries no value (a command code)
  kStoppedErr = -6724,           // already stopped
  kKeyMissingErr = -6712,        // a required key is missing
  kAuthenticationErr = -6754,    // the peer's proof did not match
  kInternalErr = -6762,          // an internal computation failed
  kSecureLoginUnavailableErr = -6768,  // only the less secure login is offered
  kWrongQueueErr = -6703,        // called off the queue or thread it must run on
  kNotInitializedErr = -6718,    // library set-up not done or failed
};

// Small positive codes of the operating-system wrappers and text converters.
enum PosixError : int32_t {
  kPosixNoMemory = 12,
  kPosixInvalid = 22,
  kPosixNotSupported = 38,
  kPosixNoRoom = 38,  // the text converters: output buffer full
};

// A short English text for a core error code; "unknown error" for others.
const char *KVErrorString(int32_t code);
