// TallyhoManager_Resolve: SRV, then A and AAAA records of a device's
// services, on the calling thread with DNS-SD connections of its own.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/format/format.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/dnssd/dns_sd_calls.h"
#include "core/dnssd/client_manager_internal.h"
#include "platform/sync/sync_clock.h"

namespace {

// A wait that sees no answer for this long ends the resolve.
constexpr uint64_t kAnswerTimeoutMs = 10000;
// The daemon gives no negative answers: once the SRV record and an address
// are in, this long without a new answer ends the resolve.
constexpr uint64_t kQuietMs = 1500;
// Sockets watched at once.
constexpr size_t kMaxSockets = 64;
constexpr size_t kMaxLabel = 63;
constexpr size_t kMaxName = 255;

struct ResolveState;

struct AddressQuery {
  AddressQuery *next;
  ResolveState *state;
  DNSServiceRef ref;
  int socket;
  uint16_t port;  // host order
};

struct ResolveState {
  TallyhoManager *manager;
  AddressQuery *queries;   // running
  AddressQuery *finished;  // deallocated after the reply that finished them
  bool done;
  int32_t error;
  TallyhoAddressEntry *list;
  uint32_t flags;
  int32_t srvAnswers;
  int32_t addresses;
  uint64_t lastAnswer;
};

void RecordError(ResolveState *state, int32_t error) {
  if (state->error == kNoErr) state->error = error;
  state->done = true;
}

// Moves the node from the running list to the finished one; kInternalErr when it is
// not running.
int32_t FinishQuery(AddressQuery *node) {
  ResolveState *state = node->state;
  for (AddressQuery **link = &state->queries; *link; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      node->next = state->finished;
      state->finished = node;
      return kNoErr;
    }
  }
  return kInternalErr;
}

void FreeQueries(AddressQuery *list) {
  while (list) {
    AddressQuery *next = list->next;
    TallyhoDNSSD()->refDeallocate(list->ref);
    free(list);
    list = next;
  }
}

bool IsLinkLocal(const sockaddr *address) {
  if (address->sa_family != AF_INET6) return false;
  const auto *bytes = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr.s6_addr;
  return bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
}

enum AddressKind { kLinkLocalV6, kIPv4, kOtherV6 };

AddressKind KindOf(const sockaddr *address) {
  if (address->sa_family == AF_INET) return kIPv4;
  return IsLinkLocal(address) ? kLinkLocalV6 : kOtherV6;
}

// __TallyhoManager_CompareAddresses: whether an address of kind added goes
// before a listed one of kind listed.
bool GoesBefore(uint32_t flags, AddressKind added, AddressKind listed) {
  if (added == listed) return false;
  const bool ipv4First = flags & kTallyhoResolveIPv4First;
  const bool linkLocalFirst = flags & kTallyhoResolveLinkLocalFirst;
  if (ipv4First && linkLocalFirst && listed != kOtherV6 && added != kOtherV6) return true;
  auto rank = [&](AddressKind kind) {
    if (kind == kOtherV6) return 2;
    if (linkLocalFirst && !ipv4First) return kind == kLinkLocalV6 ? 0 : 1;
    return kind == kIPv4 ? 0 : 1;
  };
  return rank(added) < rank(listed);
}

// __TallyhoManager_AddAddress: the entry takes ownership of text or address.
int32_t AddAddress(ResolveState *state, char *text, sockaddr *address) {
  auto *entry = static_cast<TallyhoAddressEntry *>(calloc(1, sizeof(TallyhoAddressEntry)));
  if (!entry) {
    free(text);
    free(address);
    return kNoMemoryErr;
  }
  entry->text = text;
  entry->address = address;
  TallyhoAddressEntry **link = &state->list;
  if (address) {
    AddressKind kind = KindOf(address);
    while (*link && !((*link)->address && GoesBefore(state->flags, kind, KindOf((*link)->address)))) {
      link = &(*link)->next;
    }
    ++state->addresses;
  } else {
    while (*link) link = &(*link)->next;
  }
  entry->next = *link;
  *link = entry;
  return kNoErr;
}

