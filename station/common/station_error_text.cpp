#include "station/common/station_error_text.h"

#include "station/common/station_errors.h"

// One case per value: codes that share a value share its text. No default, so
// that the compiler names a code added without a text.
const char *StationErrorText(int32_t code) {
  switch (static_cast<StationError>(code)) {
    case kNullValueErr: return "key present without a value";
    case kObjectErr: return "an object could not be made";
    case kBadArgumentErr: return "bad argument";
    case kAbsentErr: return "unknown code or absent value";
    case kChecksumErr: return "checksum mismatch";
    case kRefusedErr:  // also kRestartingErr
      return "refused by the station, or the station is restarting";
    case kNotTableErr: return "not a table property";
    case kNoKeyErr: return "no key can be derived from the wireless password";
    case kNoFreeAddressErr: return "no free address left in the range";
    case kTooShortErr:  // also kTooLongErr, kCommandValueErr
      return "too short or too long, or a command element with a value";
    case kWrongPasswordErr: return "wrong password";
    case kNoStationErr: return "no open station";
    case kForeignValueErr: return "a value for another product or of an unexpected form";
    case kImageRefusedErr: return "not a firmware image, or one that must not be uploaded";
    case kNoCapabilityErr: return "the station lacks the capability";
    case kPollListBusyErr: return "poll list busy";
    case kNoTextErr:  // also kInvalidValueErr
      return "no text, or a value that is not valid";
    case kBusyErr: return "another operation did not finish in time";
  }
  return nullptr;
}
