// DNS-SD client manager: browses one service type, follows the TXT record of
// the instances found, groups the instances of one device (same device key)
// and reports each device as a TallyhoDeviceRecord through the event
// callback when it appears, changes or goes away.
//
// Threads: DNS-SD replies, device changes and event delivery run on the
// dispatch main queue (core/task_queue.h); the public calls may come from any
// thread. TXT queries start on the task queues' pool and their replies are
// read on a serial queue of the manager library; their answers are handled
// on the main queue. Events are queued on the main queue and delivered after
// the reply that caused them, in the order they were made.
//
// Lifetime: the manager is reference-counted. TallyhoManager_Create gives one
// reference to the creator, which gives it up with TallyhoManager_Delete
// (no callback is made after that). Each queued event and each running
// resolve holds a reference of its own, and a thread that hands the manager
// to a worker retains it for the worker. The last release frees the manager
// on the main queue.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_array.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_string.h"

struct TallyhoManager;
struct TallyhoManagerService;
struct TallyhoManagerDevice;
typedef TallyhoManager *TallyhoManagerRef;

// Event names (compared by address or by KVEqual).
extern const KVStringRef kTallyhoManagerEvent_DeviceUpdated;  // "com.corva.TallyhoManager.DeviceUpdated"
extern const KVStringRef kTallyhoManagerEvent_DeviceRemoved;  // "com.corva.TallyhoManager.DeviceRemoved"
// The running browse failed (the daemon went away, -65537, or another error):
// the record is {"error": code}. Browsing has stopped and the manager's
// services and devices are dropped without DeviceRemoved events; the owner
// may call TallyhoManager_StartBrowse again.
extern const KVStringRef kTallyhoManagerEvent_BrowseFailed;  // "com.corva.TallyhoManager.BrowseFailed"

// callback(manager, eventName, deviceRecord, context), on the main queue.
typedef void (*TallyhoManagerEventCallback)(TallyhoManagerRef manager, KVStringRef eventName, KVDictionaryRef record,
                                            void *context);
// Fills record's "txt" dictionary from the preferred service's current TXT
// bytes (TallyhoManagerService_GetTXT). Main queue.
typedef int32_t (*TallyhoManagerTXTCallback)(TallyhoManagerRef manager, TallyhoManagerDevice *device,
                                             TallyhoManagerService *preferredService, KVDictionaryRef record,
                                             void *context);
// Gives a new malloc'ed text naming the device the service belongs to;
// services whose keys are equal ignoring case form one device. Main queue.
typedef int32_t (*TallyhoManagerKeyCallback)(TallyhoManagerRef manager, TallyhoManagerService *service, char **key,
                                             void *context);

// 0, kNoMemoryErr without memory, or the error of the library set-up
// (kNotInitializedErr while it has not succeeded). The first call must come
// from the thread that serves the main queue (or after the task-queue library
// was set up there).
int32_t TallyhoManager_Create(TallyhoManagerRef *manager);
// kBadReferenceErr not a manager.
int32_t TallyhoManager_SetEventCallback(TallyhoManagerRef manager, TallyhoManagerEventCallback callback,
                                        void *context);
// Replaces the TXT and device-key callbacks (null: the default ones), before
// browsing. kBadReferenceErr not a manager, kInUseErr while browsing.
int32_t TallyhoManager_SetDeviceCallbacks(TallyhoManagerRef manager, TallyhoManagerTXTCallback txtCallback,
                                          TallyhoManagerKeyCallback keyCallback, void *context);
// Browses serviceType in domain (null: the default domains) on every interface.
// kBadReferenceErr, kInUseErr when a browse runs, kGenericErr when its socket
// cannot be watched, or the DNS-SD error.
int32_t TallyhoManager_StartBrowse(TallyhoManagerRef manager, const char *serviceType, const char *domain);
// Stops browsing and every TXT query and drops the services and devices
// without events (on the main queue: at once; elsewhere by an item queued
// there). No event queued before is delivered. kBadReferenceErr not a manager.
int32_t TallyhoManager_Stop(TallyhoManagerRef manager);
// Stops, marks the manager deleted and gives up the creator's reference.
// kBadReferenceErr not a manager.
int32_t TallyhoManager_Delete(TallyhoManagerRef manager);
// kBadReferenceErr not a manager.
int32_t TallyhoManager_Retain(TallyhoManagerRef manager);
void TallyhoManager_Release(TallyhoManagerRef manager);

