// TallyhoManager_Resolve: SRV, then A and AAAA records of a device's
// services, on the calling thread. Its queries are shared with the other
// resolves of the manager that ask the same while they run
// (client_manager_shared_queries.h).
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/format/format.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/dnssd/dns_sd_calls.h"
#include "core/dnssd/client_manager_index.h"
#include "core/dnssd/client_manager_internal.h"
#include "core/dnssd/client_manager_shared_queries.h"
#include "platform/sync/sync_clock.h"

namespace {

// A wait that sees no answer for this long ends the resolve.
constexpr uint64_t kAnswerTimeoutMs = 10000;
// The daemon gives no negative answers: once the SRV record and an address
// are in, this long without a new answer ends the resolve.
constexpr uint64_t kQuietMs = 1500;
// Sockets watched at once.
constexpr size_t kMaxSockets = 64;
// The limits of the DNS wire format: a label's length byte goes up to 63, and a whole name, length
// bytes and root label included, up to 255 bytes.
constexpr size_t kMaxLabel = 63;
constexpr size_t kMaxName = 255;

struct ResolveState;

// One question of this resolve. The port comes from the SRV answer and is kept here until address
// answers arrive, because A and AAAA records carry none.
struct AddressQuery {
  AddressQuery *next;
  ResolveState *state;
  TallyhoQueryUse *use;
  bool srv;
  bool finished;  // takes no more answers; left and freed after the delivery pass
  uint16_t port;  // host order
};

// Lives on the stack of the resolving thread, which alone changes it, so it needs no lock. What it
// reaches through manager is shared with other threads.
struct ResolveState {
  TallyhoManager *manager;
  AddressQuery *queries;  // in order of start
  int32_t running;        // queries not finished
  int wakeFD;             // signalled by answers to the queries
  bool done;
  int32_t error;
  TallyhoAddressEntry *list;
  uint32_t flags;
  int32_t srvAnswers;
  int32_t addresses;
  uint64_t lastAnswer;
};

// The first error is kept, and later ones cannot replace it. Setting done stops the delivery pass
// and then the wait.
void RecordError(ResolveState *state, int32_t error) {
  if (state->error == kNoErr) state->error = error;
  state->done = true;
}

// The node stays linked, because the delivery pass may be standing on it. FreeQueries unlinks it
// once the pass is over.
void FinishQuery(AddressQuery *node) {
  node->finished = true;
  --node->state->running;
}

// Leaves and frees the queries that finished (all of them with everything).
void FreeQueries(ResolveState *state, bool everything) {
  AddressQuery **link = &state->queries;
  while (*link) {
    AddressQuery *node = *link;
    if (!everything && !node->finished) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    // The use has to be given back before the node that holds it is freed.
    TallyhoSharedQuery_Leave(state->manager, node->use);
    free(node);
  }
}

// Tests for fe80::/10, that is FE followed by a byte whose top two bits are 10. FE80 to FEBF
// match: BF & C0 is 80, while C0 & C0 is C0 and fails.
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
  // An address does not pass one of its own kind, which keeps each kind in order of arrival.
  if (added == listed) return false;
  const bool ipv4First = flags & kTallyhoResolveIPv4First;
  const bool linkLocalFirst = flags & kTallyhoResolveLinkLocalFirst;
  // With both flags set, neither IPv4 nor link-local outranks the other: a new address goes before
  // a listed one of the other kind.
  if (ipv4First && linkLocalFirst && listed != kOtherV6 && added != kOtherV6) return true;
  // Lower ranks come first. With 0x10 alone link-local is 0, IPv4 is 1 and other IPv6 is 2, so a
  // new IPv4 address stays behind a link-local one (1 < 0 is false) but goes before another IPv6
  // one (1 < 2).
  auto rank = [&](AddressKind kind) {
    if (kind == kOtherV6) return 2;
    if (linkLocalFirst && !ipv4First) return kind == kLinkLocalV6 ? 0 : 1;
    return kind == kIPv4 ? 0 : 1;
  };
  return rank(added) < rank(listed);
}

