/*
 * Answers the dns_sd calls through Avahi's client library. Browse and QueryRecord each make a
 * reference with an Avahi browser on one shared connection; Avahi's poll thread then queues what
 * it finds on that reference and makes its socket readable, and ProcessResult, on the caller's
 * thread, hands one queued reply per call to the callback. The poll lock guards the connection,
 * the browsers and the list of references, and each reference's own mutex guards its queue. Where
 * both are held, the poll lock is taken first.
 */
#include "core/dnssd/dns_sd_avahi.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// One found or lost item, held in copies because it outlives the Avahi callback that supplied it.
// A browse leaves the record fields empty, and a query leaves type and domain empty.
struct Reply {
  DNSServiceFlags flags;
  uint32_t interfaceIndex;
  std::string name;  // the instance of a browse, the record's name of a query
  std::string type;
  std::string domain;
  uint16_t rrtype;
  uint16_t rrclass;
  std::vector<uint8_t> rdata;
};

struct AvahiRef {
  // A datagram socket pair (the run loop watches sockets only): wake[0] is
  // readable while signalled.
  int wake[2] = {-1, -1};
  DNSServiceBrowseReply browseCallback = nullptr;
  DNSServiceQueryRecordReply queryCallback = nullptr;
  void *context = nullptr;
  bool listed = false;  // set before the reference is handed out
  // Under the poll lock.
  AvahiRef *previous = nullptr;
  AvahiRef *next = nullptr;
  AvahiClient *client = nullptr;
  AvahiServiceBrowser *serviceBrowser = nullptr;
  AvahiRecordBrowser *recordBrowser = nullptr;
  // Under mutex.
  std::mutex mutex;
  std::deque<Reply> replies;
  DNSServiceErrorType failure = kDNSServiceErr_NoError;
  bool signalled = false;
};

std::once_flag gPollOnce;
AvahiThreadedPoll *gPoll = nullptr;
// Under the poll lock: the connection (replaced once it failed) and the
// listed references.
AvahiClient *gClient = nullptr;
AvahiRef *gRefs = nullptr;

// Avahi's callbacks already run with this lock held, so nothing they call may take it again.
class PollLock {
 public:
  PollLock() { avahi_threaded_poll_lock(gPoll); }
  ~PollLock() { avahi_threaded_poll_unlock(gPoll); }
  PollLock(const PollLock &) = delete;
  PollLock &operator=(const PollLock &) = delete;
};

// Runs once per process: if the thread cannot be started, gPoll stays null and later calls of
// Start fail as well.
void StartPoll() {
  gPoll = avahi_threaded_poll_new();
  if (gPoll && avahi_threaded_poll_start(gPoll) < 0) {
    avahi_threaded_poll_free(gPoll);
    gPoll = nullptr;
  }
}

DNSServiceErrorType FromAvahiError(int error) {
  switch (error) {
    case AVAHI_ERR_NO_MEMORY:
    case AVAHI_ERR_TOO_MANY_OBJECTS:
      return kDNSServiceErr_NoMemory;
    case AVAHI_ERR_INVALID_DOMAIN_NAME:
    case AVAHI_ERR_INVALID_SERVICE_TYPE:
    case AVAHI_ERR_INVALID_INTERFACE:
    case AVAHI_ERR_INVALID_PROTOCOL:
    case AVAHI_ERR_INVALID_FLAGS:
      return kDNSServiceErr_BadParam;
    default:  // no daemon, the connection lost, ...
      return kDNSServiceErr_Unknown;
  }
}

AvahiRef *FromRef(DNSServiceRef ref) { return reinterpret_cast<AvahiRef *>(ref); }
DNSServiceRef ToRef(AvahiRef *ref) { return reinterpret_cast<DNSServiceRef>(ref); }

// Under the reference's mutex.
void Signal(AvahiRef *ref) {
  // At most one byte waits in the socket, however many replies are queued. If send fails,
  // signalled stays false and the next reply tries again.
  if (ref->signalled) return;
  const char byte = 0;
  ref->signalled = send(ref->wake[1], &byte, 1, MSG_DONTWAIT) == 1;
}

// Under the reference's mutex.
void Drain(AvahiRef *ref) {
  char byte;
  while (recv(ref->wake[0], &byte, 1, MSG_DONTWAIT) >= 0) {
  }
  ref->signalled = false;
}

void CloseWake(AvahiRef *ref) {
  for (int fd : ref->wake) {
    if (fd >= 0) close(fd);
  }
}

// Poll thread.
void Queue(AvahiRef *ref, Reply reply) {
  // The reply is added and signalled under one lock, so ProcessResult cannot drain the socket in
  // between and leave a reply with no signal.
  std::lock_guard<std::mutex> hold(ref->mutex);
  ref->replies.push_back(std::move(reply));
  Signal(ref);
}

void Fail(AvahiRef *ref, DNSServiceErrorType error) {
  std::lock_guard<std::mutex> hold(ref->mutex);
  if (ref->failure == kDNSServiceErr_NoError) ref->failure = error;
  Signal(ref);
}

