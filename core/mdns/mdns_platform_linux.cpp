/*
 * Runs the multicast DNS core on Linux with one worker thread that sleeps in poll. Start allocates
 * the state, opens the descriptors, brings up the interfaces and creates the worker; Stop wakes it
 * through an eventfd, waits for it and takes everything down. Each round of the worker lets the
 * core do its timed work, waits until the next deadline or a ready descriptor, serves what is
 * ready, and then handles changes whose settle time has passed. The lookups at the end read the
 * shared state under the core's lock and allow for there being none.
 */
#include "core/mdns/mdns_platform_linux.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_platform_linux_internal.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"

namespace {

constexpr char kDefaultConfigDirectory[] = "/etc";
constexpr char kDefaultKernelHostNameFile[] = "/proc/sys/kernel/hostname";
// A change is handled this long after it was first noticed, so that a burst
// of them is handled once.
constexpr uint64_t kChangeSettleNs = 2000 * 1000000ull;
// The longest wait of the worker (INT_MAX / 1000 milliseconds).
constexpr int32_t kMaxWaitMs = 2147483;
constexpr DWORD kStopWaitMs = 10000;
// The error of a set-up failure without a cause of its own.
constexpr int32_t kSetUpFailedErr = -6700;

// Adds 1 to the eventfd's counter, which makes it readable. The result can be ignored: the write
// would be refused only with the counter at its maximum, and then the descriptor is readable
// anyway.
void Signal(int eventFd) {
  uint64_t one = 1;
  ssize_t written = write(eventFd, &one, sizeof one);
  (void)written;
}

// One read resets the counter to zero, so several signals cost one wake-up. The descriptor is
// non-blocking, so the read does not hang when nothing is there.
void Drain(int eventFd) {
  uint64_t count;
  ssize_t n = read(eventFd, &count, sizeof count);
  (void)n;
}

// Wakes the worker after work queued from another thread.
void Unlocking(mDNS *m) {
  MDNSLinuxState *state = static_cast<MDNSLinuxPlatform *>(m->platform->context)->state;
  // The worker needs no signal for its own work, because it calls mDNS_Execute again before it
  // next waits. state is null before Start and after Stop.
  if (state != nullptr && GetCurrentThreadId() != state->workerId.load()) Signal(state->wakeEvent);
}

// Runs on the worker. The callback is called with the lock held and after the interfaces are
// updated, so it sees the new list.
void HandleChange(mDNS *m, int32_t status) {
  mDNS_Lock(m);
  MDNSLinux_MarkAllNotSeen(m);
  MDNSLinux_UpdateInterfaces(m, false);
  if (m->statusCallback != nullptr) m->statusCallback(m, status);
  mDNS_Unlock(m);
}

void NoteChange(uint64_t *dueAt) {
  // Only the first change of a burst sets the time, and 0 means none is pending. Changes at 0, 0.5
  // and 1.9 seconds are all handled at 2 seconds; later ones do not push the moment back, so a
  // steady stream cannot delay it forever.
  if (*dueAt == 0) *dueAt = SyncClock_Now() + kChangeSettleNs;
}

// false when the stop event is set.
bool HandleReady(mDNS *m, MDNSLinuxState *state) {
  for (size_t i = 0; i < state->waits.size(); i++) {
    short ready = state->waits[i].revents;
    if (ready == 0) continue;
    int fd = state->waits[i].fd;
    // waits and waitKinds run in parallel: the same index gives a descriptor and its kind, so the
    // two must be changed together.
    switch (state->waitKinds[i]) {
      // Entries after the stop event are left unserved, since the worker ends at once.
      case kWaitStop: return false;
      case kWaitWake: Drain(fd); break;
      case kWaitLinks:
        if (MDNSLinux_DrainLinks(state)) NoteChange(&state->interfacesDueAt);
        break;
      case kWaitConfigFolder:
        if (MDNSLinux_DrainConfigFolder(state)) NoteChange(&state->namesDueAt);
        break;
      case kWaitKernelHostName:
        MDNSLinux_DrainKernelHostName(state);
        NoteChange(&state->namesDueAt);
        break;
      case kWaitSocket: MDNSLinux_Receive(m, fd); break;
    }
  }
  return true;
}

void HandleDueChanges(mDNS *m, MDNSLinuxState *state) {
  uint64_t now = SyncClock_Now();
  if (state->interfacesDueAt != 0 && now >= state->interfacesDueAt) {
    // Cleared before the work, so WaitDeadline no longer counts this change and the next one
    // starts a new settle time.
    state->interfacesDueAt = 0;
    HandleChange(m, kMDNSStatusInterfacesChanged);
  }
  if (state->namesDueAt != 0 && now >= state->namesDueAt) {
    state->namesDueAt = 0;
    HandleChange(m, kMDNSStatusNamesChanged);
  }
}

uint64_t WaitDeadline(mDNS *m, const MDNSLinuxState *state) {
  int32_t next = mDNS_Execute(m);
  // Subtracting as unsigned keeps the result right when the tick counter wraps: from 0x7FFFFFFF to
  // 0x80000001 is 2 ticks. Zero or less means the work is already due, and the wait ends at once.
  int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(next) - static_cast<uint32_t>(mDNS_TimeNow(m)));
  uint64_t ms = ticks <= 0 ? 0 : static_cast<uint64_t>(ticks < kMaxWaitMs ? ticks : kMaxWaitMs);
  uint64_t deadline = SyncClock_Now() + ms * 1000000;
  for (uint64_t due : {state->interfacesDueAt, state->namesDueAt}) {
    // A pending change may fall due before the core's next event; without this the worker would
    // sleep past it.
    if (due != 0 && due < deadline) deadline = due;
  }
  return deadline;
}

