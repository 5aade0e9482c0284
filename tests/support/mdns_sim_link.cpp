/*
 * Simulates a network link by connecting several multicast DNS cores through queues in memory.
 * Each core calls Send, which logs the datagram and queues it; RunFor executes the cores, delivers
 * the queue through Deliver and Receive, and advances the virtual clock to the next event. Inject
 * bypasses the queue and hands a crafted message to the hosts at once, but their answers still
 * wait for RunFor to deliver them. The platform context of each core points to its Host, which
 * leads the static callbacks back to the link.
 */
#include "tests/support/mdns_sim_link.h"

#include <algorithm>
#include <cstring>

#include "core/mdns/mdns_host_names.h"
#include "core/mdns/mdns_names.h"
#include "platform/sync/sync_clock.h"

namespace {
constexpr uint64_t kNsPerMs = 1000000;
}  // namespace

// The core is given pointers to platform, the interface entries and units, so a Host must stay at
// one address and units must not be resized after set-up. Holding hosts by unique_ptr lets hosts_
// grow without moving them.
struct MDNSSimLink::Host {
  MDNSSimLink *link;
  size_t index;
  mDNS core;
  MDNSPlatform platform;
  NetworkInterfaceInfo iface;
  NetworkInterfaceInfo iface6;  // the same interface's IPv6 entry
  bool ipv6;
  bool open;
  uint64_t stoppedAtMs;
  size_t sentBeforeStop;
  std::vector<CacheUnit> units;
};

namespace {

int32_t StartAtOnce(mDNS *m) {
  // Reports completion from within the start callback, so no later event is needed to finish
  // start-up.
  mDNSCoreInitComplete(m, kMDNSNoErr);
  return kMDNSNoErr;
}

bool SameAddress(const MDNSAddress &a, const MDNSAddress &b) {
  // An IPv4 address fills only the first 4 bytes; the rest are not compared.
  return a.type == b.type && memcmp(a.ip, b.ip, a.type == kMDNSAddressIPv4 ? 4 : 16) == 0;
}

MDNSPort PortOf(uint16_t number) {
  // High byte first, as on the wire: 5353 is 0x14E9 and becomes 0x14, 0xE9.
  return MDNSPort{{static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)}};
}

}  // namespace

MDNSSimLink::MDNSSimLink(size_t hosts, uint32_t cacheUnits, bool unicastRepliesPossible, MDNSStatusCallback status)
    : MDNSSimLink(hosts, cacheUnits, MDNSSimOptions{unicastRepliesPossible, status, 0, false}) {}