// __TallyhoManager_DomainLabelToText
char *LabelToText(char *out, const uint8_t *label, size_t length, char escape) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = label[i];
    if (escape && (c == '.' || c == static_cast<uint8_t>(escape))) {
      *out++ = escape;
      *out++ = static_cast<char>(c);
    } else if (escape && c <= 32) {
      *out++ = escape;
      *out++ = static_cast<char>('0' + c / 100);
      *out++ = static_cast<char>('0' + c / 10 % 10);
      *out++ = static_cast<char>('0' + c % 10);
    } else {
      *out++ = static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

char *__TallyhoManager_DomainNameToText(char *out, const uint8_t *name, size_t length, char escape) {
  char *p = out;
  size_t offset = 0;
  if (length == 0) return nullptr;
  if (name[0] == 0) {
    strcpy(out, ".");
    return out;
  }
  while (offset < length && name[offset] != 0) {
    size_t labelLength = name[offset];
    if (labelLength > kMaxLabel || offset + 1 + labelLength >= length || offset + 1 + labelLength + 1 > kMaxName) {
      return nullptr;
    }
    p = LabelToText(p, name + offset + 1, labelLength, escape);
    *p++ = '.';
    offset += 1 + labelLength;
  }
  if (offset >= length) return nullptr;
  *p = '\0';
  return out;
}

namespace {

void AddrCallBack(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                  const char *fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen, const void *rdata, uint32_t,
                  void *context);

// __TallyhoManager_StartAddrQuery
int32_t StartAddrQuery(ResolveState *state, const char *host, uint16_t port, uint16_t type, uint32_t interfaceIndex) {
  LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty,
               type == kTallyhoTypeA ? "A    query    for %s%%%u\n" : "AAAA query    for %s%%%u\n", host,
               interfaceIndex);
  auto *node = static_cast<AddressQuery *>(calloc(1, sizeof(AddressQuery)));
  if (!node) return kNoMemoryErr;
  node->state = state;
  node->port = port;
  int32_t error = TallyhoDNSSD()->queryRecord(&node->ref, 0, interfaceIndex, host, type, kTallyhoClassIN,
                                              AddrCallBack, node);
  if (error != kDNSServiceErr_NoError) {
    free(node);
    return error;
  }
  node->socket = TallyhoDNSSD()->refSockFD(node->ref);
  AddressQuery **link = &state->queries;
  while (*link) link = &(*link)->next;
  *link = node;
  return kNoErr;
}

void StoreSRVRData(TallyhoManager *manager, const char *fullname, uint32_t interfaceIndex, const void *rdata,
                   uint16_t rdlen) {
  Mutex_Lock(&manager->lock);
  for (TallyhoManagerService *service = manager->services; service; service = service->next) {
    char name[kDNSServiceMaxDomainName];
    if (service->interfaceIndex != interfaceIndex ||
        DNSServiceConstructFullName(name, service->name, service->type, service->domain) != 0 ||
        strcmp(name, fullname) != 0) {
      continue;
    }
    auto *copy = static_cast<uint8_t *>(malloc(rdlen ? rdlen : 1));
    if (!copy) continue;
    memcpy(copy, rdata, rdlen);
    free(service->srv);
    service->srv = copy;
    service->srvLength = rdlen;
  }
  Mutex_Unlock(&manager->lock);
}

int32_t HandleSRV(AddressQuery *node, DNSServiceFlags flags, uint32_t interfaceIndex, const char *fullname,
                  uint16_t rrtype, uint16_t rrclass, uint16_t rdlen, const void *rdata) {
  ResolveState *state = node->state;
  if (!(flags & kDNSServiceFlagsAdd)) return kNoErr;
  if (rrtype != kTallyhoTypeSRV || rrclass != kTallyhoClassIN) return kParamErr;
  // Each SRV query takes one answer.
  int32_t error = FinishQuery(node);
  if (error != kNoErr) return error;
  ++state->srvAnswers;
  StoreSRVRData(state->manager, fullname, interfaceIndex, rdata, rdlen);
  // Priority, weight, port and at least a root label.
  if (rdlen <= 6) return kMalformedErr;
  const auto *bytes = static_cast<const uint8_t *>(rdata);
  uint16_t port = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  char host[kTallyhoNameTextSize];
  if (!__TallyhoManager_DomainNameToText(host, bytes + 6, rdlen - 6u, '\\')) return kMalformedErr;
  LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty, "SRV  response for %s%%%u -> %s:%u\n", fullname,
               interfaceIndex, host, port);
  if (!(state->flags & kTallyhoResolveNoText)) {
    char *text = nullptr;
    if (FormatAlloc(&text, "%s:%u", host, port) < 0) return kNoMemoryErr;
    error = AddAddress(state, text, nullptr);
    if (error != kNoErr) return error;
  }
  if (!(state->flags & kTallyhoResolveNoIPv4)) {
    error = StartAddrQuery(state, host, port, kTallyhoTypeA, interfaceIndex);
    if (error != kNoErr) return error;
  }
  if (!(state->flags & kTallyhoResolveNoIPv6)) {
    error = StartAddrQuery(state, host, port, kTallyhoTypeAAAA, interfaceIndex);
    if (error != kNoErr) return error;
  }
  if (!state->queries) state->done = true;
  return kNoErr;
}