// Readers for TXT and key callbacks (main queue).
const uint8_t *TallyhoManagerService_GetTXT(TallyhoManagerService *service, size_t *length);
const char *TallyhoManagerService_GetName(TallyhoManagerService *service);
const char *TallyhoManagerService_GetType(TallyhoManagerService *service);
const char *TallyhoManagerService_GetDomain(TallyhoManagerService *service);

// ---- Record accessors (records whose "txt" carries these keys) ----

// The 6 bytes at "txt" -> "wdMAC". 0 or the extractor's error.
int32_t TallyhoManagerDevice_GetMACAddress(KVTypeRef record, uint8_t mac[6]);
// "txt" -> "name", retained, or the constant "<<UNKNOWN>>".
KVStringRef TallyhoManagerDevice_CopyName(KVTypeRef record);
// A new array of the texts at "txt" -> "ssid1", "ssid2", ... up to the first
// missing (or longer than 32 bytes). Null without memory.
KVArrayRef TallyhoManagerDevice_CopySSIDList(KVTypeRef record);
// "txt" -> "af" as a hexadecimal byte; 0 when missing.
uint32_t TallyhoManagerDevice_GetFlags(KVTypeRef record);
// "txt" -> "err" as an error code; 0 when missing.
int32_t TallyhoManagerDevice_GetError(KVTypeRef record);

// ---- Address resolution ----

// Flags of TallyhoManager_Resolve.
constexpr uint32_t kTallyhoResolveNoIPv4 = 0x01;
constexpr uint32_t kTallyhoResolveNoIPv6 = 0x02;
constexpr uint32_t kTallyhoResolveNoText = 0x04;           // no "host:port" entries
constexpr uint32_t kTallyhoResolveIPv4First = 0x08;
constexpr uint32_t kTallyhoResolveLinkLocalFirst = 0x10;  // added whenever 0x08 is not given
constexpr uint32_t kTallyhoResolveAllDomains = 0x20;      // every service, not only "local." ones

struct TallyhoAddressEntry {
  TallyhoAddressEntry *next;
  char *text;         // "host:port", or null
  sockaddr *address;  // sockaddr_in or sockaddr_in6 (port in network order), or null
};

// Resolves the SRV record of the device's services and the A and AAAA
// records of their targets into a list: the "host:port" texts in order of
// arrival, then the socket addresses ordered by kind (with 0x10: link-local
// IPv6, IPv4, other IPv6; with 0x08 alone: IPv4, link-local IPv6, other IPv6),
// each kind in order of arrival. Blocks the calling thread, which must not
// serve the main queue. A query that another resolve of the manager runs for
// the same name, type and interface is used instead of a new one; the
// resolve then takes first the answers of that query that still hold.
//
// The dns_sd daemon gives no negative answers: the wait ends when every query
// has had its answer, when the SRV answers and at least one address are in
// and 1500 ms passed without a new answer, or 10 s after the last answer.
//
// 0 and the list (the caller frees it with TallyhoManager_FreeAddressList);
// kBadReferenceErr not a manager; kParamErr no list pointer; kNotFoundErr no
// such device, nothing to query or no address; the first error of an answer
// (kParamErr wrong class or type, kMalformedErr short SRV data, kSizeErr wrong
// address length); DNS-SD and poll errors, also those of a shared query that
// failed while this resolve used it.
int32_t TallyhoManager_Resolve(TallyhoManagerRef manager, KVTypeRef deviceRecord, uint32_t flags,
                               TallyhoAddressEntry **addressList);
void TallyhoManager_FreeAddressList(TallyhoAddressEntry *addressList);

// ---- Interfaces ----

// Interface names are kept to this many characters.
constexpr size_t kTallyhoInterfaceNameMax = 64;

// The IPv6 interface index and the name (kTallyhoInterfaceNameMax bytes and a
// NUL at most) of the interface with that index; kNotFoundErr when there is
// none.
int32_t InterfaceIndexToInfo(uint32_t index, uint32_t *ipv6Index, char *name);
