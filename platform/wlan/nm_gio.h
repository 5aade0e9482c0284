// GLib's GIO for the NetworkManager backend. GLib defines TRUE and FALSE as
// macros: the platform's constants must be declared before it is included.
#pragma once

#include "platform/sync/win_base.h"

#include <gio/gio.h>
