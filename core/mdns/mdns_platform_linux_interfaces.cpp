/*
 * Keeps a linked list of records, one per chosen adapter address, in step with the core's
 * registrations and the multicast sockets. A refresh takes two calls: MDNSLinux_MarkAllNotSeen,
 * then MDNSLinux_UpdateInterfaces, which marks the addresses still present as seen and
 * deregisters, frees, registers and opens sockets accordingly. Without the first call a vanished
 * address would still count as seen. Records of one adapter share an id, the address of the info
 * member in the first seen record, and that record also holds the adapter's sockets.
 */
#include <sys/socket.h>

#include <cstring>

#include "core/mdns/mdns_platform_linux_adapters.h"
#include "core/mdns/mdns_platform_linux_internal.h"
#include "core/mdns/mdns_platform_linux_names.h"

namespace {

// A record not seen stays this long after it was last seen; registered again
// within it, the interface counts as flapping.
constexpr int64_t kKeepUnseenSeconds = 60;

bool SameAddress(const MDNSAddress &a, const MDNSAddress &b) {
  return a.type == b.type && memcmp(a.ip, b.ip, a.type == kMDNSAddressIPv4 ? 4 : 16) == 0;
}

bool IsSeen(const MDNSPlatformInterface *r) {
  return r->state != kRecordNotSeen;
}

// The first seen record of the adapter: all its addresses share its id.
MDNSPlatformInterface *Representative(MDNSLinuxState *state, uint32_t index) {
  for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
    if (IsSeen(r) && r->index == index) return r;
  }
  return nullptr;
}

// A known address keeps its record, and new ones are appended at the tail. That order matters:
// Representative takes the first seen record, so a newly added address does not change the id of
// an adapter that already has one.
void Enter(MDNSLinuxState *state, const MDNSAdapterEntry &entry, int64_t now) {
  MDNSPlatformInterface **tail = &state->interfaces;
  for (; *tail != nullptr; tail = &(*tail)->next) {
    MDNSPlatformInterface *r = *tail;
    if (r->index == entry.index && SameAddress(r->info.address, entry.address)) {
      // lastSeen is left alone here, because Register measures from it how long the address was
      // away.
      r->state = kRecordSeen;
      return;
    }
  }
  auto *r = new MDNSPlatformInterface{};
  memcpy(r->name, entry.name, sizeof r->name);
  r->index = entry.index;
  r->info.address = entry.address;
  r->info.mask = entry.mask;
  r->state = kRecordSeen;
  r->lastSeen = now;
  // 0 is a valid descriptor, so the zeroed record needs -1 to say that no socket is open.
  r->socket4 = r->socket6 = -1;
  *tail = r;
}

// IPv4 always carries multicast; IPv6 only on an adapter without a routable
// IPv4 address.
void AssignMulticastDuty(MDNSLinuxState *state) {
  for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
    if (!IsSeen(r)) continue;
    bool duty = true;
    if (r->info.address.type == kMDNSAddressIPv6) {
      for (const MDNSPlatformInterface *o = state->interfaces; o != nullptr; o = o->next) {
        if (IsSeen(o) && o->index == r->index && o->info.address.type == kMDNSAddressIPv4 &&
            !MDNSAddressIsLinkLocal(&o->info.address)) {
          duty = false;
        }
      }
    }
    if (duty != r->multicast && r->registeredAs != nullptr) r->state = kRecordChanged;
    r->multicast = duty;
  }
}

void Deregister(mDNS *m, MDNSLinuxState *state) {
  for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
    if (r->registeredAs == nullptr) continue;
    MDNSPlatformInterface *rep = IsSeen(r) ? Representative(state, r->index) : nullptr;
    // A registration stands only while the record is seen, unchanged and still under its
    // representative's id. If records A and B share A's id and A disappears, B is represented by
    // itself, so it is deregistered here and Register gives it its own id. Otherwise B would keep
    // an id pointing into a record that may be freed.
    if (r->state == kRecordSeen && rep != nullptr && &rep->info == r->registeredAs) continue;
    mDNS_DeregisterInterface(m, &r->info);
    r->registeredAs = nullptr;
  }
}

// Closes the sockets of all records, unchanged ones too; Register opens what is needed again. A
// record not seen is kept for 60 seconds so that its history can reveal flapping. When stopping, a
// record still marked seen would not be freed, so all must be marked not seen beforehand.
void CloseAndFree(MDNSLinuxState *state, bool stopping, int64_t now) {
  for (MDNSPlatformInterface **p = &state->interfaces; *p != nullptr;) {
    MDNSPlatformInterface *r = *p;
    MDNSLinux_CloseSocket(&r->socket4);
    MDNSLinux_CloseSocket(&r->socket6);
    if (!IsSeen(r) && (stopping || now - r->lastSeen >= kKeepUnseenSeconds)) {
      *p = r->next;
      delete r;
    } else {
      p = &r->next;
    }
  }
}

