// The display check of the program's start.
#include "utility/startup/graphical_session.h"

namespace {

// Tests for null before reading the first character, so an unset variable and an empty one both
// count as missing.
bool Set(const char *value) {
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::string MissingGraphicalSessionText(const char *display, const char *waylandDisplay, const char *qtPlatform) {
  if (Set(display) || Set(waylandDisplay) || Set(qtPlatform)) return {};
  return "Wendock Utility needs a graphical session: DISPLAY and WAYLAND_DISPLAY are unset";
}