// Avahi's names come without the final dot that dns_sd's have: "local" becomes "local.", "local."
// stays as it is, and null or empty text gives ".".
std::string Dotted(const char *text) {
  std::string dotted = text ? text : "";
  if (dotted.empty() || dotted.back() != '.') dotted += '.';
  return dotted;
}

// Avahi marks an unspecified interface with -1, dns_sd with 0.
uint32_t InterfaceIndex(AvahiIfIndex interface) { return interface < 0 ? 0 : static_cast<uint32_t>(interface); }

AvahiIfIndex AvahiInterface(uint32_t interfaceIndex) {
  return interfaceIndex == 0 ? AVAHI_IF_UNSPEC : static_cast<AvahiIfIndex>(interfaceIndex);
}

// Under the poll lock (the poll thread, or avahi_client_new's caller): a
// failed connection fails every reference made on it.
void ClientChanged(AvahiClient *client, AvahiClientState state, void *) {
  if (state != AVAHI_CLIENT_FAILURE) return;
  DNSServiceErrorType error = FromAvahiError(avahi_client_errno(client));
  for (AvahiRef *ref = gRefs; ref; ref = ref->next) {
    // Compared with the client passed in, not with gClient, since avahi_client_new can call this
    // before it returns and gClient is set.
    if (ref->client == client) Fail(ref, error);
  }
}

void ServiceFound(AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol, AvahiBrowserEvent event,
                  const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *context) {
  auto *ref = static_cast<AvahiRef *>(context);
  // Other events, such as the end of the cached results, queue nothing. A removal is queued with
  // flags 0.
  if (event == AVAHI_BROWSER_NEW || event == AVAHI_BROWSER_REMOVE) {
    Queue(ref, {event == AVAHI_BROWSER_NEW ? DNSServiceFlags{kDNSServiceFlagsAdd} : 0, InterfaceIndex(interface), name ? name : "",
                Dotted(type), Dotted(domain), 0, 0, {}});
  } else if (event == AVAHI_BROWSER_FAILURE) {
    Fail(ref, FromAvahiError(avahi_client_errno(avahi_service_browser_get_client(browser))));
  }
}

void RecordFound(AvahiRecordBrowser *browser, AvahiIfIndex interface, AvahiProtocol, AvahiBrowserEvent event,
                 const char *name, uint16_t rrclass, uint16_t rrtype, const void *rdata, size_t size,
                 AvahiLookupResultFlags, void *context) {
  auto *ref = static_cast<AvahiRef *>(context);
  // ProcessResult passes the length as 16 bits, so a record of more than 65535 bytes is skipped.
  if ((event == AVAHI_BROWSER_NEW || event == AVAHI_BROWSER_REMOVE) && size <= UINT16_MAX) {
    const auto *bytes = static_cast<const uint8_t *>(rdata);
    Queue(ref, {event == AVAHI_BROWSER_NEW ? DNSServiceFlags{kDNSServiceFlagsAdd} : 0, InterfaceIndex(interface), name ? name : "",
                "", "", rrtype, rrclass, std::vector<uint8_t>(bytes, bytes + size)});
  } else if (event == AVAHI_BROWSER_FAILURE) {
    Fail(ref, FromAvahiError(avahi_client_errno(avahi_record_browser_get_client(browser))));
  }
}

// Under the poll lock: the connection, made again when it failed. The
// browsers of a failed connection go with it.
DNSServiceErrorType Connect() {
  if (gClient && avahi_client_get_state(gClient) != AVAHI_CLIENT_FAILURE) return kDNSServiceErr_NoError;
  if (gClient) {
    for (AvahiRef *ref = gRefs; ref; ref = ref->next) {
      if (ref->client != gClient) continue;
      // avahi_client_free also frees the client's browsers, so RefDeallocate must not find them
      // here. Clearing client keeps these references from matching a new connection that lands at
      // the same address.
      ref->client = nullptr;
      ref->serviceBrowser = nullptr;
      ref->recordBrowser = nullptr;
    }
    avahi_client_free(gClient);
    gClient = nullptr;
  }
  int error = 0;
  gClient = avahi_client_new(avahi_threaded_poll_get(gPoll), static_cast<AvahiClientFlags>(0), ClientChanged,
                             nullptr, &error);
  return gClient ? kDNSServiceErr_NoError : FromAvahiError(error);
}

// Takes over ref: it is either listed and handed out or deleted here. make creates the browser and
// returns false if Avahi gave none.
template <typename Make>
DNSServiceErrorType Start(DNSServiceRef *outRef, AvahiRef *ref, Make make) {
  std::call_once(gPollOnce, StartPoll);
  const bool paired = socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ref->wake) == 0;
  DNSServiceErrorType error = gPoll && paired ? kDNSServiceErr_NoError : kDNSServiceErr_NoMemory;
  if (error == kDNSServiceErr_NoError) {
    // Held from connecting until the reference is listed, so the poll thread cannot report a lost
    // connection while the new reference is missing from gRefs.
    PollLock hold;
    error = Connect();
    if (error == kDNSServiceErr_NoError && !make(ref)) error = FromAvahiError(avahi_client_errno(gClient));
    if (error == kDNSServiceErr_NoError) {
      ref->client = gClient;
      ref->listed = true;
      ref->next = gRefs;
      if (gRefs) gRefs->previous = ref;
      gRefs = ref;
    }
  }
  if (error != kDNSServiceErr_NoError) {
    CloseWake(ref);
    delete ref;
    return error;
  }
  *outRef = ToRef(ref);
  return kDNSServiceErr_NoError;
}

