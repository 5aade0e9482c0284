// Whether the program has a display to open its windows on, checked before
// Qt is touched (Qt would abort without one).
#pragma once

#include <string>

// Empty when DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM (an explicit
// platform such as offscreen) is set and not empty; otherwise the one line
// that says the program needs a graphical session. Null means unset.
std::string MissingGraphicalSessionText(const char *display, const char *waylandDisplay, const char *qtPlatform);