// __TallyhoManager_AddAddress: the entry takes ownership of text or address.
int32_t AddAddress(ResolveState *state, char *text, sockaddr *address) {
  // Both pointers are freed when no entry can be made, so the caller must not free them whatever
  // the result.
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
    // Text entries have no address and are walked past. With 0x10, a new IPv4 address in the list
    // "host:port", link-local, other IPv6 lands between the last two.
    while (*link && !((*link)->address && GoesBefore(state->flags, kind, KindOf((*link)->address)))) {
      link = &(*link)->next;
    }
    // Texts are not counted: the short quiet wait in WaitDeadline must not begin before a real
    // address is there.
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
  // With a backslash as escape, "a.b" becomes "a\.b" and a space (32) becomes "\032". An escape of
  // 0 copies every byte as it is. No NUL is written; the caller goes on at the returned end.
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

// The bytes 3 "foo" 5 "local" 0 give "foo.local.": the offset moves from 0 to 4 to 10, where the
// root label ends the loop.
char *__TallyhoManager_DomainNameToText(char *out, const uint8_t *name, size_t length, char escape) {
  char *p = out;
  size_t offset = 0;
  if (length == 0) return nullptr;
  // The root name has no labels, so the loop would leave an empty text instead of ".".
  if (name[0] == 0) {
    strcpy(out, ".");
    return out;
  }
  while (offset < length && name[offset] != 0) {
    size_t labelLength = name[offset];
    // The byte after the label must still lie inside the data, since the loop reads it as the next
    // length, and the name must leave room for its root label within 255 bytes. A compression
    // pointer starts at 192 or above, so it fails the first test.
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

// Joins or starts the query and appends its node to the running ones.
int32_t StartQuery(ResolveState *state, const char *name, uint16_t type, uint32_t interfaceIndex, uint16_t port) {
  auto *node = static_cast<AddressQuery *>(calloc(1, sizeof(AddressQuery)));
  if (!node) return kNoMemoryErr;
  node->state = state;
  node->srv = type == kTallyhoTypeSRV;
  node->port = port;
  int32_t error = TallyhoSharedQuery_Join(state->manager, name, type, interfaceIndex, state->wakeFD, &node->use);
  // The node is not linked or counted yet, so freeing it is all the clean-up needed.
  if (error != kNoErr) {
    free(node);
    return error;
  }
  // Appending at the tail lets a delivery pass that is handling an SRV answer reach the new
  // address queries before it ends.
  AddressQuery **link = &state->queries;
  while (*link) link = &(*link)->next;
  *link = node;
  ++state->running;
  return kNoErr;
}

// __TallyhoManager_StartAddrQuery
int32_t StartAddrQuery(ResolveState *state, const char *host, uint16_t port, uint16_t type, uint32_t interfaceIndex) {
  LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty,
               type == kTallyhoTypeA ? "A    query    for %s%%%u\n" : "AAAA query    for %s%%%u\n", host,
               interfaceIndex);
  return StartQuery(state, host, type, interfaceIndex, port);
}

void StoreSRVRData(TallyhoManager *manager, const char *fullname, uint32_t interfaceIndex, const void *rdata,
                   uint16_t rdlen) {
  // The service list belongs to the main queue's work too, so the lock is held while the copies
  // are swapped. Several services can share the full name and interface, and each gets a copy of
  // its own.
  Mutex_Lock(&manager->lock);
  auto range = manager->index->fullNames.equal_range(TallyhoIndex_FullNameKey(fullname, interfaceIndex));
  for (auto it = range.first; it != range.second; ++it) {
    TallyhoManagerService *service = it->second;
    auto *copy = static_cast<uint8_t *>(malloc(rdlen ? rdlen : 1));
    // Without memory the service keeps its earlier SRV data. The size of at least 1 above makes
    // null mean failure even for empty data.
    if (!copy) continue;
    memcpy(copy, rdata, rdlen);
    free(service->srv);
    service->srv = copy;
    service->srvLength = rdlen;
  }
  Mutex_Unlock(&manager->lock);
}

// __TallyhoManager_SRVCallBack
int32_t HandleSRV(AddressQuery *node, const TallyhoQueryAnswer *answer) {
  ResolveState *state = node->state;
  if (answer->errorCode != kNoErr) return answer->errorCode;
  // An answer that withdraws a record is passed over, and the query goes on waiting for one that
  // adds it.
  if (!(answer->flags & kDNSServiceFlagsAdd)) return kNoErr;
  if (answer->rrtype != kTallyhoTypeSRV || answer->rrclass != kTallyhoClassIN) return kParamErr;
  // Each SRV query takes one answer.
  FinishQuery(node);
  ++state->srvAnswers;
  const char *fullname = answer->fullname;
  const uint32_t interfaceIndex = answer->interfaceIndex;
  const uint16_t rdlen = answer->rdlen;
  StoreSRVRData(state->manager, fullname, interfaceIndex, answer->rdata, rdlen);
  // Priority, weight, port and at least a root label.
  if (rdlen <= 6) return kMalformedErr;
  const uint8_t *bytes = answer->rdata;
  // The port is in network order: the bytes 1F 90 give 8080.
  uint16_t port = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  char host[kTallyhoNameTextSize];
  if (!__TallyhoManager_DomainNameToText(host, bytes + 6, rdlen - 6u, '\\')) return kMalformedErr;
  LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty, "SRV  response for %s%%%u -> %s:%u\n", fullname,
               interfaceIndex, host, port);
  if (!(state->flags & kTallyhoResolveNoText)) {
    char *text = nullptr;
    if (FormatAlloc(&text, "%s:%u", host, port) < 0) return kNoMemoryErr;
    int32_t error = AddAddress(state, text, nullptr);
    if (error != kNoErr) return error;
  }
  if (!(state->flags & kTallyhoResolveNoIPv4)) {
    // The target is looked up on the interface that the SRV answer came from, and the port travels
    // with the query.
    int32_t error = StartAddrQuery(state, host, port, kTallyhoTypeA, interfaceIndex);
    if (error != kNoErr) return error;
  }
  if (!(state->flags & kTallyhoResolveNoIPv6)) {
    int32_t error = StartAddrQuery(state, host, port, kTallyhoTypeAAAA, interfaceIndex);
    if (error != kNoErr) return error;
  }
  // The SRV query was counted off above and each address query counted itself on. Zero is thus
  // reached here when the flags exclude both families and no other query runs.
  if (state->running == 0) state->done = true;
  return kNoErr;
}

// __TallyhoManager_AddrCallBack
int32_t HandleAddress(AddressQuery *node, const TallyhoQueryAnswer *answer) {
  ResolveState *state = node->state;
  const DNSServiceFlags flags = answer->flags;
  const uint32_t interfaceIndex = answer->interfaceIndex;
  const char *fullname = answer->fullname;
  const uint16_t rrtype = answer->rrtype;
  const uint16_t rdlen = answer->rdlen;
  const uint8_t *rdata = answer->rdata;
  if (!(flags & kDNSServiceFlagsAdd)) return kNoErr;
  if (answer->rrclass != kTallyhoClassIN) return kParamErr;
  // "No such record" is a valid end of a query: it skips the address part below but still finishes
  // the query.
  if (answer->errorCode != kNoErr && answer->errorCode != kTallyhoNoSuchRecord) return answer->errorCode;
  if (answer->errorCode == kNoErr) {
    sockaddr *address = nullptr;
    if (rrtype == kTallyhoTypeA) {
      if (rdlen != 4) return kSizeErr;
      // The block has the size of a sockaddr_in6 although just the sockaddr_in part is used.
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
      // A link-local address means something on its own link alone, so the interface has to go
      // with it for a connection to be possible.
      if (IsLinkLocal(address)) v6->sin6_scope_id = interfaceIndex;
      LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty,
                   "AAAA response for %s%%%u -> %##a  flags 0x%x\n", fullname, interfaceIndex, address, flags);
    } else if (rrtype == kTallyhoTypeCNAME) {
      LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty,
                   "CNAM response for %s%%%u  flags 0x%x (ignored)\n", fullname, interfaceIndex, flags);
      // Returning before FinishQuery keeps the query open for the address records that may follow
      // the alias.
      return kNoErr;
    } else {
      return kParamErr;
    }
    int32_t added = AddAddress(state, nullptr, address);
    if (added != kNoErr) return added;
  }
  // More answers are on their way, so the query stays open. With two A records, the first carrying
  // this flag and the second not, both are listed before the query finishes.
  if (flags & kDNSServiceFlagsMoreComing) return kNoErr;
  FinishQuery(node);
  if (state->running == 0) state->done = true;
  return kNoErr;
}

