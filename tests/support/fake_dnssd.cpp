/*
 * Replaces the dns_sd functions with a table whose browses and queries are answered by the test.
 * An operation becomes a Ref with a socket pair: queueing a reply writes a byte that wakes the
 * client, whose ProcessResult call then takes the reply and runs the callback. The table's
 * functions are static and find the object through gFake, so one fake can be in use at a time. The
 * mutex guards the shared lists and counters and is released during callbacks. Refs stay allocated
 * until the destructor, which keeps their indexes valid.
 */
#include "tests/support/fake_dnssd.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include <gtest/gtest.h>

#include "platform/msg/msg_queue.h"

namespace {
FakeDNSSD *gFake = nullptr;
constexpr int kTearDownWaitMs = 10000;
}  // namespace

// Deallocation by the client clears live and closes the sockets but keeps the memory, so a late
// ProcessResult can still read the Ref and answer with a bad-reference error.
struct FakeDNSSD::Ref {
  int index;
  bool browse;
  bool live;
  std::string name;
  uint16_t rrtype;
  uint32_t interfaceIndex;
  int fds[2];  // [0] watched by the client, [1] written per reply
  DNSServiceBrowseReply browseCallback;
  DNSServiceQueryRecordReply queryCallback;
  void *context;
  std::deque<FakeDNSSDReply> replies;
  DNSServiceErrorType failNext;
};

namespace {
FakeDNSSD::Ref *AsFake(DNSServiceRef ref) {
  return reinterpret_cast<FakeDNSSD::Ref *>(ref);
}
}  // namespace

FakeDNSSD::FakeDNSSD() {
  static const TallyhoDNSSDFunctions functions = {Browse, QueryRecord, ProcessResult, RefSockFD, RefDeallocate};
  // Set before the table is installed, because its functions use gFake without checking it.
  gFake = this;
  TallyhoDNSSD_Install(&functions);
}

FakeDNSSD::~FakeDNSSD() {
  // A reference cancelled late (on a worker thread, or by a message still
  // queued) must reach this table, never the daemon connection's.
  if (!PumpMainQueueUntil([this] { return LiveCount() == 0; }, kTearDownWaitMs)) {
    ADD_FAILURE() << LiveCount() << " dns_sd references were never deallocated";
  }
  // The table goes before gFake is cleared, the reverse of the constructor's order, so no call
  // through it meets a null pointer.
  TallyhoDNSSD_Install(nullptr);
  gFake = nullptr;
  for (Ref *ref : refs_) {
    // A Ref that is no longer live had its sockets closed in RefDeallocate; closing the numbers
    // again could hit descriptors opened since.
    if (ref->live) {
      close(ref->fds[0]);
      close(ref->fds[1]);
    }
    delete ref;
  }
}

// Called with the mutex held. The index is the Ref's position in refs_, which holds as nothing is
// removed from the list while the fake is in use.
FakeDNSSD::Ref *FakeDNSSD::Make(bool browse, const std::string &name, uint16_t rrtype) {
  auto *ref = new Ref{};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ref->fds) != 0) {
    delete ref;
    return nullptr;
  }
  ref->browse = browse;
  ref->live = true;
  ref->name = name;
  ref->rrtype = rrtype;
  ref->index = static_cast<int>(refs_.size());
  refs_.push_back(ref);
  return ref;
}

// Called with the mutex held. One byte per reply keeps the client's socket readable for as long as
// replies remain.
void FakeDNSSD::Queue(Ref *ref, const FakeDNSSDReply &reply) {
  ref->replies.push_back(reply);
  char byte = 1;
  (void)!write(ref->fds[1], &byte, 1);
}

DNSServiceErrorType FakeDNSSD::Browse(DNSServiceRef *out, DNSServiceFlags flags, uint32_t interfaceIndex,
                                      const char *regtype, const char *, DNSServiceBrowseReply callback,
                                      void *context) {
  std::lock_guard<std::mutex> lock(gFake->mutex_);
  // Recorded before the failure check, so attempts that fail show up in Calls() too.
  gFake->calls_.push_back({true, flags, interfaceIndex, regtype, 0, 0});
  // Browses for other types neither fail nor use up an error; the errors are spent in order, one
  // per matching browse.
  if (!gFake->browseFailures_.empty() && gFake->failingType_ == regtype) {
    DNSServiceErrorType error = gFake->browseFailures_.front();
    gFake->browseFailures_.erase(gFake->browseFailures_.begin());
    return error;
  }
  Ref *ref = gFake->Make(true, regtype, 0);
  if (!ref) return kDNSServiceErr_NoMemory;
  ref->browseCallback = callback;
  ref->context = context;
  *out = reinterpret_cast<DNSServiceRef>(ref);
  return kDNSServiceErr_NoError;
}

