// The small negative error codes of the device model, the WCP client and the
// session controller. Header only, so that every station library can use it.
#pragma once

#include <cstdint>

enum StationError : int32_t {
  kBadArgumentErr = -4,  // null or zero argument
  kAbsentErr = -5,       // unknown code, or a value that is not there
  kChecksumErr = -6,     // a header, body or image checksum does not match
  kTooShortErr = -15,    // a firmware image under its smallest size
  kImageRefusedErr = -20,  // not a firmware image, or one that must not be uploaded
};