// Manager locked: the device whose first service has the key.
TallyhoManagerDevice *FindDevice(TallyhoManager *manager, const char *key) {
  // A device that has lost its services counts as not found, since there would be nothing to
  // query.
  TallyhoManagerDevice *device = TallyhoIndex_FindDevice(manager->index, key);
  return device && device->services ? device : nullptr;
}

// An SRV query to start: a service's full name and interface.
struct SRVQuestion {
  // A copy, not a pointer into the service: the queries start after the lock is released, when the
  // service may already be gone.
  char fullName[kDNSServiceMaxDomainName];
  uint32_t interfaceIndex;
};

bool AsksService(const ResolveState &state, const TallyhoManagerService *service, bool anyDomain) {
  return anyDomain || (state.flags & kTallyhoResolveAllDomains) || strcmp(service->domain, "local.") == 0;
}

// Manager locked: the SRV questions of the device's services, as a new array
// (at most one per service).
int32_t CollectSRVQuestions(ResolveState *state, KVTypeRef deviceRecord, SRVQuestion **questions, size_t *count) {
  // The array is handed out through questions as soon as it exists, so the caller has to free it
  // even when an error is returned.
  char *key = nullptr;
  if (KVExtractFormatted(deviceRecord, &key, "key:utf8") != kNoErr) return kNotFoundErr;
  TallyhoManagerDevice *device = FindDevice(state->manager, key);
  free(key);
  if (!device) return kNotFoundErr;
  uint8_t uuid[16];
  UUIDCreate(uuid);
  LogUtils_Log(&gTallyhoManagerResolvesLog, __func__, kLogLevelInfo, "resolving %@ (%#U)\n%1@\n",
               KVDictionaryGetValue(deviceRecord, KVSTR("name")), uuid, device->record);
  size_t services = 0;
  bool local = false;
  // This pass counts the services and learns whether the normal rule picks one. If it picks none,
  // the second pass asks all: of three services with one in "local.", one is asked; with none
  // there, all three are.
  for (TallyhoManagerService *service = device->services; service; service = service->deviceNext) {
    if (service->magic != kTallyhoServiceMagic) return kBadReferenceErr;
    ++services;
    local = local || AsksService(*state, service, false);
  }
  if (services == 0) return kNotFoundErr;
  *questions = static_cast<SRVQuestion *>(calloc(services, sizeof(SRVQuestion)));
  if (!*questions) return kNoMemoryErr;
  *count = 0;
  for (TallyhoManagerService *service = device->services; service; service = service->deviceNext) {
    if (!AsksService(*state, service, !local)) continue;
    SRVQuestion &question = (*questions)[(*count)++];
    if (DNSServiceConstructFullName(question.fullName, service->name, service->type, service->domain) != 0) {
      return kDNSServiceErr_BadParam;
    }
    question.interfaceIndex = service->interfaceIndex;
  }
  return kNoErr;
}