// __TallyhoManager_SRVCallBack
void SRVCallBack(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                 const char *fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen, const void *rdata, uint32_t,
                 void *context) {
  auto *node = static_cast<AddressQuery *>(context);
  if (errorCode == kTallyhoConfigChanged) return;
  node->state->lastAnswer = SyncClock_Now();
  int32_t error = errorCode;
  if (error == kNoErr) error = HandleSRV(node, flags, interfaceIndex, fullname, rrtype, rrclass, rdlen, rdata);
  if (error != kNoErr) RecordError(node->state, error);
}

int32_t HandleAddress(AddressQuery *node, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                      const char *fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen, const void *rdata) {
  ResolveState *state = node->state;
  if (!(flags & kDNSServiceFlagsAdd)) return kNoErr;
  if (rrclass != kTallyhoClassIN) return kParamErr;
  if (errorCode != kNoErr && errorCode != kTallyhoNoSuchRecord) return errorCode;
  if (errorCode == kNoErr) {
    sockaddr *address = nullptr;
    if (rrtype == kTallyhoTypeA) {
      if (rdlen != 4) return kSizeErr;
      auto *v4 = static_cast<sockaddr_in *>(calloc(1, sizeof(sockaddr_in6)));
      if (!v4) return kNoMemoryErr;
      v4->sin_family = AF_INET;
      v4->sin_port = htons(node->port);
      memcpy(&v4->sin_addr, rdata, 4);
      address = reinterpret_cast<sockaddr *>(v4);
      LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty,
                   "A    response for %s%%%u -> %##a  flags 0x%x\n", fullname, interfaceIndex, address, flags);
    } else if (rrtype == kTallyhoTypeAAAA) {
      if (rdlen != 16) return kSizeErr;
      auto *v6 = static_cast<sockaddr_in6 *>(calloc(1, sizeof(sockaddr_in6)));
      if (!v6) return kNoMemoryErr;
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(node->port);
      memcpy(&v6->sin6_addr, rdata, 16);
      address = reinterpret_cast<sockaddr *>(v6);
      if (IsLinkLocal(address)) v6->sin6_scope_id = interfaceIndex;
      LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty,
                   "AAAA response for %s%%%u -> %##a  flags 0x%x\n", fullname, interfaceIndex, address, flags);
    } else if (rrtype == kTallyhoTypeCNAME) {
      LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty,
                   "CNAM response for %s%%%u  flags 0x%x (ignored)\n", fullname, interfaceIndex, flags);
      return kNoErr;
    } else {
      return kParamErr;
    }
    int32_t added = AddAddress(state, nullptr, address);
    if (added != kNoErr) return added;
  }
  if (flags & kDNSServiceFlagsMoreComing) return kNoErr;
  int32_t error = FinishQuery(node);
  if (!state->queries) state->done = true;
  return error;
}

// __TallyhoManager_AddrCallBack
void AddrCallBack(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                  const char *fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen, const void *rdata, uint32_t,
                  void *context) {
  auto *node = static_cast<AddressQuery *>(context);
  if (errorCode == kTallyhoConfigChanged) return;
  node->state->lastAnswer = SyncClock_Now();
  int32_t error = HandleAddress(node, flags, interfaceIndex, errorCode, fullname, rrtype, rrclass, rdlen, rdata);
  if (error != kNoErr) RecordError(node->state, error);
}

// __TallyhoManager_StartSRVQuery
int32_t StartSRVQuery(ResolveState *state, TallyhoManagerService *service) {
  char fullName[kDNSServiceMaxDomainName];
  if (DNSServiceConstructFullName(fullName, service->name, service->type, service->domain) != 0) {
    return kDNSServiceErr_BadParam;
  }
  LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty, "SRV  query    for %s%%%u\n", fullName,
               service->interfaceIndex);
  auto *node = static_cast<AddressQuery *>(calloc(1, sizeof(AddressQuery)));
  if (!node) return kNoMemoryErr;
  node->state = state;
  int32_t error = TallyhoDNSSD()->queryRecord(&node->ref, 0, service->interfaceIndex, fullName, kTallyhoTypeSRV,
                                              kTallyhoClassIN, SRVCallBack, node);
  if (error != kDNSServiceErr_NoError) {
    free(node);
    return error;
  }
  node->socket = TallyhoDNSSD()->refSockFD(node->ref);
  AddressQuery **link = &state->queries;
  while (*link) link = &(*link)->next;
  *link = node;
  return kNoErr;
}

