#include "tests/support/mdns_sim_link.h"

#include <algorithm>
#include <cstring>

#include "platform/sync/sync_clock.h"

namespace {
constexpr uint64_t kNsPerMs = 1000000;
}  // namespace

struct MDNSSimLink::Host {
  MDNSSimLink *link;
  size_t index;
  mDNS core;
  MDNSPlatform platform;
  NetworkInterfaceInfo iface;
  std::vector<CacheUnit> units;
};

namespace {

int32_t StartAtOnce(mDNS *m) {
  mDNSCoreInitComplete(m, kMDNSNoErr);
  return kMDNSNoErr;
}

}  // namespace

MDNSSimLink::MDNSSimLink(size_t hosts, uint32_t cacheUnits, bool unicastRepliesPossible, MDNSStatusCallback status)
    : startNs_(SyncClock_Now()) {
  for (size_t i = 0; i < hosts; i++) {
    auto host = std::make_unique<Host>();
    host->link = this;
    host->index = i;
    host->platform = MDNSPlatform{StartAtOnce, nullptr, Send, unicastRepliesPossible, host.get()};
    host->units.resize(cacheUnits);
    mDNSCore_Initialize(&host->core, &host->platform, host->units.data(), cacheUnits, status, nullptr);
    host->iface = NetworkInterfaceInfo{};
    host->iface.interfaceID = &host->iface;
    host->iface.address = HostAddress(i);
    host->iface.mask = Address(255, 255, 255, 0);
    mDNS_RegisterInterface(&host->core, &host->iface, false);
    hosts_.push_back(std::move(host));
  }
}

MDNSSimLink::~MDNSSimLink() {
  for (auto &host : hosts_) {
    mDNS_DeregisterInterface(&host->core, &host->iface);
    mDNS_Close(&host->core);
  }
}

mDNS *MDNSSimLink::Core(size_t host) {
  return &hosts_[host]->core;
}

MDNSInterfaceID MDNSSimLink::Interface(size_t host) {
  return &hosts_[host]->iface;
}

MDNSAddress MDNSSimLink::Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  MDNSAddress address{kMDNSAddressIPv4, {a, b, c, d}};
  return address;
}

MDNSAddress MDNSSimLink::HostAddress(size_t host) {
  return Address(192, 168, 7, static_cast<uint8_t>(10 + host));
}

uint64_t MDNSSimLink::ElapsedMs() const {
  return (SyncClock_Now() - startNs_) / kNsPerMs;
}

int32_t MDNSSimLink::Send(mDNS *m, const MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID, const MDNSAddress *destination,
                          MDNSPort port) {
  Host *host = static_cast<Host *>(m->platform->context);
  SimDatagram datagram{host->link->ElapsedMs(), host->index, *destination,
                       static_cast<uint16_t>(port.b[0] << 8 | port.b[1]),
                       std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(msg), end)};
  host->link->sent_.push_back(datagram);
  host->link->pending_.push_back(std::move(datagram));
  return kMDNSNoErr;
}

void MDNSSimLink::Deliver(const SimDatagram &datagram) {
  MDNSPort sourcePort{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  for (auto &host : hosts_) {
    if (host->index == datagram.host) continue;
    auto copy = std::make_unique<MDNSMessage>();
    memcpy(copy.get(), datagram.bytes.data(), datagram.bytes.size());
    const uint8_t *end = reinterpret_cast<const uint8_t *>(copy.get()) + datagram.bytes.size();
    MDNSAddress source = HostAddress(datagram.host);
    MDNSPort port{{static_cast<uint8_t>(datagram.port >> 8), static_cast<uint8_t>(datagram.port)}};
    mDNSCoreReceive(&host->core, copy.get(), end, &source, sourcePort, &datagram.destination, port, &host->iface);
  }
}

void MDNSSimLink::Inject(const MDNSMessage &msg, const uint8_t *end, const MDNSAddress &source, uint16_t sourcePort,
                         const MDNSAddress &destination) {
  size_t size = static_cast<size_t>(end - reinterpret_cast<const uint8_t *>(&msg));
  MDNSPort fromPort{{static_cast<uint8_t>(sourcePort >> 8), static_cast<uint8_t>(sourcePort)}};
  MDNSPort toPort{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  for (auto &host : hosts_) {
    bool multicast = memcmp(destination.ip, kMDNSGroupIPv4, sizeof kMDNSGroupIPv4) == 0;
    if (!multicast && memcmp(destination.ip, host->iface.address.ip, 4) != 0) continue;
    auto copy = std::make_unique<MDNSMessage>();
    memcpy(copy.get(), &msg, size);
    MDNSMessage_CountsToNetwork(&copy->h);
    const uint8_t *copyEnd = reinterpret_cast<const uint8_t *>(copy.get()) + size;
    mDNSCoreReceive(&host->core, copy.get(), copyEnd, &source, fromPort, &destination, toPort, &host->iface);
  }
}

void MDNSSimLink::RunFor(uint64_t ms) {
  uint64_t endNs = SyncClock_Now() + ms * kNsPerMs;
  for (;;) {
    int64_t wait = INT64_MAX;
    for (auto &host : hosts_) {
      int32_t next = mDNS_Execute(&host->core);
      int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(next) - static_cast<uint32_t>(mDNS_TimeNow(&host->core)));
      wait = std::min<int64_t>(wait, std::max<int32_t>(delta, 1));
    }
    if (!pending_.empty()) {
      std::vector<SimDatagram> batch = std::move(pending_);
      pending_.clear();
      for (const SimDatagram &datagram : batch) Deliver(datagram);
      continue;  // the receivers may have new work now
    }
    uint64_t now = SyncClock_Now();
    if (now >= endNs) return;
    uint64_t step = std::min<uint64_t>(static_cast<uint64_t>(wait) * kNsPerMs, endNs - now);
    SyncClock_Advance((step + kNsPerMs - 1) / kNsPerMs);
  }
}

std::unique_ptr<SimMessage> ReadSimDatagram(const SimDatagram &datagram) {
  auto read = std::make_unique<SimMessage>();
  memcpy(&read->msg, datagram.bytes.data(), datagram.bytes.size());
  MDNSMessage_CountsToHost(&read->msg.h);
  read->end = reinterpret_cast<const uint8_t *>(&read->msg) + datagram.bytes.size();
  return read;
}
