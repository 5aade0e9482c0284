/*
 * Runs a GLib main context on the calling thread until a condition holds or a deadline passes.
 * GioRunContextUntil acquires the context and repeats Iterate, which does one GLib round with
 * SyncClock_Poll as its poll. The descriptor array is kept between rounds, so it grows only when
 * needed.
 */
#include "platform/wnet/gio_context_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/sync/sync_clock.h"

namespace {

// One prepare, poll, check and dispatch round, the poll bounded by the
// context's own time-out and the deadline.
void Iterate(GMainContext *context, uint64_t deadline, std::vector<GPollFD> *fds) {
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  gint timeoutMs = -1;
  gint count;
  while ((count = g_main_context_query(context, priority, &timeoutMs, fds->data(), static_cast<gint>(fds->size()))) >
         static_cast<gint>(fds->size())) {
    // The query returns the number of descriptors it needs; if that exceeds the array, grow it and
    // ask again.
    fds->resize(static_cast<size_t>(count));
  }
  uint64_t wake = deadline;
  // A negative time-out means the context sets no limit, leaving only the deadline.
  if (timeoutMs >= 0) wake = std::min(wake, SyncClock_Deadline(static_cast<DWORD>(timeoutMs)));
  std::vector<pollfd> watched(static_cast<size_t>(count));
  for (gint i = 0; i < count; i++) watched[i] = {(*fds)[i].fd, static_cast<short>((*fds)[i].events), 0};
  // After a real poll failure no descriptor counts as ready.
  if (SyncClock_Poll(watched.data(), watched.size(), wake) < 0 && errno != EINTR) watched.assign(watched.size(), {});
  for (gint i = 0; i < count; i++) (*fds)[i].revents = static_cast<gushort>(watched[i].revents);
  if (g_main_context_check(context, priority, fds->data(), count)) g_main_context_dispatch(context);
}

}  // namespace

bool GioRunContextUntil(GMainContext *context, const std::function<bool()> &done, uint64_t deadline) {
  if (!g_main_context_acquire(context)) return false;
  std::vector<GPollFD> fds(8);
  while (!done() && SyncClock_RemainingMs(deadline) > 0) Iterate(context, deadline, &fds);
  g_main_context_release(context);
  // Asked again because the last round may have met the condition just as the deadline passed.
  return done();
}