// Manager locked: the device whose first service has the key.
TallyhoManagerDevice *FindDevice(TallyhoManager *manager, const char *key) {
  for (TallyhoManagerDevice *device = manager->devices; device; device = device->next) {
    const TallyhoManagerService *first = device->services;
    if (first && first->deviceKey && strcasecmp(first->deviceKey, key) == 0) return device;
  }
  return nullptr;
}

// Manager locked.
int32_t StartQueries(ResolveState *state, KVTypeRef deviceRecord) {
  char *key = nullptr;
  if (KVExtractFormatted(deviceRecord, &key, "key:utf8") != kNoErr) return kNotFoundErr;
  TallyhoManagerDevice *device = FindDevice(state->manager, key);
  free(key);
  if (!device) return kNotFoundErr;
  uint8_t uuid[16];
  UUIDCreate(uuid);
  LogUtils_Log(&gTallyhoManagerResolvesLog, __func__, kLogLevelInfo, "resolving %@ (%#U)\n%1@\n",
               KVDictionaryGetValue(deviceRecord, KVSTR("name")), uuid, device->record);
  bool started = false;
  for (TallyhoManagerService *service = device->services; service; service = service->deviceNext) {
    if (service->magic != kTallyhoServiceMagic) return kBadReferenceErr;
    if ((state->flags & kTallyhoResolveAllDomains) || strcmp(service->domain, "local.") != 0) continue;
    int32_t error = StartSRVQuery(state, service);
    if (error != kNoErr) return error;
    started = true;
  }
  if (!started) {
    for (TallyhoManagerService *service = device->services; service; service = service->deviceNext) {
      int32_t error = StartSRVQuery(state, service);
      if (error != kNoErr) return error;
    }
  }
  return state->queries ? kNoErr : kNotFoundErr;
}

uint64_t WaitDeadline(const ResolveState &state) {
  uint64_t deadline = state.lastAnswer + kAnswerTimeoutMs * 1000000;
  if (state.srvAnswers > 0 && state.addresses > 0) {
    uint64_t quiet = state.lastAnswer + kQuietMs * 1000000;
    if (quiet < deadline) deadline = quiet;
  }
  return deadline;
}

int32_t Wait(ResolveState *state) {
  while (!state->done && state->queries) {
    pollfd fds[kMaxSockets];
    nfds_t count = 0;
    for (AddressQuery *node = state->queries; node && count < kMaxSockets; node = node->next) {
      bool seen = false;
      for (nfds_t i = 0; i < count; ++i) seen = seen || fds[i].fd == node->socket;
      if (!seen) fds[count++] = {node->socket, POLLIN, 0};
    }
    int ready = SyncClock_Poll(fds, count, WaitDeadline(*state));
    if (ready == 0) break;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kGenericErr;
    }
    AddressQuery *chosen = nullptr;
    for (AddressQuery *node = state->queries; node && !chosen; node = node->next) {
      for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].fd == node->socket && fds[i].revents != 0) {
          chosen = node;
          break;
        }
      }
    }
    if (!chosen) continue;
    int32_t error = TallyhoDNSSD()->processResult(chosen->ref);
    FreeQueries(state->finished);
    state->finished = nullptr;
    if (error != kDNSServiceErr_NoError) return error;
  }
  return kNoErr;
}

}  // namespace

int32_t TallyhoManager_Resolve(TallyhoManagerRef managerRef, KVTypeRef deviceRecord, uint32_t flags,
                               TallyhoAddressEntry **addressList) {
  if (!(flags & kTallyhoResolveIPv4First)) flags |= kTallyhoResolveLinkLocalFirst;
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  if (!manager) return kBadReferenceErr;
  if (!addressList) return kParamErr;
  TallyhoManager_Retain(manager);
  ResolveState state{};
  state.manager = manager;
  state.flags = flags;
  Mutex_Lock(&manager->lock);
  int32_t error = StartQueries(&state, deviceRecord);
  Mutex_Unlock(&manager->lock);
  state.lastAnswer = SyncClock_Now();
  if (error == kNoErr) error = Wait(&state);
  if (error == kNoErr) error = state.error;
  if (error == kNoErr && !state.list) error = kNotFoundErr;
  FreeQueries(state.queries);
  FreeQueries(state.finished);
  if (error == kNoErr) {
    *addressList = state.list;
  } else {
    TallyhoManager_FreeAddressList(state.list);
  }
  TallyhoManager_Release(manager);
  return error;
}

void TallyhoManager_FreeAddressList(TallyhoAddressEntry *list) {
  while (list) {
    TallyhoAddressEntry *next = list->next;
    free(list->text);
    free(list->address);
    free(list);
    list = next;
  }
}
