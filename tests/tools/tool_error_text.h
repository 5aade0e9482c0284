// The text the command-line tools print for an error code.
#pragma once

#include <cstring>
#include <string>

#include "core/kv/kv_errors.h"
#include "station/common/station_error_text.h"

// "text (code)": errno values of the file readers, the station's codes, the
// core's.
inline std::string ToolErrorText(int32_t err) {
  const char *text = err > 0 ? strerror(err) : StationErrorText(err);
  return std::string(text != nullptr ? text : KVErrorString(err)) + " (" + std::to_string(err) + ")";
}
