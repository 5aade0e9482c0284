// A scripted dns_sd for tests of the DNS-SD client manager, installed
// through its function table for the lifetime of the object.
//
// Every reference has a socket pair: a reply queued on it makes its socket
// readable, and DNSServiceProcessResult takes one reply and calls the
// reference's callback with it. Replies scripted with Answer are queued on
// every query for that name and type when it starts. Thread-safe.
#pragma once

#include <dns_sd.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/dnssd/dns_sd_calls.h"

struct FakeDNSSDReply {
  DNSServiceFlags flags = kDNSServiceFlagsAdd;
  uint32_t interfaceIndex = 1;
  DNSServiceErrorType error = kDNSServiceErr_NoError;
  // Browse replies.
  std::string name;
  std::string type = "_wendock._tcp.";
  std::string domain = "local.";
  // Query replies.
  uint16_t rrtype = 0;
  uint16_t rrclass = 1;
  std::vector<uint8_t> rdata;
};

struct FakeDNSSDCall {
  bool browse;
  DNSServiceFlags flags;
  uint32_t interfaceIndex;
  std::string name;  // the browsed type, or the queried name
  uint16_t rrtype;
  uint16_t rrclass;
};

class FakeDNSSD {
 public:
  FakeDNSSD();
  ~FakeDNSSD();
  FakeDNSSD(const FakeDNSSD &) = delete;
  FakeDNSSD &operator=(const FakeDNSSD &) = delete;

  // The first live reference for the name (browsed type or queried name) and
  // record type (0 for a browse), on the interface when one is given, or -1
  // when there is none.
  int Find(const std::string &name, uint16_t rrtype, uint32_t interfaceIndex = UINT32_MAX) const;
  // Queues a reply on the live reference; false when it does not exist.
  bool Reply(int ref, const FakeDNSSDReply &reply);
  // Replies queued on every later query of the name and type.
  void Answer(const std::string &name, uint16_t rrtype, const FakeDNSSDReply &reply);
  void ClearAnswers();
  // The next DNSServiceProcessResult of the reference fails with error.
  void FailNextProcess(int ref, DNSServiceErrorType error);
  // The next browses of the type fail with these errors, one each, in order
  // (each one still counted among the calls).
  void FailNextBrowses(const std::string &type, std::vector<DNSServiceErrorType> errors);
  // The next record queries fail with these errors, one each, in order
  // (each one still counted among the calls).
  void FailNextQueries(std::vector<DNSServiceErrorType> errors);

  // From now on DNSServiceProcessResult delivers every queued reply of the
  // reference at once, as a real library does with a full socket buffer.
  void DeliverAllPerProcess() { batch_ = true; }

  std::vector<FakeDNSSDCall> Calls() const;
  // Live references of the name and record type.
  int CountLive(const std::string &name, uint16_t rrtype) const;
  // References made and not yet deallocated.
  int LiveCount() const;
  // Replies queued on live references, and those taken but not yet handed
  // to their callbacks.
  int PendingCount() const;
  // Replies handed to callbacks so far (counted when the callback returned).
  int DeliveredCount() const;

  // TXT rdata from items ("k=v"); SRV rdata (priority and weight 0);
  // a DNS wire name from a dotted text.
  static std::vector<uint8_t> TXT(const std::vector<std::string> &items);
  static std::vector<uint8_t> SRV(uint16_t port, const std::string &target);
  static std::vector<uint8_t> WireName(const std::string &dotted);
  // A and AAAA rdata from an address text.
  static std::vector<uint8_t> IPv4(const char *text);
  static std::vector<uint8_t> IPv6(const char *text);

  struct Ref;

 private:
  static DNSServiceErrorType Browse(DNSServiceRef *ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                    const char *regtype, const char *domain, DNSServiceBrowseReply callback,
                                    void *context);
  static DNSServiceErrorType QueryRecord(DNSServiceRef *ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                         const char *fullname, uint16_t rrtype, uint16_t rrclass,
                                         DNSServiceQueryRecordReply callback, void *context);
  static DNSServiceErrorType ProcessResult(DNSServiceRef ref);
  static int RefSockFD(DNSServiceRef ref);
  static void RefDeallocate(DNSServiceRef ref);

  Ref *Make(bool browse, const std::string &name, uint16_t rrtype);
  void Queue(Ref *ref, const FakeDNSSDReply &reply);

  mutable std::mutex mutex_;
  std::vector<Ref *> refs_;  // every reference made, by index; freed ones stay listed
  std::vector<FakeDNSSDCall> calls_;
  struct Scripted {
    std::string name;
    uint16_t rrtype;
    FakeDNSSDReply reply;
  };
  std::vector<Scripted> answers_;
  std::string failingType_;
  std::vector<DNSServiceErrorType> browseFailures_;
  std::vector<DNSServiceErrorType> queryFailures_;
  bool batch_ = false;
  int delivered_ = 0;
  int handing_ = 0;  // taken by ProcessResult, callbacks not yet returned
};

// Serves the calling thread's message queue (the main queue's thread) until
// done() is true; false when that did not happen within the real-time bound.
bool PumpMainQueueUntil(const std::function<bool()> &done, int realTimeoutMs = 60000);
