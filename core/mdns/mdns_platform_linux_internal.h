// State of the Linux platform layer, shared by its files.
//
// Ownership and threads: the state belongs to the MDNSLinuxPlatform while
// started. The interface records and the sockets are changed only by the
// worker thread (and by start and stop, while no worker runs), always with
// the core's lock held; the worker reads them without the lock, every other
// thread only with it. The unicast pair and the watch descriptors live from
// start to stop.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_platform_linux.h"
#include "platform/sync/win_base.h"

enum MDNSRecordState {
  kRecordNotSeen,
  kRecordSeen,
  kRecordChanged,  // seen, with another multicast duty than before
};

// One usable address of an adapter.
struct MDNSPlatformInterface {
  MDNSPlatformInterface *next;
  char name[kMDNSInterfaceNameSize];
  uint32_t index;
  NetworkInterfaceInfo info;     // given to the core
  MDNSInterfaceID registeredAs;  // null when not registered
  bool wasRegistered;            // registered at some time before
  bool multicast;                // carries multicast traffic of its family
  MDNSRecordState state;
  int64_t lastSeen;  // seconds since 1970
  // The multicast sockets (on the record that represents the adapter), -1
  // when not open.
  int socket4;
  int socket6;
};

// What a descriptor in the wait array is.
enum MDNSWaitKind {
  kWaitStop,
  kWaitWake,
  kWaitLinks,         // rtnetlink
  kWaitConfigFolder,  // inotify
  kWaitKernelHostName,
  kWaitSocket,
};

struct MDNSLinuxState {
  MDNSLinuxPlatform *layer;
  int unicast4;
  int unicast6;
  int links;           // rtnetlink, -1 when it could not be opened
  int configWatch;     // inotify, -1 likewise
  int kernelHostName;  // the host name file kept open for poll, -1 likewise
  // Its text as last read: the poll also wakes when a host name is set in
  // another UTS namespace, which is no change of this one.
  std::string kernelHostNameText;
  int stopEvent;       // eventfd
  int wakeEvent;       // eventfd
  bool exclusivePort;  // kMDNSPort could be bound without address reuse
  HANDLE worker;
  std::atomic<DWORD> workerId;
  MDNSLabel niceName;
  MDNSLabel hostLabel;
  MDNSPlatformInterface *interfaces;
  // Rebuilt after every registration; read by the worker only.
  std::vector<pollfd> waits;
  std::vector<MDNSWaitKind> waitKinds;
  // Changes seen and not yet handled: when to handle them (process clock
  // nanoseconds), 0 for none.
  uint64_t interfacesDueAt;
  uint64_t namesDueAt;
  MDNSMessage received;
};

MDNSLinuxState *MDNSLinux_State(mDNS *m);

// ---- Sockets (mdns_platform_linux_sockets.cpp) ----

// Whether UDP kMDNSPort can be bound on IPv4 without address reuse.
bool MDNSLinux_PortIsFree();
// A unicast socket of the family (AF_INET or AF_INET6) on kMDNSPort when
// exclusive, else on any port; it hears no group (the multicast sockets do).
// -1 on failure.
int MDNSLinux_OpenUnicast(int family, bool exclusive);
// The multicast socket of the family on the interface, bound to the group;
// -1 on failure.
int MDNSLinux_OpenMulticast(int family, uint32_t index, const MDNSAddress *address);
void MDNSLinux_CloseSocket(int *socket);
// Receives every waiting datagram of the socket into the core.
void MDNSLinux_Receive(mDNS *m, int socket);
int32_t MDNSLinux_Send(mDNS *m, const MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID interfaceID,
                       const MDNSAddress *destination, MDNSPort port);
uint16_t MDNSLinux_LocalPort(int socket);

// ---- Interfaces (mdns_platform_linux_interfaces.cpp) ----

// Takes the core's lock: reads the adapters and the names (a changed host
// label becomes the core's, with mDNS_SetFQDN), enters the chosen addresses
// (records seen), then deregisters, closes, frees and registers as the
// records' states ask; rebuilds the wait array. stopping frees every record
// not seen at once.
void MDNSLinux_UpdateInterfaces(mDNS *m, bool stopping);
// Takes the core's lock: every record not seen; those that were seen get now as
// their last-seen time.
void MDNSLinux_MarkAllNotSeen(mDNS *m);
// The record of a registered id, or null.
MDNSPlatformInterface *MDNSLinux_RecordOfID(MDNSLinuxState *state, MDNSInterfaceID id);
// The id of the registered interface with that kernel index, or null.
MDNSInterfaceID MDNSLinux_IDOfIndex(MDNSLinuxState *state, uint32_t index);

// ---- Watches (mdns_platform_linux_watch.cpp) ----

// Opens the rtnetlink socket, the inotify watch of the configuration folder
// and the kernel host name file; failures leave them at -1.
void MDNSLinux_OpenWatches(MDNSLinuxState *state);
void MDNSLinux_CloseWatches(MDNSLinuxState *state);
// Reads what the watch has; true when it names a change to handle (for the
// kernel's host name: when its text differs from the last read).
bool MDNSLinux_DrainLinks(MDNSLinuxState *state);
bool MDNSLinux_DrainConfigFolder(MDNSLinuxState *state);
bool MDNSLinux_DrainKernelHostName(MDNSLinuxState *state);