// __TallyhoManager_StartSRVQuery for each question.
int32_t StartSRVQueries(ResolveState *state, const SRVQuestion *questions, size_t count) {
  // When a start fails, the queries before it stay in the state's list, and the resolve gives them
  // up at its end.
  for (size_t i = 0; i < count; ++i) {
    LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty, "SRV  query    for %s%%%u\n",
                 questions[i].fullName, questions[i].interfaceIndex);
    int32_t error = StartQuery(state, questions[i].fullName, kTallyhoTypeSRV, questions[i].interfaceIndex, 0);
    if (error != kNoErr) return error;
  }
  return kNoErr;
}

// The deadline is an absolute time in nanoseconds, counted from the last answer, so wake-ups that
// bring no answer do not extend it. With the last answer at 4 s it is 14 s, or 5.5 s once an SRV
// answer and an address are in.
uint64_t WaitDeadline(const ResolveState &state) {
  uint64_t deadline = state.lastAnswer + kAnswerTimeoutMs * 1000000;
  if (state.srvAnswers > 0 && state.addresses > 0) {
    uint64_t quiet = state.lastAnswer + kQuietMs * 1000000;
    if (quiet < deadline) deadline = quiet;
  }
  return deadline;
}

// Hands every running query the answers it has not taken yet; new queries
// that the answers start are served in the same pass. Whether any answer
// was handed.
bool DeliverAnswers(ResolveState *state) {
  bool delivered = false;
  for (AddressQuery *node = state->queries; node && !state->done; node = node->next) {
    if (node->finished) continue;
    int32_t failure = kNoErr;
    TallyhoQueryAnswer *answers = TallyhoSharedQuery_Read(state->manager, node->use, &failure);
    for (const TallyhoQueryAnswer *answer = answers; answer && !node->finished && !state->done;
         answer = answer->next) {
      delivered = true;
      // Every answer handed over restarts the wait, even one that adds no address.
      state->lastAnswer = SyncClock_Now();
      int32_t error = node->srv ? HandleSRV(node, answer) : HandleAddress(node, answer);
      if (error != kNoErr) RecordError(state, error);
    }
    TallyhoSharedQuery_FreeAnswers(answers);
    // Answers that came before the failure are used first. If they finished this query, the
    // failure no longer matters to it.
    if (failure != kNoErr && !node->finished) RecordError(state, failure);
  }
  return delivered;
}

void DrainWake(int wakeFD) {
  // Reading an eventfd sets its counter back to zero. The descriptor does not block, so finding
  // nothing to read is harmless and the result can be ignored.
  uint64_t count = 0;
  [[maybe_unused]] ssize_t got = read(wakeFD, &count, sizeof count);
}