DWORD Worker(void *parameter) {
  auto *m = static_cast<mDNS *>(parameter);
  MDNSLinuxState *state = MDNSLinux_State(m);
  // Start stores the same id after CreateThread. Either thread may get there first, and Unlocking
  // needs the id as soon as the worker takes the lock.
  state->workerId = GetCurrentThreadId();
  for (;;) {
    uint64_t deadline = WaitDeadline(m, state);
    for (pollfd &p : state->waits) p.revents = 0;
    int n = SyncClock_Poll(state->waits.data(), state->waits.size(), deadline);
    // On a timeout n is 0 and no descriptor is served, but due changes are still looked at. The
    // stop event is the only way out of the loop.
    if (n > 0 && !HandleReady(m, state)) return 0;
    HandleDueChanges(m, state);
  }
}

void CloseAll(MDNSLinuxState *state) {
  MDNSLinux_CloseSocket(&state->unicast4);
  MDNSLinux_CloseSocket(&state->unicast6);
  MDNSLinux_CloseWatches(state);
  MDNSLinux_CloseSocket(&state->stopEvent);
  MDNSLinux_CloseSocket(&state->wakeEvent);
}

int32_t Start(mDNS *m) {
  auto *layer = static_cast<MDNSLinuxPlatform *>(m->platform->context);
  auto *state = new MDNSLinuxState{};
  state->layer = layer;
  // -1 marks a descriptor as not open. The zero from the initialisation would be a valid
  // descriptor, and CloseAll may run before these are opened.
  state->unicast4 = state->unicast6 = state->links = state->configWatch = state->kernelHostName = -1;
  state->stopEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  state->wakeEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state->stopEvent < 0 || state->wakeEvent < 0) {
    CloseAll(state);
    delete state;
    return kSetUpFailedErr;
  }
  // Attached before the steps below, because MDNSLinux_State finds the state through the layer.
  layer->state = state;
  // Asked before this layer opens its own unicast sockets, which are then opened according to the
  // answer.
  state->exclusivePort = MDNSLinux_PortIsFree();
  m->platform->unicastRepliesPossible = state->exclusivePort;
  MDNSLinux_OpenWatches(state);
  // The results are not treated as set-up failures: the layer starts even when one address family
  // has no socket.
  state->unicast4 = MDNSLinux_OpenUnicast(AF_INET, state->exclusivePort);
  state->unicast6 = MDNSLinux_OpenUnicast(AF_INET6, state->exclusivePort);
  MDNSLinux_UpdateInterfaces(m, false);
  DWORD id = 0;
  state->worker = CreateThread(Worker, m, &id);
  if (state->worker == nullptr) {
    // The interfaces are taken down while the state is still attached and its sockets open; only
    // then is it closed, detached and freed.
    MDNSLinux_MarkAllNotSeen(m);
    MDNSLinux_UpdateInterfaces(m, true);
    CloseAll(state);
    layer->state = nullptr;
    delete state;
    return kSetUpFailedErr;
  }
  state->workerId = id;
  mDNSCoreInitComplete(m, kMDNSNoErr);
  return kMDNSNoErr;
}

