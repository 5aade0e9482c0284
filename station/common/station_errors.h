// The small negative error codes of the device model, the WCP client and the
// session controller. Header only, so that every station library can use it.
#pragma once

#include <cstdint>

enum StationError : int32_t {
  kNullValueErr = -1,    // key present without a value
  kObjectErr = -3,       // an object could not be made
  kBadArgumentErr = -4,  // null or zero argument; no such settings pair or change group
  kAbsentErr = -5,       // unknown code, or a value that is not there
  kChecksumErr = -6,     // a header, body or image checksum does not match
  kRefusedErr = -7,      // the station refused the request
  kRestartingErr = -7,   // a status poll while the station restarts
  kNotTableErr = -10,    // not a table property
  kNoKeyErr = -12,       // no key can be derived from a wireless password
  kNoFreeAddressErr = -13,  // no free address left in a range
  kTooShortErr = -15,    // a firmware image or printer table under its announced size
  kTooLongErr = -15,     // a text over its limit (dial strings)
  kCommandValueErr = -15,  // a command element that carries a value
  kWrongPasswordErr = -16,  // the station did not accept the password
  kNoStationErr = -17,      // a status or log poll without an open station
  kForeignValueErr = -19,  // a value for another product or of an unexpected form
  kImageRefusedErr = -20,  // not a firmware image, or one that must not be uploaded
  kNoCapabilityErr = -22,  // the station lacks the capability the operation needs
  kPollListBusyErr = -23,  // the poll list was busy; the round is skipped
  kNoTextErr = -26,        // a property that must hold text holds none
  kInvalidValueErr = -26,  // a value a validator or check refuses
  kBusyErr = -30,          // another operation of the session did not finish in time
};
