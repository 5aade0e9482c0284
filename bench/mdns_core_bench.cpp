// The multicast DNS core on its own, with a platform that only counts what
// it sends: a burst of responses received and cached, an hour of querying on
// the virtual clock, and a burst of queries answered from registered records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_questions.h"
#include "platform/sync/sync_clock.h"

namespace {

// Feeds the core ready-made datagrams or virtual time and measures what it spends on them, with no
// sockets involved. Each round builds its own Core, which ties together a platform, the cache
// storage and one interface, so no round sees the cache or the records of the one before. The two
// benchmarks that hand datagrams to mDNSCoreReceive keep building and teardown out of the timed
// part. The two on the virtual clock move it themselves and call mDNS_Execute to have the due work
// done.
constexpr int kBurst = 500;
constexpr uint32_t kUnits = 1024;

// The context is the sent counter of the Core that owns the platform; returning no error tells the
// core that the datagram went out.
int32_t CountSend(mDNS *m, const MDNSMessage *, const uint8_t *, MDNSInterfaceID, const MDNSAddress *, MDNSPort) {
  (*static_cast<uint64_t *>(m->platform->context))++;
  return kMDNSNoErr;
}

// Reports the platform ready from within initialisation, so that the constructor of Core can
// register its interface straight afterwards.
int32_t StartAtOnce(mDNS *m) {
  mDNSCoreInitComplete(m, kMDNSNoErr);
  return kMDNSNoErr;
}

// Holds pointers into itself: the platform points at sent, and the interface's ID is its own
// address. It must therefore stay where it was built; the unique_ptr member and the declared
// destructor leave it neither copyable nor movable.
struct Core {
  uint64_t sent = 0;
  MDNSPlatform platform{StartAtOnce, nullptr, CountSend, true, &sent};
  std::unique_ptr<mDNS> m = std::make_unique<mDNS>();
  std::vector<CacheUnit> units = std::vector<CacheUnit>(kUnits);
  NetworkInterfaceInfo iface{};