DNSServiceErrorType FakeDNSSD::QueryRecord(DNSServiceRef *out, DNSServiceFlags flags, uint32_t interfaceIndex,
                                           const char *fullname, uint16_t rrtype, uint16_t rrclass,
                                           DNSServiceQueryRecordReply callback, void *context) {
  std::lock_guard<std::mutex> lock(gFake->mutex_);
  gFake->calls_.push_back({false, flags, interfaceIndex, fullname, rrtype, rrclass});
  if (!gFake->queryFailures_.empty()) {
    DNSServiceErrorType error = gFake->queryFailures_.front();
    gFake->queryFailures_.erase(gFake->queryFailures_.begin());
    return error;
  }
  Ref *ref = gFake->Make(false, fullname, rrtype);
  if (!ref) return kDNSServiceErr_NoMemory;
  ref->interfaceIndex = interfaceIndex;
  ref->queryCallback = callback;
  ref->context = context;
  // Matching scripted answers are queued at once, in the order they were added, but their
  // callbacks wait until the client calls ProcessResult.
  for (const Scripted &answer : gFake->answers_) {
    if (answer.name == fullname && answer.rrtype == rrtype) gFake->Queue(ref, answer.reply);
  }
  *out = reinterpret_cast<DNSServiceRef>(ref);
  return kDNSServiceErr_NoError;
}

// Works in two steps: it takes replies off the queue under the lock, then runs the callbacks
// without it.
DNSServiceErrorType FakeDNSSD::ProcessResult(DNSServiceRef sdRef) {
  Ref *ref = AsFake(sdRef);
  std::deque<FakeDNSSDReply> replies;
  {
    std::lock_guard<std::mutex> lock(gFake->mutex_);
    if (!ref->live) return kDNSServiceErr_BadReference;
    // The error is returned once, and replies already queued stay for a later call.
    if (ref->failNext != kDNSServiceErr_NoError) {
      DNSServiceErrorType error = ref->failNext;
      ref->failNext = kDNSServiceErr_NoError;
      return error;
    }
    do {
      char byte;
      // The queue is checked before the read, which would block on an empty socket. With three
      // replies queued, batch mode takes all three; otherwise one is taken and two bytes keep the
      // socket readable.
      if (ref->replies.empty() || read(ref->fds[0], &byte, 1) != 1) break;
      replies.push_back(ref->replies.front());
      ref->replies.pop_front();
    } while (gFake->batch_);
    // Replies that have left the queue but whose callbacks still run are counted here, so
    // PendingCount() does not drop to zero too early.
    gFake->handing_ += static_cast<int>(replies.size());
  }
  // The callbacks may deallocate other references: no lock held.
  for (const FakeDNSSDReply &reply : replies) {
    // A callback may deallocate this very reference; the loop can go on because the Ref's memory
    // remains.
    if (ref->browse) {
      ref->browseCallback(sdRef, reply.flags, reply.interfaceIndex, reply.error, reply.name.c_str(),
                          reply.type.c_str(), reply.domain.c_str(), ref->context);
    } else {
      // A query's callback gets the name that was asked for, while a browse's gets the name in the
      // reply. 120 is the record's time to live in seconds.
      ref->queryCallback(sdRef, reply.flags, reply.interfaceIndex, reply.error, ref->name.c_str(), reply.rrtype,
                         reply.rrclass, static_cast<uint16_t>(reply.rdata.size()), reply.rdata.data(), 120,
                         ref->context);
    }
  }
  std::lock_guard<std::mutex> lock(gFake->mutex_);
  gFake->delivered_ += static_cast<int>(replies.size());
  gFake->handing_ -= static_cast<int>(replies.size());
  return kDNSServiceErr_NoError;
}

int FakeDNSSD::RefSockFD(DNSServiceRef ref) {
  return AsFake(ref)->fds[0];
}

void FakeDNSSD::RefDeallocate(DNSServiceRef sdRef) {
  std::lock_guard<std::mutex> lock(gFake->mutex_);
  Ref *ref = AsFake(sdRef);
  // A repeated deallocation does nothing, so the sockets are closed once.
  if (!ref->live) return;
  ref->live = false;
  close(ref->fds[0]);
  close(ref->fds[1]);
}

// Returns the oldest live match, or -1. UINT32_MAX accepts any interface; a browse is found by its
// service type with rrtype 0.
int FakeDNSSD::Find(const std::string &name, uint16_t rrtype, uint32_t interfaceIndex) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Ref *ref : refs_) {
    if (ref->live && ref->name == name && ref->rrtype == rrtype &&
        (interfaceIndex == UINT32_MAX || ref->interfaceIndex == interfaceIndex)) {
      return ref->index;
    }
  }
  return -1;
}