int32_t Wait(ResolveState *state) {
  for (;;) {
    // Repeated until a pass hands over nothing, so that no answer already waiting is left behind
    // when the thread goes to sleep.
    while (!state->done && DeliverAnswers(state)) {
    }
    FreeQueries(state, false);
    if (state->done || state->running == 0) return kNoErr;
    pollfd fds[kMaxSockets + 1];
    fds[0] = {state->wakeFD, POLLIN, 0};
    nfds_t count = 1;
    for (AddressQuery *node = state->queries; node && count <= kMaxSockets; node = node->next) {
      int socket = TallyhoSharedQuery_Socket(state->manager, node->use);
      // Queries without a socket have nothing to watch, and a socket that several queries share is
      // listed once.
      bool seen = socket < 0;
      for (nfds_t i = 1; i < count; ++i) seen = seen || fds[i].fd == socket;
      if (!seen) fds[count++] = {socket, POLLIN, 0};
    }
    int ready = SyncClock_Poll(fds, count, WaitDeadline(*state));
    // Running out of time is no error: the addresses found so far are the result, and the caller
    // of this function reports an empty list.
    if (ready == 0) return kNoErr;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kGenericErr;
    }
    // The signal is cleared before the answers are read at the top of the loop. In the other
    // order, an answer arriving between the two steps would lose its signal.
    if (fds[0].revents != 0) DrainWake(state->wakeFD);
    AddressQuery *chosen = nullptr;
    // One readable query is served a round. Other sockets with data stay readable, so the next
    // poll reports them again.
    for (AddressQuery *node = state->queries; node && !chosen; node = node->next) {
      int socket = TallyhoSharedQuery_Socket(state->manager, node->use);
      for (nfds_t i = 1; i < count; ++i) {
        if (fds[i].fd == socket && fds[i].revents != 0) {
          chosen = node;
          break;
        }
      }
    }
    // Just the wake-up came, so the answers that caused it are collected at the top of the loop.
    if (!chosen) continue;
    int32_t error = TallyhoSharedQuery_Process(state->manager, chosen->use);
    if (error != kDNSServiceErr_NoError) return error;
  }
}

}  // namespace

int32_t TallyhoManager_Resolve(TallyhoManagerRef managerRef, KVTypeRef deviceRecord, uint32_t flags,
                               TallyhoAddressEntry **addressList) {
  if (!(flags & kTallyhoResolveIPv4First)) flags |= kTallyhoResolveLinkLocalFirst;
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  if (!manager) return kBadReferenceErr;
  if (!addressList) return kParamErr;
  // The caller's thread may be blocked here for many seconds, and this reference keeps the manager
  // alive if its owner deletes it meanwhile.
  TallyhoManager_Retain(manager);
  ResolveState state{};
  state.manager = manager;
  state.flags = flags;
  state.wakeFD = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  SRVQuestion *questions = nullptr;
  size_t count = 0;
  int32_t error = state.wakeFD >= 0 ? kNoErr : kGenericErr;
  if (error == kNoErr) {
    // The queries start after the lock is given back: the main queue takes it
    // for every browse and TXT answer.
    Mutex_Lock(&manager->lock);
    error = CollectSRVQuestions(&state, deviceRecord, &questions, &count);
    Mutex_Unlock(&manager->lock);
  }
  if (error == kNoErr) error = StartSRVQueries(&state, questions, count);
  free(questions);
  if (error == kNoErr && !state.queries) error = kNotFoundErr;
  // The clock starts once the queries are started, so the time spent starting them does not
  // shorten the wait.
  state.lastAnswer = SyncClock_Now();
  if (error == kNoErr) error = Wait(&state);
  // Wait also returns 0 when an answer ended the resolve with an error, which is then found in the
  // state.
  if (error == kNoErr) error = state.error;
  if (error == kNoErr && !state.list) error = kNotFoundErr;
  // The queries were joined with wakeFD, so they are left before it is closed: the system may give
  // a closed descriptor's number to another file. Leaving also needs the manager, which is
  // released further down.
  FreeQueries(&state, true);
  if (state.wakeFD >= 0) close(state.wakeFD);
  if (error == kNoErr) {
    *addressList = state.list;
  } else {
    // On failure the partial list is freed here and *addressList is left as it was.
    TallyhoManager_FreeAddressList(state.list);
  }
  TallyhoManager_Release(manager);
  return error;
}

void TallyhoManager_FreeAddressList(TallyhoAddressEntry *list) {
  while (list) {
    // Read before the entry is freed. A null list is allowed, and so are the null text or address
    // that each entry has.
    TallyhoAddressEntry *next = list->next;
    free(list->text);
    free(list->address);
    free(list);
    list = next;
  }
}