MDNSSimLink::MDNSSimLink(size_t hosts, uint32_t cacheUnits, const MDNSSimOptions &options)
    : startNs_(SyncClock_Now()) {
  for (size_t i = 0; i < hosts; i++) {
    auto host = std::make_unique<Host>();
    host->link = this;
    host->index = i;
    host->ipv6 = options.ipv6;
    host->open = true;
    host->platform = MDNSPlatform{StartAtOnce, Stop, Send, options.unicastRepliesPossible, host.get()};
    host->units.resize(cacheUnits);
    mDNSCore_Initialize(&host->core, &host->platform, host->units.data(), cacheUnits, options.initFlags,
                        options.status, nullptr);
    host->iface.interfaceID = &host->iface;
    host->iface.address = HostAddress(i);
    host->iface.mask = Address(255, 255, 255, 0);
    mDNS_RegisterInterface(&host->core, &host->iface, false);
    if (options.ipv6) {
      // Both entries carry the address of iface as their ID, which marks them as one interface.
      // Receive passes the same ID for either family.
      host->iface6.interfaceID = &host->iface;
      host->iface6.address = HostAddressIPv6(i);
      host->iface6.mask = MDNSAddress{kMDNSAddressIPv6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
      mDNS_RegisterInterface(&host->core, &host->iface6, false);
    }
    hosts_.push_back(std::move(host));
  }
}

MDNSSimLink::~MDNSSimLink() {
  for (auto &host : hosts_) {
    // Closing can call back into Send and Stop, which use sent_ and pending_. It is done in the
    // destructor's body because those members are still alive here.
    if (host->open) mDNS_Close(&host->core);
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
  // The last byte holds hosts up to index 245; host 2 is 192.168.7.12.
  return Address(192, 168, 7, static_cast<uint8_t>(10 + host));
}

MDNSAddress MDNSSimLink::HostAddressIPv6(size_t host) {
  return MDNSAddress{kMDNSAddressIPv6, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(0x10 + host)}};
}

MDNSAddress MDNSSimLink::GroupIPv4() {
  MDNSAddress group{kMDNSAddressIPv4, {}};
  memcpy(group.ip, kMDNSGroupIPv4, sizeof kMDNSGroupIPv4);
  return group;
}

MDNSAddress MDNSSimLink::GroupIPv6() {
  MDNSAddress group{kMDNSAddressIPv6, {}};
  memcpy(group.ip, kMDNSGroupIPv6, sizeof kMDNSGroupIPv6);
  return group;
}

uint64_t MDNSSimLink::ElapsedMs() const {
  return (SyncClock_Now() - startNs_) / kNsPerMs;
}

int32_t MDNSSimLink::Send(mDNS *m, const MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID,
                          const MDNSAddress *destination, MDNSPort port) {
  Host *host = static_cast<Host *>(m->platform->context);
  // The bytes are copied, as the message is the core's own buffer. Delivery waits for RunFor, so
  // no receiving core is entered while the sender is still inside its call.
  SimDatagram datagram{host->link->ElapsedMs(), host->index, *destination,
                       static_cast<uint16_t>(port.b[0] << 8 | port.b[1]),
                       std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(msg), end)};
  host->link->sent_.push_back(datagram);
  host->link->pending_.push_back(std::move(datagram));
  return kMDNSNoErr;
}

void MDNSSimLink::Stop(mDNS *m) {
  Host *host = static_cast<Host *>(m->platform->context);
  host->stoppedAtMs = host->link->ElapsedMs();
  // Taken before the interfaces are deregistered, so anything sent from then on lies at or after
  // this index in Sent(). It counts datagrams of all hosts, and only those since the last
  // ClearSent.
  host->sentBeforeStop = host->link->sent_.size();
  if (host->ipv6) mDNS_DeregisterInterface(m, &host->iface6);
  mDNS_DeregisterInterface(m, &host->iface);
}

void MDNSSimLink::Close(size_t host) {
  // Cleared first, so the host receives nothing more and the destructor does not close it again.
  // What it sends while closing is still queued for the others.
  hosts_[host]->open = false;
  mDNS_Close(&hosts_[host]->core);
}

uint64_t MDNSSimLink::StoppedAtMs(size_t host) const {
  return hosts_[host]->stoppedAtMs;
}

size_t MDNSSimLink::SentBeforeStop(size_t host) const {
  return hosts_[host]->sentBeforeStop;
}

void MDNSSimLink::SetHostLabel(size_t host, const char *label) {
  mDNS *m = Core(host);
  mDNS_Lock(m);
  MDNSLabelFromText(&m->hostLabel, label);
  mDNS_Unlock(m);
  mDNS_SetFQDN(m);
}

void MDNSSimLink::Receive(Host *host, const MDNSMessage &msg, size_t size, const MDNSAddress &source,
                          uint16_t sourcePort, const MDNSAddress &destination, bool countsInHostOrder) {
  bool multicast = SameAddress(destination, GroupIPv4()) || SameAddress(destination, GroupIPv6());
  bool v6 = destination.type == kMDNSAddressIPv6;
  if (!host->open || (v6 && !host->ipv6)) return;
  // iface6 is read only for an IPv6 destination, and the check above has already turned away hosts
  // without that entry.
  if (!multicast && !SameAddress(destination, v6 ? host->iface6.address : host->iface.address)) return;
  // Each host gets its own copy, since the conversion below changes the header and must not reach
  // the next host. size must not exceed an MDNSMessage.
  auto copy = std::make_unique<MDNSMessage>();
  memcpy(copy.get(), &msg, size);
  if (countsInHostOrder) MDNSMessage_CountsToNetwork(&copy->h);
  const uint8_t *end = reinterpret_cast<const uint8_t *>(copy.get()) + size;
  mDNSCoreReceive(&host->core, copy.get(), end, &source, PortOf(sourcePort), &destination, PortOf(kMDNSPort),
                  &host->iface);
}

