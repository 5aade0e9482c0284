// The multicast DNS stack's platform layer on Linux: the lock's wake-up,
// UDP sockets on port kMDNSPort joined to the groups on every usable
// interface, the interface list and its changes (rtnetlink), the computer's
// names and their changes (inotify on the configuration folder, poll on the
// kernel's host name), and one worker thread that runs mDNS_Execute and
// receives every datagram.
//
// The caller owns the MDNSLinuxPlatform and gives its `platform` to
// mDNSCore_Initialize; start (from there) allocates the layer's state and
// stop (from mDNS_Close) frees it. The lookups below run under the core's
// lock, from any thread.
#pragma once

#include <net/if.h>

#include <cstdint>

#include "core/mdns/mdns_core.h"

// Statuses the platform reports to the core's status callback.
constexpr int32_t kMDNSStatusNamesChanged = -65789;
constexpr int32_t kMDNSStatusInterfacesChanged = -65791;
// Errors of the layer.
constexpr int32_t kMDNSNoSuchNameErr = -65538;
constexpr int32_t kMDNSTransientErr = -65562;
constexpr int32_t kMDNSFamilyNotSupportedErr = -6735;

// The local-only interface id of the core's records (index -1).
inline const MDNSInterfaceID kMDNSInterfaceLocalOnly = reinterpret_cast<MDNSInterfaceID>(~uintptr_t{0});

// Interface name buffer: an adapter name and its NUL.
constexpr size_t kMDNSInterfaceNameSize = IF_NAMESIZE;

struct MDNSLinuxState;

struct MDNSLinuxPlatform {
  MDNSPlatform platform;  // for mDNSCore_Initialize
  // The folder of machine-info and hostname, watched for changes, and the
  // kernel's host name file; tests point them elsewhere.
  const char *configDirectory;
  const char *kernelHostNameFile;
  MDNSLinuxState *state;  // while started
};

// Sets the functions and the default paths (/etc, /proc/sys/kernel/hostname).
void mDNSPlatformLinux_Init(MDNSLinuxPlatform *layer);

// -1 for the local-only id, 0 for none or an unknown id, else the kernel's
// interface index.
int32_t mDNSPlatformInterfaceIndexFromID(mDNS *m, MDNSInterfaceID id);
// The id a registered interface of that adapter name has, kMDNSNoSuchNameErr
// when none.
int32_t mDNSPlatformInterfaceIDFromName(mDNS *m, const char *name, MDNSInterfaceID *id);
// The adapter name and the address of the id; kMDNSNoSuchNameErr when the
// id has no record.
int32_t mDNSPlatformInterfaceInfoFromID(mDNS *m, MDNSInterfaceID id, char name[kMDNSInterfaceNameSize],
                                        MDNSAddress *address);
// Seconds since 1970 on the process clock.
int64_t mDNSPlatformUTC();
// The nice name and the host label as last set.
void mDNSPlatformNames(mDNS *m, MDNSLabel *niceName, MDNSLabel *hostLabel);
// The local ports of the unicast pair (host order; 0 when not open).
void mDNSPlatformUnicastPorts(mDNS *m, uint16_t *ipv4, uint16_t *ipv6);
