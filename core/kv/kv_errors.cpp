/*
 * Turns a status code into a short, fixed English phrase. The public function hands the code to a
 * file-local switch and puts a general phrase in place of the null that the switch gives for a
 * number it does not list. Neither function keeps state or allocates, so a phrase can still be had
 * after memory has run out.
 */
#include "core/kv/kv_errors.h"

namespace {

// A code without a case here is reported as unknown. Two codes sharing one number cannot both be
// listed, since duplicate case labels do not compile.
const char *KnownErrorString(KVError code) {
  switch (code) {
    case kNoErr: return "no error";
    case kGenericErr: return "generic failure";
    case kPathMissingErr: return "required path missing";
    case kParamErr: return "bad parameter";
    case kRangeErr: return "out of range";
    case kVersionErr: return "unsupported version";
    case kBadMagicErr: return "bad magic";
    case kFormatErr: return "bad format string";
    case kAlreadyErr: return "already started or in progress";
    case kNotPermittedErr: return "not permitted now";
    case kInUseErr: return "already in use";
    case kTimeoutErr: return "timed out";
    case kCanceledErr: return "cancelled";
    case kNotFoundErr: return "not found";
    case kNoMemoryErr: return "out of memory";
    case kDuplicateErr: return "duplicate entry";
    case kImmutableErr: return "cannot be changed";
    case kNotWritableErr: return "cannot be written";
    case kUnsupportedErr: return "unsupported";
    case kUnexpectedErr: return "unexpected content";
    case kValueErr: return "bad value";
    case kBadReferenceErr: return "bad reference";
    case kFlagErr: return "bad flags";
    case kMalformedErr: return "malformed input";
    case kSizeErr: return "wrong size";
    case kNameErr: return "missing name";
    case kNotPreparedErr: return "not prepared";
    case kWriteErr: return "short write";
    case kMismatchErr: return "mismatch";
    case kDateErr: return "bad date";
    case kUnderrunErr: return "input ends too early";
    case kOverflowErr: return "overflow";
    case kConnectionClosedErr: return "connection closed by peer";
    case kOpenErr: return "cannot open file";
    case kTypeErr: return "wrong type";
    case kCountMismatchErr: return "lists do not correspond";
    case kNoValueErr: return "carries no value";
    case kStoppedErr: return "already stopped";
    case kKeyMissingErr: return "key missing";
    case kAuthenticationErr: return "authentication failed";
    case kInternalErr: return "internal failure";
    case kSecureLoginUnavailableErr: return "only the less secure login is offered";
    case kWrongQueueErr: return "wrong queue";
    case kNotInitializedErr: return "not initialized";
  }
  // Reached only when no case matched. With no default label, a compiler that warns about
  // unhandled enumerators can name a code left out above.
  return nullptr;
}

}  // namespace

// Never null. The result is a string literal, valid for the whole run, which the caller must
// neither free nor modify.
const char *KVErrorString(int32_t code) {
  const char *text = KnownErrorString(static_cast<KVError>(code));
  return text ? text : "unknown error";
}