  Core() {
    mDNSCore_Initialize(m.get(), &platform, units.data(), kUnits, nullptr, nullptr);
    iface.interfaceID = &iface;
    iface.address = MDNSAddress{kMDNSAddressIPv4, {192, 168, 7, 10}};
    iface.mask = MDNSAddress{kMDNSAddressIPv4, {255, 255, 255, 0}};
    mDNS_RegisterInterface(m.get(), &iface, false);
  }
  ~Core() {
    // The interface is taken out before the core is closed; the cache units and the platform,
    // being members, outlast both calls.
    mDNS_DeregisterInterface(m.get(), &iface);
    mDNS_Close(m.get());
  }
};

void NoAnswers(mDNS *, CoreQuestion *, const MDNSRecord *, int) {}

void StartQuestion(mDNS *m, CoreQuestion *q, const char *name) {
  memset(q, 0, sizeof *q);
  MDNSNameFromText(&q->qname, name);
  q->qtype = kRRTypePTR;
  q->qclass = kRRClassIN;
  q->callback = NoAnswers;
  mDNS_StartQuery(m, q);
}

// One response per instance of _ipp._tcp.local., in network order.
std::vector<std::vector<uint8_t>> BurstOfResponses() {
  std::vector<std::vector<uint8_t>> burst;
  auto msg = std::make_unique<MDNSMessage>();
  auto record = std::make_unique<MDNSLargeRecord>();
  for (int i = 0; i < kBurst; i++) {
    memset(record.get(), 0, sizeof *record);
    record->storage.capacity = kMaxRDataSize;
    record->r.rdata = &record->storage;
    MDNSNameFromText(&record->r.name, "_ipp._tcp.local.");
    record->r.rrtype = kRRTypePTR;
    record->r.rrclass = kRRClassIN;
    // The 500 PTR records share one name and differ only in their target, Printer 0 to Printer
    // 499, so none is a repeat of another.
    std::string target = "Printer " + std::to_string(i) + "._ipp._tcp.local.";
    MDNSNameFromText(&record->storage.u.name, target.c_str());
    MDNSSetRData(&record->r, &record->storage, 0);
    MDNSMessage_Init(&msg->h, 0, kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
    uint8_t *end = PutResourceRecordTTL(msg.get(), msg->data, &msg->h.answerCount, &record->r, kRRClassIN, 4500,
                                        msg->data + kMDNSNormalMessageData);
    MDNSMessage_CountsToNetwork(&msg->h);
    burst.emplace_back(reinterpret_cast<const uint8_t *>(msg.get()), static_cast<const uint8_t *>(end));
  }
  return burst;
}

void BM_ReceiveAndCacheBurst(benchmark::State &state) {
  std::vector<std::vector<uint8_t>> burst = BurstOfResponses();
  MDNSAddress source{kMDNSAddressIPv4, {192, 168, 7, 20}};
  MDNSAddress group{kMDNSAddressIPv4, {224, 0, 0, 251}};
  MDNSPort port{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  auto copy = std::make_unique<MDNSMessage>();
  for (auto _ : state) {
    state.PauseTiming();
    auto core = std::make_unique<Core>();
    CoreQuestion browse;
    StartQuestion(core->m.get(), &browse, "_ipp._tcp.local.");
    mDNS_Execute(core->m.get());
    state.ResumeTiming();
    for (const std::vector<uint8_t> &datagram : burst) {
      // The core is given a writable message, so it gets a copy and the burst stays unchanged for
      // the next round.
      memcpy(copy.get(), datagram.data(), datagram.size());
      mDNSCoreReceive(core->m.get(), copy.get(), reinterpret_cast<const uint8_t *>(copy.get()) + datagram.size(),
                      &source, port, &group, port, &core->iface);
    }
    state.PauseTiming();
    mDNS_StopQuery(core->m.get(), &browse);
    core.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_ReceiveAndCacheBurst);

void BM_HourOfQuerying(benchmark::State &state) {
  SyncClock_InstallVirtual();
  constexpr int kQuestions = 16;
  constexpr int32_t kHour = 3600 * 1000;
  for (auto _ : state) {
    auto core = std::make_unique<Core>();
    CoreQuestion questions[kQuestions];
    for (int i = 0; i < kQuestions; i++) {
      std::string name = "_s" + std::to_string(i) + "._tcp.local.";
      StartQuestion(core->m.get(), &questions[i], name.c_str());
    }
    int32_t start = mDNS_TimeNow(core->m.get());
    for (;;) {
      int32_t next = mDNS_Execute(core->m.get());
      int32_t now = mDNS_TimeNow(core->m.get());
      if (now - start >= kHour) break;
      // The clock jumps straight to the next due time: with next 40 ms ahead it moves 40. A time
      // already reached gives 0 or less, which is raised to 1, or the clock would stand still and
      // the loop might never end.
      int32_t step = next - now;
      SyncClock_Advance(static_cast<uint64_t>(step < 1 ? 1 : step));
    }
    benchmark::DoNotOptimize(core->sent);
    for (CoreQuestion &q : questions) mDNS_StopQuery(core->m.get(), &q);
  }
  SyncClock_RemoveVirtual();
}
BENCHMARK(BM_HourOfQuerying);

// Queries for one of 100 registered service types each, answered (after
// their delay) by one run of the scheduler.
void BM_AnswerBurstOfQueries(benchmark::State &state) {
  SyncClock_InstallVirtual();
  constexpr int kTypes = 100;
  MDNSAddress source{kMDNSAddressIPv4, {192, 168, 7, 20}};
  MDNSAddress group{kMDNSAddressIPv4, {224, 0, 0, 251}};
  MDNSPort port{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  std::vector<std::vector<uint8_t>> queries;
  auto msg = std::make_unique<MDNSMessage>();
  for (int i = 0; i < kBurst; i++) {
    // Each type is asked for five times: queries 7, 107, 207, 307 and 407 all name _s7.
    std::string type = "_s" + std::to_string(i % kTypes) + "._tcp.local.";
    MDNSName qname;
    MDNSNameFromText(&qname, type.c_str());
    MDNSMessage_Init(&msg->h, 0, 0, 0);
    uint8_t *end = MDNSPutQuestion(msg.get(), msg->data, msg->data + kMDNSNormalMessageData, &qname, kRRTypePTR,
                                   kRRClassIN);
    MDNSMessage_CountsToNetwork(&msg->h);
    queries.emplace_back(reinterpret_cast<const uint8_t *>(msg.get()), static_cast<const uint8_t *>(end));
  }
  auto copy = std::make_unique<MDNSMessage>();
  for (auto _ : state) {
    state.PauseTiming();
    auto core = std::make_unique<Core>();
    std::vector<AuthRecord> records(kTypes);
    for (int i = 0; i < kTypes; i++) {
      // Setup comes first, since the instance name is written below through the record's rdata
      // pointer.
      mDNS_SetupAuthRecord(&records[i], nullptr, kRRTypePTR, 0, kRecordKindShared, nullptr, nullptr);
      std::string type = "_s" + std::to_string(i) + "._tcp.local.";
      std::string instance = "Printer." + type;
      MDNSNameFromText(&records[i].resrec.name, type.c_str());
      MDNSNameFromText(&records[i].resrec.rdata->u.name, instance.c_str());
      mDNS_Register(core->m.get(), &records[i]);
    }
    SyncClock_Advance(600 * 1000);  // past the announcements
    mDNS_Execute(core->m.get());
    state.ResumeTiming();
    for (const std::vector<uint8_t> &datagram : queries) {
      memcpy(copy.get(), datagram.data(), datagram.size());
      mDNSCoreReceive(core->m.get(), copy.get(), reinterpret_cast<const uint8_t *>(copy.get()) + datagram.size(),
                      &source, port, &group, port, &core->iface);
    }
    // Moves the clock past the delay of the answers, so that the one run below finds them due.
    SyncClock_Advance(200);
    mDNS_Execute(core->m.get());
    state.PauseTiming();
    // The records are withdrawn and the core destroyed while the vector still exists; at the end
    // of the scope the vector would go first, having been declared after the core.
    for (AuthRecord &rr : records) mDNS_Deregister(core->m.get(), &rr);
    core.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  SyncClock_RemoveVirtual();
}
BENCHMARK(BM_AnswerBurstOfQueries);

}  // namespace