bool FakeDNSSD::Reply(int index, const FakeDNSSDReply &reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes the -1 of a failed Find, and a reference the client has since deallocated, as a plain
  // false.
  if (index < 0 || index >= static_cast<int>(refs_.size()) || !refs_[index]->live) return false;
  Queue(refs_[index], reply);
  return true;
}

void FakeDNSSD::Answer(const std::string &name, uint16_t rrtype, const FakeDNSSDReply &reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Applies to queries started later; those already open do not get it.
  answers_.push_back({name, rrtype, reply});
}

void FakeDNSSD::ClearAnswers() {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.clear();
}

void FakeDNSSD::FailNextProcess(int index, DNSServiceErrorType error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Unlike Reply, an index out of range throws here. The byte written below wakes the client so
  // that it calls ProcessResult and meets the error.
  Ref *ref = refs_.at(index);
  ref->failNext = error;
  char byte = 1;
  (void)!write(ref->fds[1], &byte, 1);
}

void FakeDNSSD::FailNextBrowses(const std::string &type, std::vector<DNSServiceErrorType> errors) {
  std::lock_guard<std::mutex> lock(mutex_);
  failingType_ = type;
  // Replaces errors left from an earlier call instead of adding to them.
  browseFailures_ = std::move(errors);
}

void FakeDNSSD::FailNextQueries(std::vector<DNSServiceErrorType> errors) {
  std::lock_guard<std::mutex> lock(mutex_);
  queryFailures_ = std::move(errors);
}

std::vector<FakeDNSSDCall> FakeDNSSD::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

int FakeDNSSD::DeliveredCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delivered_;
}

int FakeDNSSD::CountLive(const std::string &name, uint16_t rrtype) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const Ref *ref : refs_) count += ref->live && ref->name == name && ref->rrtype == rrtype ? 1 : 0;
  return count;
}

int FakeDNSSD::LiveCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const Ref *ref : refs_) count += ref->live ? 1 : 0;
  return count;
}

int FakeDNSSD::PendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = handing_;
  // Replies left on a deallocated reference are not counted, as they can no longer be delivered.
  for (const Ref *ref : refs_) count += ref->live ? static_cast<int>(ref->replies.size()) : 0;
  return count;
}

std::vector<uint8_t> FakeDNSSD::TXT(const std::vector<std::string> &items) {
  std::vector<uint8_t> bytes;
  for (const std::string &item : items) {
    // A length byte precedes each item, which may thus have at most 255 bytes: "a=1" becomes 03 61
    // 3D 31.
    bytes.push_back(static_cast<uint8_t>(item.size()));
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  return bytes;
}

std::vector<uint8_t> FakeDNSSD::IPv4(const char *text) {
  std::vector<uint8_t> bytes(4);
  inet_pton(AF_INET, text, bytes.data());
  return bytes;
}

std::vector<uint8_t> FakeDNSSD::IPv6(const char *text) {
  std::vector<uint8_t> bytes(16);
  inet_pton(AF_INET6, text, bytes.data());
  return bytes;
}

// Writes labels with a length byte before each and a zero at the end: "a.local" becomes 01 61 05
// 6C 6F 63 61 6C 00. A trailing dot gives the same bytes, and an empty name just the zero.
std::vector<uint8_t> FakeDNSSD::WireName(const std::string &dotted) {
  std::vector<uint8_t> bytes;
  size_t start = 0;
  while (start < dotted.size()) {
    size_t dot = dotted.find('.', start);
    if (dot == std::string::npos) dot = dotted.size();
    bytes.push_back(static_cast<uint8_t>(dot - start));
    bytes.insert(bytes.end(), dotted.begin() + static_cast<std::ptrdiff_t>(start),
                 dotted.begin() + static_cast<std::ptrdiff_t>(dot));
    start = dot + 1;
  }
  bytes.push_back(0);
  return bytes;
}

std::vector<uint8_t> FakeDNSSD::SRV(uint16_t port, const std::string &target) {
  // Priority and weight are zero, then the port with its high byte first: 5009 gives 13 91.
  std::vector<uint8_t> bytes = {0, 0, 0, 0, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
  std::vector<uint8_t> name = WireName(target);
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

bool PumpMainQueueUntil(const std::function<bool()> &done, int realTimeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
  for (;;) {
    ProcessPendingMessages(nullptr);
    // Checked after the messages ran and before the deadline, so the condition is tested at least
    // once even with a timeout of 0.
    if (done()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd item{GetMessageWakeFd(), POLLIN, 0};
    // Sleeps until a message arrives, but for 100 ms at most, so a change made by another thread
    // without a message is still noticed.
    poll(&item, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
  }
}