void MDNSSimLink::Deliver(const SimDatagram &datagram) {
  if (datagram.port != kMDNSPort) return;  // to a client, not to a core
  const Host &sender = *hosts_[datagram.host];
  // The source is the sender's address in the destination's family.
  MDNSAddress source = datagram.destination.type == kMDNSAddressIPv6 ? sender.iface6.address : sender.iface.address;
  const auto &msg = *reinterpret_cast<const MDNSMessage *>(datagram.bytes.data());
  for (auto &host : hosts_) {
    // A sender does not hear its own multicast.
    if (host->index == datagram.host) continue;
    Receive(host.get(), msg, datagram.bytes.size(), source, kMDNSPort, datagram.destination, false);
  }
}

void MDNSSimLink::Inject(const MDNSMessage &msg, const uint8_t *end, const MDNSAddress &source, uint16_t sourcePort,
                         const MDNSAddress &destination) {
  size_t size = static_cast<size_t>(end - reinterpret_cast<const uint8_t *>(&msg));
  // No host is skipped as the sender, and the message does not appear in Sent().
  for (auto &host : hosts_) Receive(host.get(), msg, size, source, sourcePort, destination, true);
}

void MDNSSimLink::RunFor(uint64_t ms) {
  uint64_t endNs = SyncClock_Now() + ms * kNsPerMs;
  for (;;) {
    int64_t wait = INT64_MAX;
    for (auto &host : hosts_) {
      if (!host->open) continue;
      int32_t next = mDNS_Execute(&host->core);
      // Subtracting as unsigned keeps the difference right when the 32-bit time wraps: next 5 and
      // now 0xFFFFFFFB give 10.
      int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(next) - static_cast<uint32_t>(mDNS_TimeNow(&host->core)));
      // At least 1, so that an event already due still moves the clock on.
      wait = std::min<int64_t>(wait, std::max<int32_t>(delta, 1));
    }
    if (!pending_.empty()) {
      // The queue is emptied before delivery because receivers may send at once, and that would
      // grow the vector being walked.
      std::vector<SimDatagram> batch = std::move(pending_);
      pending_.clear();
      for (const SimDatagram &datagram : batch) Deliver(datagram);
      continue;  // the receivers may have new work now
    }
    uint64_t now = SyncClock_Now();
    // Checked only after the cores have run and the queue is empty, so events due exactly at the
    // end are handled, and RunFor(0) still delivers what is waiting.
    if (now >= endNs) return;
    // With no open host, wait is still INT64_MAX; the product wraps to 2^64 - 1000000, which is
    // still large, so the step is the time left.
    uint64_t step = std::min<uint64_t>(static_cast<uint64_t>(wait) * kNsPerMs, endNs - now);
    // Rounded up to whole milliseconds: 2500000 ns advances 3 ms. Rounding down could advance by 0
    // and repeat the loop forever.
    SyncClock_Advance((step + kNsPerMs - 1) / kNsPerMs);
  }
}

std::unique_ptr<SimMessage> ReadSimDatagram(const SimDatagram &datagram) {
  auto read = std::make_unique<SimMessage>();
  memcpy(&read->msg, datagram.bytes.data(), datagram.bytes.size());
  MDNSMessage_CountsToHost(&read->msg.h);
  // end points into the returned object, so it is valid only while that object lives, and a copied
  // SimMessage would still point into the first one.
  read->end = reinterpret_cast<const uint8_t *>(&read->msg) + datagram.bytes.size();
  return read;
}
