// The local service browsing interface over the multicast DNS stack: one
// global instance, clients that browse one service type each, and resolves
// that turn an instance into host, port, addresses and TXT data.
//
// Threads: every call takes the core's lock for its whole duration and may
// come from any thread. Callbacks run on the stack's worker thread with the
// lock held; they may call back into this interface (the lock is re-entrant)
// and must post results to their own thread. The event passed to a callback
// and every pointer in it live only during the call. A client or resolve is
// freed right after its event kMDNSAPIEventStopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mdns/mdns_api_txt.h"
#include "core/mdns/mdns_platform_linux.h"
#include "core/mdns/mdns_types.h"

constexpr int32_t kMDNSAPINoMemoryErr = -65539;
constexpr int32_t kMDNSAPIBadParamErr = -65540;
constexpr int32_t kMDNSAPIBadReferenceErr = -65541;
constexpr int32_t kMDNSAPIBadStateErr = -65542;
constexpr int32_t kMDNSAPIBadFlagsErr = -65543;
constexpr int32_t kMDNSAPINotInitializedErr = -65545;

// mDNSAPI_Initialize: advertise this computer's addresses.
constexpr uint32_t kMDNSAPIAdvertiseLocalAddresses = 0x1;
constexpr uint32_t kMDNSAPIDefaultCacheUnits = 64;
// mDNSAPI_StartBrowse: resolve every new instance.
constexpr uint32_t kMDNSAPIBrowseAutoResolve = 0x2;
// mDNSAPI_StartResolve.
constexpr uint32_t kMDNSAPIResolveOnce = 0x1;
constexpr uint32_t kMDNSAPIResolveUnlessRunning = 0x2;
constexpr uint32_t kMDNSAPIResolveStopWithInstance = 0x4;

// Event codes.
constexpr int32_t kMDNSAPIEventStopped = 1;
constexpr int32_t kMDNSAPIEventResolved = 10;
constexpr int32_t kMDNSAPIEventInstanceAdded = 20;
constexpr int32_t kMDNSAPIEventInstanceRemoved = 21;
constexpr int32_t kMDNSAPIEventAutoResolved = 30;

// Texts as given are cut to this many characters.
constexpr size_t kMDNSAPIMaxText = 255;

struct mDNSAPIAddress {
  int32_t type;  // kMDNSAddressIPv4, kMDNSAddressIPv6, or kMDNSAddressNone
  uint8_t ip[16];
  uint16_t port;  // host order
};

struct mDNSAPIInterface {
  int32_t index;  // -1 local-only, 0 none, else the kernel's index
  MDNSInterfaceID id;
  char name[kMDNSInterfaceNameSize];  // "" when unknown
  mDNSAPIAddress address;             // type kMDNSAddressNone when unknown
};

struct mDNSAPIBrowseEvent {
  mDNSAPIInterface interface;
  char name[kMaxLabelText];  // plain text
  char type[kMaxNameText];   // with '\' escapes
  char domain[kMaxNameText];
  uint32_t flags;  // 0
};

struct mDNSAPIResolveEvent {
  const char *name;  // as given to mDNSAPI_StartResolve
  const char *type;
  const char *domain;
  mDNSAPIInterface interface;
  mDNSAPIAddress target;  // the address with the service port
  const char *txtText;    // items separated by kMDNSAPITXTSeparator
  const uint8_t *txt;
  size_t txtLength;
  char fullName[kMaxNameText];  // with '\' escapes
};

struct mDNSAPIEvent {
  int32_t code;  // kMDNSAPIEvent*
  union {
    mDNSAPIBrowseEvent browse;     // 20, 21
    mDNSAPIResolveEvent resolve;   // 10
    const mDNSAPIEvent *resolved;  // 30: the code-10 event
  } u;
};

struct mDNSAPIClient;
struct mDNSAPIResolve;
typedef void (*mDNSAPIClientCallback)(void *context, mDNSAPIClient *client, int32_t error,
                                      const mDNSAPIEvent *event);
typedef void (*mDNSAPIResolveCallback)(void *context, mDNSAPIResolve *resolve, int32_t error,
                                       const mDNSAPIEvent *event);

// flags below 2 (kMDNSAPIBadFlagsErr); cacheUnits 0 means
// kMDNSAPIDefaultCacheUnits. A failure leaves the stack terminated.
int32_t mDNSAPI_Initialize(uint32_t flags, uint32_t cacheUnits);
// Deletes every client, stops every resolve, closes the core. Harmless when
// not initialised.
void mDNSAPI_Terminate();

// Every call below gives kMDNSAPINotInitializedErr before mDNSAPI_Initialize.
int32_t mDNSAPI_CreateClient(uint32_t flags, mDNSAPIClientCallback callback, void *context,
                             mDNSAPIClient **client);
int32_t mDNSAPI_DeleteClient(mDNSAPIClient *client, uint32_t flags);
// domain null, "" or "." means "local.".
int32_t mDNSAPI_StartBrowse(mDNSAPIClient *client, uint32_t flags, const char *serviceType,
                            const char *domain);
int32_t mDNSAPI_StopBrowse(mDNSAPIClient *client, uint32_t flags);
// resolve may be null only with an owner or with kMDNSAPIResolveOnce or
// kMDNSAPIResolveStopWithInstance. With kMDNSAPIResolveUnlessRunning and a
// resolve of that name running, succeeds with *resolve null.
int32_t mDNSAPI_StartResolve(uint32_t flags, const char *name, const char *type, const char *domain,
                             mDNSAPIResolveCallback callback, void *context, mDNSAPIClient *owner,
                             mDNSAPIResolve **resolve);
int32_t mDNSAPI_StopResolve(mDNSAPIResolve *resolve, uint32_t flags);

// The core instance while initialised, else null (tests read its interfaces).
mDNS *mDNSAPI_Core();