DNSServiceErrorType Browse(DNSServiceRef *outRef, DNSServiceFlags, uint32_t interfaceIndex, const char *regtype,
                           const char *domain, DNSServiceBrowseReply callback, void *context) {
  if (!outRef || !regtype || !callback) return kDNSServiceErr_BadParam;
  auto *ref = new (std::nothrow) AvahiRef;
  if (!ref) return kDNSServiceErr_NoMemory;
  // ProcessResult tells a browse from a query by whether this callback is set.
  ref->browseCallback = callback;
  ref->context = context;
  return Start(outRef, ref, [&](AvahiRef *started) {
    started->serviceBrowser =
        avahi_service_browser_new(gClient, AvahiInterface(interfaceIndex), AVAHI_PROTO_UNSPEC, regtype, domain,
                                  static_cast<AvahiLookupFlags>(0), ServiceFound, started);
    return started->serviceBrowser != nullptr;
  });
}

DNSServiceErrorType QueryRecord(DNSServiceRef *outRef, DNSServiceFlags, uint32_t interfaceIndex, const char *fullname,
                                uint16_t rrtype, uint16_t rrclass, DNSServiceQueryRecordReply callback,
                                void *context) {
  if (!outRef || !fullname || !callback) return kDNSServiceErr_BadParam;
  auto *ref = new (std::nothrow) AvahiRef;
  if (!ref) return kDNSServiceErr_NoMemory;
  ref->queryCallback = callback;
  ref->context = context;
  return Start(outRef, ref, [&](AvahiRef *started) {
    // Avahi wants the class before the type, the reverse of this function's parameters.
    started->recordBrowser =
        avahi_record_browser_new(gClient, AvahiInterface(interfaceIndex), AVAHI_PROTO_UNSPEC, fullname, rrclass,
                                 rrtype, static_cast<AvahiLookupFlags>(0), RecordFound, started);
    return started->recordBrowser != nullptr;
  });
}

DNSServiceErrorType ProcessResult(DNSServiceRef serviceRef) {
  AvahiRef *ref = FromRef(serviceRef);
  if (!ref) return kDNSServiceErr_BadReference;
  Reply reply;
  {
    std::lock_guard<std::mutex> hold(ref->mutex);
    if (ref->replies.empty()) {
      // Reported only after the queued replies: with two replies and a failure, the first two
      // calls deliver and the third returns the error. The socket is not drained then, so it stays
      // readable and later calls return the same error.
      if (ref->failure != kDNSServiceErr_NoError) return ref->failure;
      Drain(ref);
      return kDNSServiceErr_NoError;
    }
    // Moved out so that the callback runs without the mutex, which is destroyed with the reference
    // if the callback deallocates it.
    reply = std::move(ref->replies.front());
    ref->replies.pop_front();
    if (ref->replies.empty() && ref->failure == kDNSServiceErr_NoError) Drain(ref);
  }
  // The callback may deallocate the reference.
  if (ref->browseCallback) {
    ref->browseCallback(serviceRef, reply.flags, reply.interfaceIndex, kDNSServiceErr_NoError, reply.name.c_str(),
                        reply.type.c_str(), reply.domain.c_str(), ref->context);
  } else {
    ref->queryCallback(serviceRef, reply.flags, reply.interfaceIndex, kDNSServiceErr_NoError, reply.name.c_str(),
                       reply.rrtype, reply.rrclass, static_cast<uint16_t>(reply.rdata.size()), reply.rdata.data(), 0,
                       ref->context);
  }
  return kDNSServiceErr_NoError;
}

int RefSockFD(DNSServiceRef serviceRef) {
  AvahiRef *ref = FromRef(serviceRef);
  return ref ? ref->wake[0] : -1;
}

void RefDeallocate(DNSServiceRef serviceRef) {
  AvahiRef *ref = FromRef(serviceRef);
  if (!ref) return;
  if (ref->listed) {
    PollLock hold;
    // Once the browsers are freed under the poll lock, Avahi can no longer call back with this
    // reference, so closing and deleting it below needs no lock. Both pointers are null if Connect
    // replaced the connection. Replies still queued are dropped.
    if (ref->serviceBrowser) avahi_service_browser_free(ref->serviceBrowser);
    if (ref->recordBrowser) avahi_record_browser_free(ref->recordBrowser);
    if (ref->previous) {
      ref->previous->next = ref->next;
    } else {
      gRefs = ref->next;
    }
    if (ref->next) ref->next->previous = ref->previous;
  }
  CloseWake(ref);
  delete ref;
}

}  // namespace

// The entries are positional and have to follow the order of the struct's members.
const TallyhoDNSSDFunctions kTallyhoAvahiFunctions = {
    Browse, QueryRecord, ProcessResult, RefSockFD, RefDeallocate,
};