void Register(mDNS *m, MDNSLinuxState *state, int64_t now) {
  for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
    if (!IsSeen(r)) continue;
    // Not null, since r itself is seen and has this index.
    MDNSPlatformInterface *rep = Representative(state, r->index);
    if (r->registeredAs == nullptr) {
      // An address that was registered, vanished and came back after 10 seconds counts as
      // flapping; after 60 or more it does not.
      bool flapping = r->wasRegistered && now - r->lastSeen < kKeepUnseenSeconds;
      r->info.interfaceID = &rep->info;
      // On failure registeredAs stays null, so a later update tries again if the address is still
      // seen.
      if (mDNS_RegisterInterface(m, &r->info, flapping) == kMDNSNoErr) {
        r->registeredAs = &rep->info;
        r->wasRegistered = true;
      }
    }
    r->state = kRecordSeen;
    if (!r->multicast) continue;
    // A failed socket leaves the interface without multicast traffic.
    if (r->info.address.type == kMDNSAddressIPv4 && rep->socket4 < 0) {
      rep->socket4 = MDNSLinux_OpenMulticast(AF_INET, rep->index, &r->info.address);
    } else if (r->info.address.type == kMDNSAddressIPv6 && rep->socket6 < 0) {
      rep->socket6 = MDNSLinux_OpenMulticast(AF_INET6, rep->index, &r->info.address);
    }
  }
}

// Both vectors grow together, so the same position in each describes one descriptor. Descriptors
// that are not open are left out of both.
void AddWait(MDNSLinuxState *state, int fd, MDNSWaitKind kind, short events) {
  if (fd < 0) return;
  state->waits.push_back(pollfd{fd, events, 0});
  state->waitKinds.push_back(kind);
}

void RebuildWaits(MDNSLinuxState *state) {
  state->waits.clear();
  state->waitKinds.clear();
  AddWait(state, state->stopEvent, kWaitStop, POLLIN);
  AddWait(state, state->wakeEvent, kWaitWake, POLLIN);
  AddWait(state, state->links, kWaitLinks, POLLIN);
  AddWait(state, state->configWatch, kWaitConfigFolder, POLLIN);
  // The kernel's proc files signal a new value as POLLPRI; they count as readable all the time, so
  // POLLIN would wake the worker without end.
  AddWait(state, state->kernelHostName, kWaitKernelHostName, POLLPRI);
  for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
    AddWait(state, r->socket4, kWaitSocket, POLLIN);
    AddWait(state, r->socket6, kWaitSocket, POLLIN);
  }
  AddWait(state, state->unicast4, kWaitSocket, POLLIN);
  AddWait(state, state->unicast6, kWaitSocket, POLLIN);
}

void ReadNames(MDNSLinuxState *state, const MDNSAdapterList &list) {
  const MDNSLinuxPlatform *layer = state->layer;
  MDNSNames_Read(layer->configDirectory, layer->kernelHostNameFile,
                 list.haveLinkLayer ? list.linkLayer : nullptr, &state->niceName, &state->hostLabel);
}

}  // namespace

void MDNSLinux_MarkAllNotSeen(mDNS *m) {
  MDNSLinuxState *state = MDNSLinux_State(m);
  int64_t now = mDNSPlatformUTC();
  mDNS_Lock(m);
  for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
    // Only a record still seen gets a new time. Stamping the others too would restart their 60
    // seconds with each mark, and they might never be freed.
    if (IsSeen(r)) r->lastSeen = now;
    r->state = kRecordNotSeen;
  }
  mDNS_Unlock(m);
}

void MDNSLinux_UpdateInterfaces(mDNS *m, bool stopping) {
  MDNSLinuxState *state = MDNSLinux_State(m);
  int64_t now = mDNSPlatformUTC();
  mDNS_Lock(m);
  if (!stopping) {
    MDNSAdapterList list{};
    if (MDNSAdapters_Read(&list) == 0) {
      for (const MDNSAdapterEntry *entry : MDNSAdapters_Select(list)) Enter(state, *entry, now);
    } else {
      // The previous interfaces stay.
      for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
        // Only registered records are revived after a failed read; one that was already gone and
        // merely kept for its history stays not seen.
        if (r->registeredAs != nullptr) r->state = kRecordSeen;
      }
    }
    AssignMulticastDuty(state);
    ReadNames(state, list);
  }
  // The order matters. The core holds pointers to the info members, so deregistering must come
  // before freeing. Register needs the old sockets closed to open new ones, and the wait array
  // comes last because it copies the final descriptors.
  Deregister(m, state);
  CloseAndFree(state, stopping, now);
  if (!stopping) Register(m, state, now);
  RebuildWaits(state);
  mDNS_Unlock(m);
}

MDNSPlatformInterface *MDNSLinux_RecordOfID(MDNSLinuxState *state, MDNSInterfaceID id) {
  for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
    // The id is only compared, not dereferenced, so an id whose record has been freed can be
    // passed. Only the representative matches, which is the record that holds the sockets.
    if (&r->info == id && r->registeredAs == id) return r;
  }
  return nullptr;
}

MDNSInterfaceID MDNSLinux_IDOfIndex(MDNSLinuxState *state, uint32_t index) {
  for (MDNSPlatformInterface *r = state->interfaces; r != nullptr; r = r->next) {
    // Any registered address of the adapter will do, since they share the representative's id.
    if (r->registeredAs != nullptr && r->index == index) return r->registeredAs;
  }
  return nullptr;
}
