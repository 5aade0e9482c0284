// Runs a GLib main context of the layer's own on the calling thread until a
// condition holds or a deadline of the process clock passes, so that GIO's
// asynchronous calls complete there and time-outs follow the process clock.
#pragma once

// GLib defines TRUE and FALSE as macros: the platform's constants first.
#include "platform/sync/win_base.h"

#include <gio/gio.h>

#include <cstdint>
#include <functional>

// True when done() held before the deadline. The context must be the
// thread's default (g_main_context_push_thread_default) or owned by it.
bool GioRunContextUntil(GMainContext *context, const std::function<bool()> &done, uint64_t deadline);