// Does nothing when the layer is not started. It has to be called from a thread other than the
// worker, which cannot end while it waits for itself.
void Stop(mDNS *m) {
  auto *layer = static_cast<MDNSLinuxPlatform *>(m->platform->context);
  MDNSLinuxState *state = layer->state;
  if (state == nullptr) return;
  Signal(state->stopEvent);
  WaitForSingleObject(state->worker, kStopWaitMs);
  CloseHandle(state->worker);
  MDNSLinux_MarkAllNotSeen(m);
  MDNSLinux_UpdateInterfaces(m, true);
  // Detaching under the lock lets a lookup in progress finish with the old state, and later ones
  // find null. Only after that is the state freed.
  mDNS_Lock(m);
  layer->state = nullptr;
  mDNS_Unlock(m);
  CloseAll(state);
  delete state;
}

}  // namespace

MDNSLinuxState *MDNSLinux_State(mDNS *m) {
  return static_cast<MDNSLinuxPlatform *>(m->platform->context)->state;
}

// context points back to the layer itself, so the layer must stay at the same address from here
// on. The two paths may be replaced between this call and Start.
void mDNSPlatformLinux_Init(MDNSLinuxPlatform *layer) {
  memset(static_cast<void *>(layer), 0, sizeof *layer);
  layer->platform.start = Start;
  layer->platform.stop = Stop;
  layer->platform.send = MDNSLinux_Send;
  layer->platform.unlocking = Unlocking;
  layer->platform.context = layer;
  layer->configDirectory = kDefaultConfigDirectory;
  layer->kernelHostNameFile = kDefaultKernelHostNameFile;
}

int64_t mDNSPlatformUTC() {
  return SyncClock_WallTime() / 1000000;
}

int32_t mDNSPlatformInterfaceIndexFromID(mDNS *m, MDNSInterfaceID id) {
  // The two special ids have no record and are answered without taking the lock.
  if (id == kMDNSInterfaceLocalOnly) return -1;
  if (id == nullptr) return 0;
  mDNS_Lock(m);
  MDNSLinuxState *state = MDNSLinux_State(m);
  MDNSPlatformInterface *record = state != nullptr ? MDNSLinux_RecordOfID(state, id) : nullptr;
  int32_t index = record != nullptr ? static_cast<int32_t>(record->index) : 0;
  mDNS_Unlock(m);
  return index;
}

int32_t mDNSPlatformInterfaceIDFromName(mDNS *m, const char *name, MDNSInterfaceID *id) {
  int32_t status = kMDNSNoSuchNameErr;
  mDNS_Lock(m);
  MDNSLinuxState *state = MDNSLinux_State(m);
  for (MDNSPlatformInterface *r = state != nullptr ? state->interfaces : nullptr; r != nullptr; r = r->next) {
    // Interfaces not registered with the core are passed over even when the name agrees. Without a
    // match *id is left as it was.
    if (r->registeredAs != nullptr && strcmp(r->name, name) == 0) {
      *id = r->registeredAs;
      status = kMDNSNoErr;
      break;
    }
  }
  mDNS_Unlock(m);
  return status;
}

int32_t mDNSPlatformInterfaceInfoFromID(mDNS *m, MDNSInterfaceID id, char name[kMDNSInterfaceNameSize],
                                        MDNSAddress *address) {
  mDNS_Lock(m);
  MDNSLinuxState *state = MDNSLinux_State(m);
  MDNSPlatformInterface *record = state != nullptr ? MDNSLinux_RecordOfID(state, id) : nullptr;
  if (record != nullptr) {
    // Copied while the lock is held, as the record belongs to the state. After the unlock the
    // pointer is only compared with null, not followed.
    memcpy(name, record->name, kMDNSInterfaceNameSize);
    *address = record->info.address;
  }
  mDNS_Unlock(m);
  return record != nullptr ? kMDNSNoErr : kMDNSNoSuchNameErr;
}

// When the layer is not started both labels are left untouched, so the caller should fill them
// beforehand.
void mDNSPlatformNames(mDNS *m, MDNSLabel *niceName, MDNSLabel *hostLabel) {
  mDNS_Lock(m);
  MDNSLinuxState *state = MDNSLinux_State(m);
  if (state != nullptr) {
    *niceName = state->niceName;
    *hostLabel = state->hostLabel;
  }
  mDNS_Unlock(m);
}

void mDNSPlatformUnicastPorts(mDNS *m, uint16_t *ipv4, uint16_t *ipv6) {
  mDNS_Lock(m);
  MDNSLinuxState *state = MDNSLinux_State(m);
  *ipv4 = state != nullptr ? MDNSLinux_LocalPort(state->unicast4) : 0;
  *ipv6 = state != nullptr ? MDNSLinux_LocalPort(state->unicast6) : 0;
  mDNS_Unlock(m);
}
