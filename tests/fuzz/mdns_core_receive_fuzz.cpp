// Received datagrams through the multicast DNS core: responses are cached
// and delivered to two questions and checked against the core's own records
// (a shared PTR, a unique SRV registered again after each conflict, the
// host's address records), queries are answered from those records, the
// scheduler runs after each datagram, and the cache never holds more units
// than its pool. The first byte picks the source (on or off the local subnet)
// and whether it came to the group.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_host_names.h"
#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_questions.h"

namespace {

constexpr uint32_t kUnits = 64;

int32_t Discard(mDNS *, const MDNSMessage *, const uint8_t *, MDNSInterfaceID, const MDNSAddress *, MDNSPort) {
  return kMDNSNoErr;
}

int32_t StartAtOnce(mDNS *m) {
  mDNSCoreInitComplete(m, kMDNSNoErr);
  return kMDNSNoErr;
}

void Ignore(mDNS *, CoreQuestion *, const MDNSRecord *, int) {}

void RegisterAgain(mDNS *m, AuthRecord *rr, int32_t status) {
  if (status != kMDNSNameConflictErr) return;
  rr->resrec.kind = kRecordKindUnique;
  mDNS_Register_internal(m, rr);
}

struct Core {
  MDNSPlatform platform{StartAtOnce, nullptr, Discard, true, nullptr};
  mDNS m;
  CacheUnit units[kUnits];
  NetworkInterfaceInfo iface{};
  CoreQuestion browse{};
  CoreQuestion any{};
  AuthRecord ptr;
  AuthRecord srv;

  Core() {
    mDNSCore_Initialize(&m, &platform, units, kUnits, kMDNSInitAdvertiseLocalAddresses, nullptr, nullptr);
    iface.interfaceID = &iface;
    iface.address = MDNSAddress{kMDNSAddressIPv4, {192, 168, 7, 10}};
    iface.mask = MDNSAddress{kMDNSAddressIPv4, {255, 255, 255, 0}};
    mDNS_RegisterInterface(&m, &iface, false);
    MDNSLabelFromText(&m.hostLabel, "fuzzhost");
    mDNS_SetFQDN(&m);
    Ask(&browse, "_ipp._tcp.local.", kRRTypePTR);
    Ask(&any, "local.", kRRTypeANY);
    mDNS_SetupAuthRecord(&ptr, nullptr, kRRTypePTR, 0, kRecordKindShared, nullptr, nullptr);
    MDNSNameFromText(&ptr.resrec.name, "_ipp._tcp.local.");
    MDNSNameFromText(&ptr.resrec.rdata->u.name, "Fuzz._ipp._tcp.local.");
    mDNS_Register(&m, &ptr);
    mDNS_SetupAuthRecord(&srv, nullptr, kRRTypeSRV, 0, kRecordKindUnique, RegisterAgain, nullptr);
    MDNSNameFromText(&srv.resrec.name, "Fuzz._ipp._tcp.local.");
    srv.resrec.rdata->u.srv.port = 631;
    srv.hostTarget = true;
    mDNS_Register(&m, &srv);
  }
  void Ask(CoreQuestion *q, const char *name, uint16_t qtype) {
    MDNSNameFromText(&q->qname, name);
    q->qtype = qtype;
    q->qclass = kRRClassIN;
    q->callback = Ignore;
    mDNS_StartQuery(&m, q);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Core *core = new Core;
  if (size < 1 || size - 1 > sizeof(MDNSMessage)) return 0;
  uint8_t how = data[0];
  // A block of exactly the datagram's size, so that a read past it is caught.
  std::vector<uint8_t> block(data + 1, data + size);
  auto *msg = reinterpret_cast<MDNSMessage *>(block.data());
  MDNSAddress source{kMDNSAddressIPv4, {192, 168, static_cast<uint8_t>((how & 1) != 0 ? 7 : 8), 20}};
  MDNSAddress group{kMDNSAddressIPv4, {224, 0, 0, 251}};
  MDNSAddress unicast = core->iface.address;
  MDNSPort port{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  if (block.size() >= kMDNSHeaderSize) {
    mDNSCoreReceive(&core->m, msg, block.data() + block.size(), &source, port, (how & 2) != 0 ? &group : &unicast,
                    port, &core->iface);
  }
  mDNS_Execute(&core->m);
  if (core->m.cacheUnitsUsed > kUnits) abort();
  return 0;
}
