// The agent's DNS-SD engine: browses one service type and resolves each
// instance found (SRV, then TXT and addresses as the flags ask), reporting
// every step to its user as an event. Everything runs on the main run loop's
// thread (the GUI thread); nothing is locked. A callback must not start or
// delete its browser.
#pragma once

#include <dns_sd.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "agent/dnssd/service_query.h"
#include "core/base/four_char_code.h"
#include "core/base/keyed_fifo.h"
#include "core/dnssd/client_manager.h"

constexpr uint32_t kServiceBrowserMagic = four_char_codes::C("bbrw");
constexpr uint32_t kServiceBrowserFreedMagic = four_char_codes::C("BBRW");

// Browse flags.
constexpr uint32_t kBrowseResolveIPv4 = 0x1;
constexpr uint32_t kBrowseResolveIPv6 = 0x2;
constexpr uint32_t kBrowseReadTXT = 0x4;           // and require it for "resolved"
constexpr uint32_t kBrowseOneShot = 0x100;         // no long-lived queries
constexpr uint32_t kBrowseNoResolve = 0x200;       // not on announcement
constexpr uint32_t kBrowseLocalOnly = 0x400;       // for the browsers: "local." only
constexpr uint32_t kBrowseKeepSRVQuery = 0x800;    // after its first answer, without addresses
constexpr uint32_t kBrowseLongLivedAddresses = 0x1000;

// Event kinds.
constexpr int kServiceAnnounced = 0;
constexpr int kServiceWithdrawn = 1;
constexpr int kServiceSRV = 2;  // also the resolve time-out
constexpr int kServiceTXT = 3;
constexpr int kServiceAddress = 4;
constexpr int kServiceResolved = 5;
// The browse stopped on its own (the daemon went away): every instance was
// withdrawn before (kind 1 each). No instance; error is the dns_sd error.
constexpr int kServiceBrowseFailed = 6;

// Event flags.
constexpr uint32_t kServiceEventMoreComing = 0x10000;
constexpr uint32_t kServiceEventAdded = 0x20000;

// The error of a resolve that timed out.
constexpr int32_t kServiceResolveTimeoutErr = -65538;

// Resolve time-outs, in seconds.
constexpr double kLocalResolveTimeout = 5;
constexpr double kWideAreaResolveTimeout = 180;

// Largest SRV answer kept; longer ones are ignored.
constexpr size_t kMaxSRVAnswer = 512;

// Instances one browser resolves at once; the others wait in order of
// announcement, once each however often announced.
constexpr int kServiceResolvesAtOnce = 16;
// Resolved instances whose queries one browser keeps running, to hear of
// their changes; the queries of the others end with their resolve, and
// start again with their next announcement.
constexpr int kServiceInstancesFollowed = 32;

// Where an instance's queries stand.
enum class ServiceQueries { kNone, kWaiting, kResolving, kFollowed };

struct ServiceBrowser;

struct ServiceInstance {
  ServiceInstance *next;
  ServiceInstance *previous;
  ServiceQueries queries;
  int count;  // announcements seen
  ServiceBrowser *browser;
  ServiceQuery ipv4Query;
  ServiceQuery ipv6Query;
  ServiceQuery srvQuery;
  ServiceQuery txtQuery;
  KVRunLoopTimerRef timer;
  KVRunLoopRef timerRunLoop;
  std::vector<std::vector<uint8_t>> srvAnswers;  // in order, no duplicates
  std::vector<uint8_t> srv;                      // the answer in use
  std::string name;
  std::string type;
  std::string domain;
  std::string host;  // SRV target, with DNS escapes
  uint32_t interfaceIndex;
  uint32_t interfaceIndexV6;  // 0 and an empty name when unknown
  char interfaceName[kTallyhoInterfaceNameMax + 1];
  uint16_t port;
  std::vector<uint8_t> txt;  // the record and a NUL
  size_t txtLength;
  std::vector<sockaddr_storage> addresses;  // sockaddr_in or sockaddr_in6, no duplicates
  bool srvReceived;
  bool srvMoreComing;
  bool txtReceived;
  bool txtMoreComing;
  bool ipv4Present;
  bool ipv4MoreComing;
  bool ipv6Present;
  bool ipv6MoreComing;
  bool reportedResolved;
};

struct ServiceBrowserEvent {
  int kind;
  ServiceBrowser *browser;
  uint32_t flags;  // kServiceEvent*
  int32_t error;   // 0 or kServiceResolveTimeoutErr
  const char *name;
  const char *type;
  const char *domain;
  const char *host;  // kinds 2 and 3
  uint32_t interfaceIndex;
  uint16_t port;  // kind 2
  const uint8_t *txt;  // kind 3
  size_t txtLength;
  const struct sockaddr *address;  // kind 4
  ServiceInstance *instance;  // of kind 1, freed after the callback; null for kind 6
};

typedef void (*ServiceBrowserCallback)(const ServiceBrowserEvent *event, void *context);

struct ServiceBrowser {
  uint32_t magic;
  ServiceQuery browseQuery;
  ServiceInstance *instances;  // in order of discovery
  ServiceInstance *lastInstance;
  // By name, type and domain in lower case, one per interface.
  std::unordered_map<std::string, std::vector<ServiceInstance *>> instancesByName;
  KeyedFifo<ServiceInstance *, bool> waiting;  // for a resolve
  int resolving;
  int followed;
  uint32_t flags;
  ServiceBrowserCallback callback;
  void *context;
};

// kDNSServiceErr_BadParam without a callback or browser pointer,
// kDNSServiceErr_NoMemory.
int32_t ServiceBrowser_Create(ServiceBrowserCallback callback, ServiceBrowser **browser, void *context);
// Stops a running browse, forgets every instance and browses the type in the
// domain (null: every browse domain) on every interface. A browse that stops
// on its own later is reported (kServiceBrowseFailed) and stays stopped
// until the next start.
// kDNSServiceErr_BadReference for a browser that is not one; dns_sd errors.
int32_t ServiceBrowser_Start(ServiceBrowser *browser, uint32_t flags, const char *serviceType, const char *domain);
// Stops everything, frees the browser and clears the pointer;
// kDNSServiceErr_BadReference for a pointer to no browser.
int32_t ServiceBrowser_Delete(ServiceBrowser **browser);

// Whether an instance of that name, on any interface, waits for its resolve
// or is being resolved for the first time.
bool ServiceBrowser_IsResolving(const ServiceBrowser *browser, const char *name, const char *type, const char *domain);

// The handling of a record reply (the query's callback): also what the fuzz
// target drives.
void ServiceBrowser_RecordReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                DNSServiceErrorType error, const char *fullName, uint16_t rrtype,
                                uint16_t rrclass, uint16_t length, const void *data, uint32_t ttl,
                                void *context);
