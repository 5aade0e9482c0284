// Announcing a disk "Office" through the scripted dns_sd (FakeDNSSD) to a
// disk browser that runs on the calling thread's main queue.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_dnssd.h"

class DiskAnnouncer {
 public:
  static constexpr uint16_t kA = 1;
  static constexpr uint16_t kTXT = 16;
  static constexpr uint16_t kSRV = 33;
  static constexpr char kHost[] = "office.local.";
  static constexpr char kType[] = "_wdisk._tcp.";

  explicit DiskAnnouncer(FakeDNSSD *fake) : fake_(fake) {}

  static std::string FullName(const std::string &name) {
    char text[kDNSServiceMaxDomainName];
    EXPECT_EQ(DNSServiceConstructFullName(text, name.c_str(), kType, "local."), 0);
    return text;
  }

  // The browse adds or removes "Office" on the interface.
  void Browse(bool add, uint32_t interfaceIndex) {
    FakeDNSSDReply reply;
    reply.flags = add ? kDNSServiceFlagsAdd : 0;
    reply.interfaceIndex = interfaceIndex;
    reply.name = "Office";
    reply.type = kType;
    ASSERT_TRUE(fake_->Reply(fake_->Find("_wdisk._tcp", 0), reply));
    Settle();
  }

  // A record answers the live query of the name on the interface (added,
  // or with flags 0 removed).
  void Answer(const std::string &name, uint16_t rrtype, std::vector<uint8_t> rdata, uint32_t interfaceIndex,
              DNSServiceFlags flags = kDNSServiceFlagsAdd) {
    FakeDNSSDReply reply;
    reply.flags = flags;
    reply.rrtype = rrtype;
    reply.rdata = std::move(rdata);
    reply.interfaceIndex = interfaceIndex;
    int ref = fake_->Find(name, rrtype, interfaceIndex);
    ASSERT_GE(ref, 0) << name << " " << rrtype;
    ASSERT_TRUE(fake_->Reply(ref, reply));
    Settle();
  }

  // "Office" announced with its SRV (port 445), TXT and, unless null, A record.
  void Announce(uint32_t interfaceIndex, const char *address, const std::vector<std::string> &txt) {
    Browse(true, interfaceIndex);
    Answer(FullName("Office"), kSRV, FakeDNSSD::SRV(445, kHost), interfaceIndex);
    Answer(FullName("Office"), kTXT, FakeDNSSD::TXT(txt), interfaceIndex);
    if (address) Answer(kHost, kA, FakeDNSSD::IPv4(address), interfaceIndex);
  }

 private:
  void Settle() { ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_->PendingCount() == 0; })); }

  FakeDNSSD *fake_;
};
