/*
 * Runs the mDNS core's responder on a simulated link under a virtual clock and checks what it
 * sends, when it sends it and which statuses it reports. A test builds records with the fixture's
 * helpers, registers them with one host's core, lets time pass with RunFor and injects queries or
 * responses, by default as a further host at .99. The datagrams the link kept are then decoded
 * into Seen values and filtered by host, name and type. Cores work on the tests' own record
 * objects, so a link has to be gone, or its host closed, before the records registered with it are
 * freed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_host_names.h"
#include "core/mdns/mdns_questions.h"
#include "core/mdns/mdns_responses.h"
#include "tests/core/mdns/mdns_test_records.h"
#include "tests/support/mdns_sim_link.h"
#include "tests/support/virtual_clock.h"

namespace {

// Being different from kMDNSPort is what marks a query as legacy: its reply goes back to this port
// by unicast, with the query's id and question.
constexpr uint16_t kLegacyPort = 5300;

// One resource record copied out of a datagram, so that it stays valid after the parser's buffer
// is reused.
struct SeenRecord {
  std::string name;
  uint16_t type;
  // Decode sets this when the parsed record has the kind kRecordKindVerified.
  bool cacheFlush;
  uint32_t ttl;
  // In the form RDataOf gives: text for A, PTR and SRV, the raw bytes for other types.
  std::string rdata;
};

// A datagram a core sent, read back.
struct Seen {
  uint64_t timeMs;
  // Index of the sending host on the link, the same number that SentBy takes.
  size_t host;
  MDNSAddress destination;
  uint16_t port;
  uint16_t id;
  // The first flag byte, which is enough to tell a response from a query.
  uint8_t flags0;
  std::vector<MDNSQuestionFields> questions;
  std::vector<SeenRecord> answers;
  std::vector<SeenRecord> authorities;
  std::vector<SeenRecord> additionals;

  bool IsResponse() const { return (flags0 & kMDNSFlagsResponse) != 0; }
  // Compares names as exact text, so case counts and the final dot has to be there.
  bool Has(const std::vector<SeenRecord> &section, const std::string &name, uint16_t type) const {
    for (const SeenRecord &r : section) {
      if (r.name == name && r.type == type) return true;
    }
    return false;
  }
  bool Answers(const std::string &name, uint16_t type) const { return Has(answers, name, type); }
};

std::string RDataOf(const MDNSRecord &rr) {
  const RDataForms &u = rr.rdata->u;
  switch (rr.rrtype) {
    case kRRTypeA:
      return std::to_string(u.ipv4[0]) + "." + std::to_string(u.ipv4[1]) + "." + std::to_string(u.ipv4[2]) + "." +
             std::to_string(u.ipv4[3]);
    case kRRTypePTR: return NameToText(u.name);
    case kRRTypeSRV: return std::to_string(u.srv.port) + " " + NameToText(u.srv.target);
    default: return std::string(reinterpret_cast<const char *>(u.data), rr.rdlength);
  }
}

// Walks the message with a single pointer: the questions first, then the three record sections in
// wire order, each starting where the one before ended. A null from the parser stops all remaining
// loops.
Seen Decode(const SimDatagram &datagram) {
  auto read = ReadSimDatagram(datagram);
  const MDNSMessage &msg = read->msg;
  // The id is big-endian on the wire: the bytes 0x12 and 0x34 give 0x1234.
  Seen seen{datagram.timeMs, datagram.host, datagram.destination, datagram.port,
            static_cast<uint16_t>(msg.h.id[0] << 8 | msg.h.id[1]), msg.h.flags[0], {}, {}, {}, {}};
  const uint8_t *ptr = msg.data;
  for (uint16_t i = 0; i < msg.h.questionCount && ptr != nullptr; i++) {
    MDNSQuestionFields q;
    ptr = MDNSGetQuestion(&msg, ptr, read->end, &q);
    if (ptr != nullptr) seen.questions.push_back(q);
  }
  // One parse buffer serves all records, which is why each is copied into its section before the
  // next is read.
  auto large = std::make_unique<MDNSLargeRecord>();
  for (auto [count, section] : {std::pair{msg.h.answerCount, &seen.answers},
                                std::pair{msg.h.authorityCount, &seen.authorities},
                                std::pair{msg.h.additionalCount, &seen.additionals}}) {
    for (uint16_t i = 0; i < count && ptr != nullptr; i++) {
      ptr = GetLargeResourceRecord(&msg, ptr, read->end, nullptr, large.get());
      if (ptr == nullptr) break;
      const MDNSRecord &r = large->r;
      section->push_back({NameToText(r.name), r.rrtype, r.kind == kRecordKindVerified, r.ttl, RDataOf(r)});
    }
  }
  // EXPECT rather than ASSERT, since an ASSERT can't be used in a function that returns a value.
  // The caller still gets what was read up to the bad spot.
  EXPECT_NE(ptr, nullptr) << "malformed datagram";
  return seen;
}

// A record owned by a test, with what its callback was told and when.
struct Owned {
  // The core is given this member's address at registration and changes the record in place, for
  // example its kind once probing succeeds. An Owned must therefore not move while registered.
  AuthRecord rr;
  // Pairs of link time in milliseconds and status, in the order the callbacks came.
  std::vector<std::pair<uint64_t, int32_t>> statuses;
  // Not owned; RecordStatus reads the time from it, so it has to be the link the record is
  // registered on.
  MDNSSimLink *link;
};

// The default record callback. NewRecord passes the Owned as the context, which is how the status
// finds its way back to it.
void RecordStatus(mDNS *, AuthRecord *rr, int32_t status) {
  auto *owner = static_cast<Owned *>(rr->context);
  owner->statuses.emplace_back(owner->link->ElapsedMs(), status);
}

// A global, since CoreStatus gets no context of its own. The hosts of a link share it, so an entry
// doesn't tell which core reported it.
std::vector<int32_t> gCoreStatuses;

void CoreStatus(mDNS *, int32_t status) {
  gCoreStatuses.push_back(status);
}

// Gives each test a fresh two-host link; tests that need other hosts, options or a clean state per
// case call MakeLink again.
class MDNSCoreResponding : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    gCoreStatuses.clear();
    MakeLink(2);
  }
  // The link goes before the records, because its cores may still point at records a test left
  // registered.
  void TearDown() override {
    link_.reset();
    owned_.clear();
    VirtualClockTest::TearDown();
  }

  // Replaces the link and frees all records made so far, so pointers from PTR, A, TXT or SRV are
  // dangling afterwards. Records have to be created after this call, as they take the current
  // link. Any status callback in the options is overwritten.
  void MakeLink(size_t hosts, MDNSSimOptions options = {}) {
    link_.reset();
    owned_.clear();
    options.status = CoreStatus;
    link_ = std::make_unique<MDNSSimLink>(hosts, kUnits, options);
    // Past the random send suppression that registering an interface sets.
    link_->RunFor(1000);
  }

  static constexpr uint32_t kUnits = 256;

  // Makes a record that stays owned by the fixture; the pointer is good until owned_ is cleared.
  // The callers fill in the rdata. A TTL of 0 would be replaced by the type's default in
  // mDNS_SetupAuthRecord.
  Owned *NewRecord(const char *name, uint16_t type, uint8_t kind, uint32_t ttl = 4500,
                   MDNSInterfaceID interfaceID = nullptr) {
    // Held through a unique_ptr so that the record keeps its address when the vector grows.
    owned_.push_back(std::make_unique<Owned>());
    Owned *o = owned_.back().get();
    o->link = link_.get();
    mDNS_SetupAuthRecord(&o->rr, interfaceID, type, ttl, kind, RecordStatus, o);
    o->rr.resrec.name = NameFromText(name);
    return o;
  }
  Owned *PTR(const char *name, const char *target, uint8_t kind = kRecordKindShared, uint32_t ttl = 4500) {
    Owned *o = NewRecord(name, kRRTypePTR, kind, ttl);
    o->rr.resrec.rdata->u.name = NameFromText(target);
    return o;
  }
  Owned *A(const char *name, std::initializer_list<uint8_t> ip, uint8_t kind = kRecordKindUnique) {
    Owned *o = NewRecord(name, kRRTypeA, kind, 120);
    // Copies as many bytes as the list has, so the list must hold exactly the four of an IPv4
    // address.
    std::copy(ip.begin(), ip.end(), o->rr.resrec.rdata->u.ipv4);
    o->rr.resrec.rdlength = 4;
    return o;
  }
  // Takes the data in wire form, each string led by its length: "\x04rp=x" is one string of four
  // characters in five bytes. The bytes go into the record's inline storage and must fit there;
  // larger data needs an RDataStore of its own, as in the message cap test.
  Owned *TXT(const char *name, const std::string &bytes, uint8_t kind = kRecordKindShared) {
    Owned *o = NewRecord(name, kRRTypeTXT, kind);
    memcpy(o->rr.resrec.rdata->u.data, bytes.data(), bytes.size());
    o->rr.resrec.rdlength = static_cast<uint16_t>(bytes.size());
    return o;
  }
  Owned *SRV(const char *name, uint16_t port, const char *target) {
    Owned *o = NewRecord(name, kRRTypeSRV, kRecordKindUnique, 120);
    o->rr.resrec.rdata->u.srv.port = port;
    o->rr.resrec.rdata->u.srv.target = NameFromText(target);
    return o;
  }
  int32_t Register(Owned *o, size_t host = 0) { return mDNS_Register(link_->Core(host), &o->rr); }

  // Everything the host sent, read back.
  std::vector<Seen> SentBy(size_t host) {
    // Covers the time since the last ClearSent. Every call decodes the datagrams anew, so a
    // malformed one is reported each time.
    std::vector<Seen> seen;
    for (const SimDatagram &d : link_->Sent()) {
      if (d.host == host) seen.push_back(Decode(d));
    }
    return seen;
  }
  // Times of the host's responses that answer name/type.
  std::vector<uint64_t> AnswerTimes(size_t host, const char *name, uint16_t type) {
    // There is one entry for each datagram, not for each round: an announcement sent to both the
    // IPv4 and the IPv6 group counts twice, and a unicast reply counts as well.
    std::vector<uint64_t> times;
    for (const Seen &s : SentBy(host)) {
      if (s.IsResponse() && s.Answers(name, type)) times.push_back(s.timeMs);
    }
    return times;
  }
  // Times of the host's probes for name.
  std::vector<uint64_t> ProbeTimes(size_t host, const char *name) {
    std::vector<uint64_t> times;
    for (const Seen &s : SentBy(host)) {
      // A probe is a query that carries the proposed record in its authority section. Only the
      // first authority is looked at, so a probe packed behind another name's record isn't counted
      // here.
      if (!s.IsResponse() && !s.authorities.empty() && s.authorities[0].name == name) times.push_back(s.timeMs);
    }
    return times;
  }

  // A query from a host at .99 (or source:port) to the group of its family
  // (or to destination).
  void Query(const char *name, uint16_t qtype, const std::vector<const MDNSRecord *> &known = {},
             bool truncated = false, bool unicastReply = false, uint16_t port = kMDNSPort, uint16_t id = 0,
             MDNSAddress source = MDNSSimLink::Address(192, 168, 7, 99), MDNSAddress destination = {}) {
    auto msg = std::make_unique<MDNSMessage>();
    MDNSMessage_Init(&msg->h, id, truncated ? kMDNSFlagsTruncated : 0, 0);
    MDNSName qname = NameFromText(name);
    // The top bit of the question's class asks for a unicast reply.
    uint16_t qclass = static_cast<uint16_t>(kRRClassIN | (unicastReply ? kMDNSUnicastResponseBit : 0));
    uint8_t *ptr = MDNSPutQuestion(msg.get(), msg->data, msg->data + kMDNSNormalMessageData, &qname, qtype, qclass);
    // Known answers follow the question in the answer section and keep the TTL set in the record,
    // which is what decides whether they suppress a reply.
    for (const MDNSRecord *rr : known) {
      ptr = PutResourceRecordTTL(msg.get(), ptr, &msg->h.answerCount, rr, rr->rrclass, rr->ttl,
                                 msg->data + kMDNSNormalMessageData);
    }
    // Null means the message didn't fit. The ASSERT leaves only this helper, so the calling test
    // goes on with nothing injected.
    ASSERT_NE(ptr, nullptr);
    // An address without a type stands for the default, the multicast group of the source's
    // family.
    if (destination.type == kMDNSAddressNone) {
      destination = source.type == kMDNSAddressIPv6 ? MDNSSimLink::GroupIPv6() : MDNSSimLink::GroupIPv4();
    }
    link_->Inject(*msg, ptr, source, port, destination);
  }
  // A response from the host at .99.
  void Respond(const std::vector<const MDNSRecord *> &records, bool unique) {
    auto msg = std::make_unique<MDNSMessage>();
    MDNSMessage_Init(&msg->h, 0, kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
    uint8_t *ptr = msg->data;
    for (const MDNSRecord *rr : records) {
      // The cache flush bit claims the name and type for the sender alone, which the conflict
      // tests need. It is set on all records of the message or on none.
      uint16_t rrclass = static_cast<uint16_t>(rr->rrclass | (unique ? kRRClassCacheFlush : 0));
      ptr = PutResourceRecordTTL(msg.get(), ptr, &msg->h.answerCount, rr, rrclass, rr->ttl,
                                 msg->data + kMDNSNormalMessageData);
    }
    ASSERT_NE(ptr, nullptr);
    link_->Inject(*msg, ptr, MDNSSimLink::Address(192, 168, 7, 99), kMDNSPort, MDNSSimLink::GroupIPv4());
  }

  // Declared before link_ because members are destroyed in reverse order: the link goes first here
  // too.
  std::vector<std::unique_ptr<Owned>> owned_;
  std::unique_ptr<MDNSSimLink> link_;
};

// A TTL of 0 asks for the default of the type, 120 s for A, AAAA and SRV and 4500 s for PTR and
// TXT. Other values are kept up to a cap.
TEST_F(MDNSCoreResponding, SetupGivesDefaultAndCappedTTLs) {
  struct Case {
    uint16_t type;
    uint32_t ttl;
    uint32_t expected;
  };
  // The cap 0x7FFFFFFF / 1000 is 2147483 s, the largest TTL whose milliseconds still fit in a
  // signed 32-bit number.
  for (Case c : {Case{kRRTypeA, 0, 120}, Case{kRRTypeAAAA, 0, 120}, Case{kRRTypeSRV, 0, 120},
                 Case{kRRTypePTR, 0, 4500}, Case{kRRTypeTXT, 0, 4500}, Case{kRRTypeA, 7, 7},
                 Case{kRRTypeTXT, 0xFFFFFFFF, 0x7FFFFFFF / 1000}}) {
    SCOPED_TRACE(c.type);
    AuthRecord rr;
    mDNS_SetupAuthRecord(&rr, nullptr, c.type, c.ttl, kRecordKindShared, nullptr, nullptr);
    EXPECT_EQ(rr.resrec.ttl, c.expected);
  }
}

// Each case spoils one field of an otherwise good record after setup. Setting the TTL to 0 has to
// wait until then, because setup itself would turn 0 into the default.
TEST_F(MDNSCoreResponding, RegisterRefusesBadRecords) {
  // Its address serves as the ID of an interface that no core has been told about.
  NetworkInterfaceInfo unknown{};
  struct Case {
    const char *what;
    // A plain function pointer takes only lambdas without captures, so the unknown interface is
    // handed in as an argument.
    void (*spoil)(AuthRecord *rr, NetworkInterfaceInfo *unknown);
    int32_t status;
  };
  // A DNS label has at most 63 bytes, so a leading 64 makes the name invalid. The TXT length byte
  // 9 reaches past the 5 bytes of data.
  const Case cases[] = {
      {"TTL 0", [](AuthRecord *rr, NetworkInterfaceInfo *) { rr->resrec.ttl = 0; }, kMDNSBadParamErr},
      {"interface not registered", [](AuthRecord *rr, NetworkInterfaceInfo *i) { rr->resrec.interfaceID = i; },
       kMDNSBadReferenceErr},
      {"invalid name", [](AuthRecord *rr, NetworkInterfaceInfo *) { rr->resrec.name.bytes[0] = 64; },
       kMDNSInvalidErr},
      {"TXT strings past the length",
       [](AuthRecord *rr, NetworkInterfaceInfo *) { rr->resrec.rdata->u.data[0] = 9; }, kMDNSInvalidErr},
      {"rdata longer than its storage",
       [](AuthRecord *rr, NetworkInterfaceInfo *) { rr->resrec.rdlength = kAuthRecordInlineRData; }, kMDNSInvalidErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Owned *o = TXT("Office._ipp._tcp.local.", std::string("\x04rp=x", 5));
    c.spoil(&o->rr, &unknown);
    EXPECT_EQ(Register(o), c.status);
    // A refusal is told by the return value alone; the callback isn't called.
    EXPECT_TRUE(o->statuses.empty());
  }
  Owned *good = TXT("Office._ipp._tcp.local.", std::string("\x04rp=x", 5));
  ASSERT_EQ(Register(good), kMDNSNoErr);
  EXPECT_EQ(Register(good), kMDNSAlreadyRegisteredErr);
  // A TXT record without data carries one empty string.
  Owned *empty = TXT("Empty._ipp._tcp.local.", "");
  ASSERT_EQ(Register(empty), kMDNSNoErr);
  // Registration changes the caller's record: the length goes from 0 to 1, the single length byte
  // of an empty string.
  EXPECT_EQ(empty->rr.resrec.rdlength, 1);
}

// With registration at time T, probes go out at T+250, T+500 and T+750 ms. The name counts as won
// one probe interval after the last, at T+1000, and both the callback and the first announcement
// come at that moment.
TEST_F(MDNSCoreResponding, UniqueRecordIsProbedThreeTimesThenAnnouncedTenTimes) {
  Owned *o = NewRecord("Office._ipp._tcp.local.", kRRTypeTXT, kRecordKindUnique);
  memcpy(o->rr.resrec.rdata->u.data, "\x04rp=x", 5);
  o->rr.resrec.rdlength = 5;
  uint64_t registered = link_->ElapsedMs();
  ASSERT_EQ(Register(o), kMDNSNoErr);
  // The ten announcements have gaps of 1, 2, 4 up to 256 s, 511 s in all, so the last goes out 512
  // s after registering. The run has to be longer than that to show that no eleventh follows.
  link_->RunFor(600000);
  std::vector<uint64_t> probes = ProbeTimes(0, "Office._ipp._tcp.local.");
  EXPECT_EQ(probes, (std::vector<uint64_t>{registered + 250, registered + 500, registered + 750}));
  for (const Seen &s : SentBy(0)) {
    if (s.IsResponse()) continue;
    ASSERT_EQ(s.questions.size(), 1u);
    // Asking for any type lets every record of that name held elsewhere show up, while the
    // authority section states the data this host wants to use.
    EXPECT_EQ(s.questions[0].qtype, kRRTypeANY);
    ASSERT_EQ(s.authorities.size(), 1u);
    EXPECT_EQ(s.authorities[0].rdata, std::string("\x04rp=x", 5));
  }
  ASSERT_EQ(o->statuses.size(), 1u);
  EXPECT_EQ(o->statuses[0], std::make_pair(registered + 1000, kMDNSNoErr));
  EXPECT_EQ(o->rr.resrec.kind, kRecordKindVerified);
  std::vector<uint64_t> announced = AnswerTimes(0, "Office._ipp._tcp.local.", kRRTypeTXT);
  ASSERT_EQ(announced.size(), 10u);
  EXPECT_EQ(announced[0], registered + 1000);
  // The interval of ½ s doubles after each announcement: 1, 2, 4 ... s apart.
  for (size_t i = 1; i < announced.size(); i++) EXPECT_EQ(announced[i] - announced[i - 1], 1000u << (i - 1)) << i;
  for (const Seen &s : SentBy(0)) {
    if (s.IsResponse()) {
      // The set belongs to this host alone after probing, so receivers may drop older data for it.
      EXPECT_TRUE(s.answers[0].cacheFlush);
    }
  }
}

// More probes than one message holds: the rest go in later rounds.
TEST_F(MDNSCoreResponding, ProbesBeyondOneMessageAreAllSentThreeTimes) {
  std::vector<Owned *> records;
  for (int i = 0; i < 30; i++) {
    std::string name = "Printer number " + std::to_string(i) + "._ipp._tcp.local.";
    // A length byte of 200 and 200 characters make 201 bytes, so the thirty records hold 6030
    // bytes of TXT data before names and headers are counted.
    records.push_back(TXT(name.c_str(), std::string(1, static_cast<char>(200)) + std::string(200, 'x'),
                          kRecordKindUnique));
    ASSERT_EQ(Register(records.back()), kMDNSNoErr);
  }
  link_->RunFor(10000);
  std::vector<Seen> probes;
  for (const Seen &s : SentBy(0)) {
    if (!s.IsResponse()) probes.push_back(s);
  }
  for (Owned *o : records) {
    std::string name = NameToText(o->rr.resrec.name);
    size_t probed = 0;
    // Has looks through the whole authority section and adds 0 or 1 per message. ProbeTimes would
    // miss the records that aren't first in their message.
    for (const Seen &s : probes) probed += s.Has(s.authorities, name, kRRTypeTXT);
    EXPECT_EQ(probed, 3u) << name;
    EXPECT_EQ(o->rr.resrec.kind, kRecordKindVerified) << name;
  }
  // Three messages would do if all thirty records fitted into one.
  EXPECT_GT(probes.size(), 3u);
}

// Shared records need no probing, so success is reported from within the registration call itself,
// long before the first announcement.
TEST_F(MDNSCoreResponding, SharedRecordIsAcknowledgedAtOnceAndAnnouncedUntilItsTTLRunsOut) {
  struct Case {
    uint32_t ttl;
    size_t announcements;  // 1, 2, 4 ... s apart while the next stays within the TTL
  };
  // For a TTL of 10 s the announcements come 0, 1, 3 and 7 s after the first, and a fifth would
  // come at 15 s. For 120 s the seventh comes at 63 s and an eighth would come at 127 s. With 4500
  // s it is the limit of ten that ends them, at 511 s.
  for (Case c : {Case{4500, 10}, Case{120, 7}, Case{10, 4}}) {
    SCOPED_TRACE(c.ttl);
    MakeLink(1);
    Owned *o = PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.", kRecordKindShared, c.ttl);
    uint64_t registered = link_->ElapsedMs();
    ASSERT_EQ(Register(o), kMDNSNoErr);
    ASSERT_EQ(o->statuses.size(), 1u);
    EXPECT_EQ(o->statuses[0], std::make_pair(registered, kMDNSNoErr));
    link_->RunFor(600000);
    std::vector<uint64_t> announced = AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR);
    ASSERT_EQ(announced.size(), c.announcements);
    // After the time three probes take, and half an interval.
    EXPECT_EQ(announced[0], registered + 250 + 750 + 250);
    EXPECT_TRUE(ProbeTimes(0, "_ipp._tcp.local.").empty());
    // Other hosts may hold records of the same name and type, so the bit that would flush them
    // from caches has to stay off.
    for (const Seen &s : SentBy(0)) EXPECT_FALSE(s.answers[0].cacheFlush);
  }
}

// A new family on the interface: records announce again, once when the
// interface is flapping.
TEST_F(MDNSCoreResponding, RecordsAnnounceAgainWhenTheirInterfaceComesBack) {
  struct Case {
    bool flapping;
    size_t announcements;
  };
  for (Case c : {Case{false, 10}, Case{true, 1}}) {
    SCOPED_TRACE(c.flapping);
    MakeLink(1);
    ASSERT_EQ(Register(PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.")), kMDNSNoErr);
    link_->RunFor(600000);
    link_->ClearSent();
    // It has the interface ID the host already uses but an IPv6 address, so the known interface
    // gains a second family and with it a second group.
    NetworkInterfaceInfo ipv6{};
    ipv6.interfaceID = link_->Interface(0);
    ipv6.address = MDNSSimLink::HostAddressIPv6(0);
    ipv6.mask = MDNSAddress{kMDNSAddressIPv6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    ASSERT_EQ(mDNS_RegisterInterface(link_->Core(0), &ipv6, c.flapping), kMDNSNoErr);
    link_->RunFor(600000);
    // Each announcement goes to both groups now.
    EXPECT_EQ(AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR).size(), 2 * c.announcements);
    // The struct lives only for this pass of the loop while the core lasts until the next
    // MakeLink, so it has to be taken back here.
    mDNS_DeregisterInterface(link_->Core(0), &ipv6);
  }
}

// A shared record's answer is held back for a random time, since several hosts may answer the same
// question. A truncated query lengthens the wait so that the rest of its known answers can arrive.
// A unique record has one owner and is answered without delay, truncated or not.
TEST_F(MDNSCoreResponding, AnswersWaitAsTheKindOfRecordAndTheQueryAsk) {
  struct Case {
    const char *what;
    uint8_t kind;
    bool truncated;
    uint64_t earliest;
    uint64_t latest;
  };
  for (Case c : {Case{"shared", kRecordKindShared, false, 20, 120}, Case{"shared, TC", kRecordKindShared, true, 400, 500},
                 Case{"unique", kRecordKindKnownUnique, false, 0, 0},
                 Case{"unique, TC", kRecordKindKnownUnique, true, 0, 0}}) {
    SCOPED_TRACE(c.what);
    // Each round gets a new link and checks the bounds, as the exact delay can't be foretold.
    for (int round = 0; round < 20; round++) {  // the delay is random
      MakeLink(1);
      ASSERT_EQ(Register(PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.", c.kind)), kMDNSNoErr);
      // For the shared record nine announcements are out by 300 s, the ninth at 256.25 s. The next
      // is due at 512.25 s, well clear of the one second watched below.
      link_->RunFor(300000);  // past the announcements
      link_->ClearSent();
      uint64_t asked = link_->ElapsedMs();
      Query("_ipp._tcp.local.", kRRTypePTR, {}, c.truncated);
      link_->RunFor(1000);
      std::vector<uint64_t> answered = AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR);
      ASSERT_EQ(answered.size(), 1u);
      EXPECT_GE(answered[0] - asked, c.earliest);
      EXPECT_LE(answered[0] - asked, c.latest);
    }
  }
}

// The limit is inclusive: of 4500 s, a known TTL of 2250 is exactly half and still suppresses the
// answer, while 2249 doesn't.
TEST_F(MDNSCoreResponding, KnownAnswersWithHalfTheTTLLeftSuppressTheAnswer) {
  struct Case {
    uint32_t knownTTL;
    bool answered;
  };
  for (Case c : {Case{4500, false}, Case{2250, false}, Case{2249, true}}) {
    SCOPED_TRACE(c.knownTTL);
    MakeLink(1);
    Owned *o = PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.");
    ASSERT_EQ(Register(o), kMDNSNoErr);
    link_->RunFor(300000);
    link_->ClearSent();
    TestRecord known = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Office._ipp._tcp.local.");
    // This is the TTL the asker claims to have left, not the one our record is registered with.
    known->r.ttl = c.knownTTL;
    Query("_ipp._tcp.local.", kRRTypePTR, {&known->r});
    link_->RunFor(1000);
    EXPECT_EQ(AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR).size(), c.answered ? 1u : 0u);
  }
}

// The rest of a truncated query's known answers comes in a following packet.
TEST_F(MDNSCoreResponding, KnownAnswersInTheNextPacketOfATruncatedQuerySuppressTheAnswer) {
  ASSERT_EQ(Register(PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.")), kMDNSNoErr);
  link_->RunFor(300000);
  link_->ClearSent();
  Query("_ipp._tcp.local.", kRRTypePTR, {}, true);
  // The answer to a truncated query waits at least 400 ms, so at 200 ms it is still pending and
  // can be withdrawn.
  link_->RunFor(200);
  TestRecord known = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Office._ipp._tcp.local.");
  known->r.ttl = 4500;
  auto msg = std::make_unique<MDNSMessage>();
  // Built by hand because Query always writes a question, while this follow-up carries known
  // answers only. It isn't marked as truncated, which ends the series.
  MDNSMessage_Init(&msg->h, 0, 0, 0);
  uint8_t *end = PutResourceRecordTTL(msg.get(), msg->data, &msg->h.answerCount, &known->r, kRRClassIN, 4500,
                                      msg->data + kMDNSNormalMessageData);
  // The source address is the one Query used, so that both packets come from the same asker.
  link_->Inject(*msg, end, MDNSSimLink::Address(192, 168, 7, 99), kMDNSPort, MDNSSimLink::GroupIPv4());
  link_->RunFor(1000);
  EXPECT_TRUE(AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR).empty());
}

// When another host multicasts the same record with as long a TTL, the asker has its answer and
// ours would be a repetition.
TEST_F(MDNSCoreResponding, AnotherHostsAnswerCancelsOurPendingOne) {
  ASSERT_EQ(Register(PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.")), kMDNSNoErr);
  link_->RunFor(300000);
  link_->ClearSent();
  Query("_ipp._tcp.local.", kRRTypePTR);
  TestRecord same = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Office._ipp._tcp.local.");
  same->r.ttl = 4500;
  // No time passes after the query, and a shared answer waits at least 20 ms, so the response
  // arrives while ours is pending.
  Respond({&same->r}, false);
  link_->RunFor(1000);
  EXPECT_TRUE(AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR).empty());
}

// A unicast reply leaves other hosts' caches without a refresh. It is therefore given only while
// the last multicast is recent, and otherwise the answer goes to the group although unicast was
// asked for.
TEST_F(MDNSCoreResponding, UnicastRepliesOnlyForRecordsMulticastWithinAQuarterOfTheirTTL) {
  struct Case {
    uint64_t sinceAnnouncement;
    bool unicast;
  };
  // The last of the ten announcements goes out 1.25 + 511 s after registering.
  for (Case c : {Case{1000, true}, Case{1124000, true}, Case{1126000, false}}) {
    SCOPED_TRACE(c.sinceAnnouncement);
    MakeLink(1);
    ASSERT_EQ(Register(PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.")), kMDNSNoErr);
    link_->RunFor(1250 + 511000);
    ASSERT_EQ(AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR).size(), 10u);
    link_->RunFor(c.sinceAnnouncement);
    link_->ClearSent();
    Query("_ipp._tcp.local.", kRRTypePTR, {}, false, true);
    link_->RunFor(1000);
    std::vector<Seen> sent = SentBy(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].destination.ip[0], c.unicast ? 192 : 224);
    EXPECT_EQ(sent[0].port, kMDNSPort);
  }
}

TEST_F(MDNSCoreResponding, LegacyQueriesFromTheLocalSubnetAreAnsweredByUnicast) {
  struct Case {
    uint32_t ttl;
    bool multicastToo;  // not multicast within the last quarter of its TTL
  };
  // The legacy query comes 301 s after registering. With a TTL of 4500 s the last multicast was at
  // 256.25 s, well within the quarter of 1125 s. With 10 s it was at 8.25 s, long past the quarter
  // of 2.5 s, so a multicast answer is due as well.
  for (Case c : {Case{4500, false}, Case{10, true}}) {
    SCOPED_TRACE(c.ttl);
    MakeLink(1);
    ASSERT_EQ(Register(PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.", kRecordKindShared, c.ttl)), kMDNSNoErr);
    link_->RunFor(300000);
    link_->ClearSent();
    Query("_ipp._tcp.local.", kRRTypePTR, {}, false, false, kLegacyPort, 0x1234, MDNSSimLink::Address(10, 9, 8, 7));
    link_->RunFor(1000);
    EXPECT_TRUE(SentBy(0).empty());  // not on the link: nothing at all
    Query("_ipp._tcp.local.", kRRTypePTR, {}, false, false, kLegacyPort, 0x1234);
    // No RunFor comes before this, so the reply has to be sent while the query is being handled.
    std::vector<Seen> sent = SentBy(0);
    ASSERT_EQ(sent.size(), 1u);  // at once
    EXPECT_EQ(sent[0].destination.ip[3], 99);
    EXPECT_EQ(sent[0].port, kLegacyPort);
    EXPECT_EQ(sent[0].id, 0x1234);
    // A legacy asker is an ordinary DNS resolver, which matches a reply by its id and expects the
    // question repeated. For the same reason the cache flush bit, which plain DNS doesn't know,
    // stays off.
    ASSERT_EQ(sent[0].questions.size(), 1u);
    EXPECT_EQ(NameToText(sent[0].questions[0].qname), "_ipp._tcp.local.");
    ASSERT_EQ(sent[0].answers.size(), 1u);
    // With a TTL of 10 s the smaller of the cap and the record's own TTL is at most 10.
    EXPECT_EQ(sent[0].answers[0].ttl, std::min(kLegacyMaxTTL, c.ttl));
    EXPECT_FALSE(sent[0].answers[0].cacheFlush);
    link_->RunFor(1000);
    // The count includes the unicast reply seen above, so 2 means that one multicast answer
    // followed.
    EXPECT_EQ(AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR).size(), c.multicastToo ? 2u : 1u);
  }
}

// Whatever its port, its unicast bit and its destination, a query is answered
// only when it comes from a subnet of the interface it arrived on (or a
// link-local address).
TEST_F(MDNSCoreResponding, QueriesFromOffTheLinkGetNoAnswer) {
  MDNSAddress offLink = MDNSSimLink::Address(198, 51, 100, 2);
  MDNSAddress onLink = MDNSSimLink::Address(192, 168, 7, 99);
  MDNSAddress global6{kMDNSAddressIPv6, {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x99}};
  MDNSAddress linkLocal6{kMDNSAddressIPv6, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x99}};
  // Left without a type, so Query picks the group that fits the source's family.
  MDNSAddress group{};
  MDNSAddress host = MDNSSimLink::HostAddress(0);
  struct Case {
    const char *what;
    MDNSAddress source;
    uint16_t port;
    bool unicastReply;
    MDNSAddress destination;
    bool answered;
  };
  for (const Case &c : {Case{"plain, off the link", offLink, kMDNSPort, false, group, false},
                        Case{"unicast reply asked, off the link", offLink, kMDNSPort, true, group, false},
                        Case{"unicast reply asked, off the link, to the host", offLink, kMDNSPort, true, host, false},
                        Case{"legacy, off the link", offLink, kLegacyPort, false, group, false},
                        Case{"IPv6 global, off the link", global6, kMDNSPort, true, group, false},
                        Case{"plain, on the link", onLink, kMDNSPort, false, group, true},
                        Case{"unicast reply asked, on the link", onLink, kMDNSPort, true, group, true},
                        Case{"unicast reply asked, on the link, to the host", onLink, kMDNSPort, true, host, true},
                        Case{"IPv6 link-local", linkLocal6, kMDNSPort, true, group, true}}) {
    SCOPED_TRACE(c.what);
    MDNSSimOptions options;
    // Gives the host an IPv6 side, which the cases with an IPv6 source depend on.
    options.ipv6 = true;
    MakeLink(1, options);
    ASSERT_EQ(Register(PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.")), kMDNSNoErr);
    link_->RunFor(300000);  // past the announcements
    link_->ClearSent();
    Query("_ipp._tcp.local.", kRRTypePTR, {}, false, c.unicastReply, c.port, 0, c.source, c.destination);
    link_->RunFor(1000);
    EXPECT_EQ(AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR).empty(), !c.answered);
    // Checked apart from the answers, so that a reply without the record would also show up as a
    // failure.
    EXPECT_EQ(SentBy(0).empty(), !c.answered);
  }
}

// A PTR answer brings along the SRV and TXT records of the instance it names, and an SRV answer
// the address of its target, which saves the asker further queries. The check asks for the listed
// records and lets others be present.
TEST_F(MDNSCoreResponding, AnswersCarryTheRecordsTheyPointTo) {
  ASSERT_EQ(Register(PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.")), kMDNSNoErr);
  ASSERT_EQ(Register(SRV("Office._ipp._tcp.local.", 631, "printer.local.")), kMDNSNoErr);
  ASSERT_EQ(Register(TXT("Office._ipp._tcp.local.", std::string("\x04rp=x", 5))), kMDNSNoErr);
  ASSERT_EQ(Register(A("printer.local.", {192, 168, 7, 10})), kMDNSNoErr);
  link_->RunFor(300000);
  link_->ClearSent();
  struct Case {
    const char *name;
    uint16_t type;
    std::vector<std::pair<std::string, uint16_t>> additional;
  };
  for (const Case &c : {Case{"_ipp._tcp.local.", kRRTypePTR,
                             {{"Office._ipp._tcp.local.", kRRTypeSRV}, {"Office._ipp._tcp.local.", kRRTypeTXT}}},
                        Case{"Office._ipp._tcp.local.", kRRTypeSRV, {{"printer.local.", kRRTypeA}}}}) {
    SCOPED_TRACE(c.name);
    link_->ClearSent();
    Query(c.name, c.type);
    link_->RunFor(1000);
    std::vector<Seen> sent = SentBy(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].answers.size(), 1u);
    for (const auto &[name, type] : c.additional) EXPECT_TRUE(sent[0].Has(sent[0].additionals, name, type)) << name;
  }
}

TEST_F(MDNSCoreResponding, DeregistrationSendsGoodbyesOnlyForAnnouncedSharedRecords) {
  struct Case {
    const char *what;
    uint8_t kind;
    uint64_t runBefore;
    bool goodbye;
  };
  // A shared record is first announced 1250 ms after registering, so at 100 ms no other host can
  // have cached it and there is nothing to take back.
  for (Case c : {Case{"announced shared", kRecordKindShared, 5000, true},
                 Case{"shared not yet announced", kRecordKindShared, 100, false},
                 Case{"verified", kRecordKindUnique, 5000, false}}) {
    SCOPED_TRACE(c.what);
    MakeLink(1);
    Owned *o = PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.", c.kind);
    ASSERT_EQ(Register(o), kMDNSNoErr);
    link_->RunFor(c.runBefore);
    link_->ClearSent();
    o->statuses.clear();
    uint64_t asked = link_->ElapsedMs();
    ASSERT_EQ(mDNS_Deregister(link_->Core(0), &o->rr), kMDNSNoErr);
    // Without a goodbye the callback comes from within mDNS_Deregister. With one it is put off,
    // and the record's memory has to stay valid until kMDNSMemFree arrives.
    EXPECT_EQ(o->statuses.empty(), c.goodbye);
    link_->RunFor(1000);
    std::vector<Seen> sent = SentBy(0);
    ASSERT_EQ(sent.size(), c.goodbye ? 1u : 0u);
    ASSERT_EQ(o->statuses.size(), 1u);
    EXPECT_EQ(o->statuses[0].second, kMDNSMemFree);
    if (c.goodbye) {
      // A TTL of 0 tells receivers that the record is going away.
      EXPECT_EQ(sent[0].answers[0].ttl, 0u);
      EXPECT_LE(sent[0].timeMs - asked, 100u);
      EXPECT_EQ(o->statuses[0].first, sent[0].timeMs);  // after it went out
    }
    // After kMDNSMemFree the core no longer knows the record, so a second attempt is refused.
    EXPECT_EQ(mDNS_Deregister(link_->Core(0), &o->rr), kMDNSBadReferenceErr);
  }
}

// A platform that is not ready sends nothing: goodbyes owed are dropped.
TEST_F(MDNSCoreResponding, DeregistrationsCompleteWithoutGoodbyesWhileThePlatformIsNotReady) {
  Owned *o = PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.");
  ASSERT_EQ(Register(o), kMDNSNoErr);
  link_->RunFor(5000);
  // Reporting an error after a good start takes the core back to the not ready state.
  mDNSCoreInitComplete(link_->Core(0), kMDNSNotSupportedErr);
  link_->ClearSent();
  o->statuses.clear();
  ASSERT_EQ(mDNS_Deregister(link_->Core(0), &o->rr), kMDNSNoErr);
  EXPECT_TRUE(o->statuses.empty());  // on the next run
  uint64_t deregistered = link_->ElapsedMs();
  link_->RunFor(1000);
  // The time equals that of the deregistration: the completion needs the core to run once more,
  // but no time to pass.
  EXPECT_EQ(o->statuses, (std::vector<std::pair<uint64_t, int32_t>>{{deregistered, kMDNSMemFree}}));
  EXPECT_TRUE(link_->Sent().empty());
}

// Two records with equal name, type and data act as one on the wire, though each owner gets its
// own statuses. When the first leaves, the second stands in, and a goodbye would wrongly withdraw
// data that is still offered.
TEST_F(MDNSCoreResponding, ADuplicateIsNotSentTwiceAndTakesOverWithoutAGoodbye) {
  Owned *first = PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.");
  Owned *second = PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.");
  ASSERT_EQ(Register(first), kMDNSNoErr);
  ASSERT_EQ(Register(second), kMDNSNoErr);
  // The duplicate is acknowledged at registration like any shared record.
  EXPECT_EQ(second->statuses.size(), 1u);
  link_->RunFor(5000);
  for (const Seen &s : SentBy(0)) EXPECT_EQ(s.answers.size(), 1u);
  link_->ClearSent();
  ASSERT_EQ(mDNS_Deregister(link_->Core(0), &first->rr), kMDNSNoErr);
  link_->RunFor(1000);
  EXPECT_TRUE(SentBy(0).empty());
  ASSERT_EQ(first->statuses.back().second, kMDNSMemFree);
  Query("_ipp._tcp.local.", kRRTypePTR);
  link_->RunFor(1000);
  // Shows that the remaining record is live and answers in place of the first.
  EXPECT_EQ(AnswerTimes(0, "_ipp._tcp.local.", kRRTypePTR).size(), 1u);
}

// While probing, a conflict ends the registration and the owner is told. Once verified, the record
// stays registered but falls back to kRecordKindUnique and has to win its name again.
TEST_F(MDNSCoreResponding, ConflictingResponseEndsProbingOrStartsItAgain) {
  struct Case {
    const char *what;
    uint64_t runBefore;  // probing until 1000 ms
    bool removed;
  };
  // At 600 ms two probes are out, at 250 and 500 ms. At 5000 ms the record has long been verified.
  for (Case c : {Case{"probing", 600, true}, Case{"verified", 5000, false}}) {
    SCOPED_TRACE(c.what);
    MakeLink(1);
    Owned *o = A("printer.local.", {192, 168, 7, 10});
    ASSERT_EQ(Register(o), kMDNSNoErr);
    link_->RunFor(c.runBefore);
    o->statuses.clear();
    link_->ClearSent();
    TestRecord theirs = AddressRecord("printer.local.", {192, 168, 7, 99});
    // Same name and type with other data, sent with the cache flush bit, so it disputes our
    // record.
    Respond({&theirs->r}, true);
    if (c.removed) {
      ASSERT_EQ(o->statuses.size(), 1u);
      EXPECT_EQ(o->statuses[0].second, kMDNSNameConflictErr);
      link_->RunFor(5000);
      EXPECT_TRUE(ProbeTimes(0, "printer.local.").empty());
    } else {
      EXPECT_TRUE(o->statuses.empty());
      EXPECT_EQ(o->rr.resrec.kind, kRecordKindUnique);
      link_->RunFor(5000);
      // Defending a verified name takes four probes, one more than a first registration.
      EXPECT_EQ(ProbeTimes(0, "printer.local.").size(), 4u);
      ASSERT_EQ(o->statuses.size(), 1u);
      EXPECT_EQ(o->statuses[0].second, kMDNSNoErr);
    }
    // Both kinds of conflict add to the count that later slows probing down.
    EXPECT_EQ(link_->Core(0)->failedProbes, 1u);
  }
}

// The response differs from the first record's data but equals the second's. Since both records
// are ours, it has to be matched against the whole set before it counts as a conflict.
TEST_F(MDNSCoreResponding, OurOwnSetIsNoConflict) {
  Owned *one = A("printer.local.", {192, 168, 7, 10});
  Owned *two = A("printer.local.", {192, 168, 7, 11});
  ASSERT_EQ(Register(one), kMDNSNoErr);
  ASSERT_EQ(Register(two), kMDNSNoErr);
  link_->RunFor(600);
  TestRecord echo = AddressRecord("printer.local.", {192, 168, 7, 11});
  Respond({&echo->r}, true);
  link_->RunFor(5000);
  EXPECT_EQ(one->rr.resrec.kind, kRecordKindVerified);
  EXPECT_EQ(two->rr.resrec.kind, kRecordKindVerified);
}

// Both hosts register at the same moment, so each sees the other's probe before either has the
// name. The data is compared byte by byte and the higher one wins.
TEST_F(MDNSCoreResponding, SimultaneousProbesAreWonByTheLaterRData) {
  struct Case {
    uint8_t first;  // last address byte of host 0's record
    uint8_t second;  // of host 1's
    size_t winner;
  };
  // The pair 200 and 3 checks that bytes compare as unsigned; as a signed char 200 would be -56
  // and lose.
  for (Case c : {Case{40, 41, 1}, Case{41, 40, 0}, Case{200, 3, 0}}) {
    SCOPED_TRACE(c.winner);
    MakeLink(2);
    Owned *a = A("printer.local.", {192, 168, 7, c.first});
    Owned *b = A("printer.local.", {192, 168, 7, c.second});
    b->link = link_.get();
    ASSERT_EQ(Register(a, 0), kMDNSNoErr);
    ASSERT_EQ(Register(b, 1), kMDNSNoErr);
    link_->RunFor(10000);
    Owned *winner = c.winner == 0 ? a : b;
    Owned *loser = c.winner == 0 ? b : a;
    ASSERT_EQ(loser->statuses.size(), 1u);
    // The core only reports the lost name here; choosing another one is left to the record's
    // callback.
    EXPECT_EQ(loser->statuses[0].second, kMDNSNameConflictErr);
    ASSERT_EQ(winner->statuses.size(), 1u);
    EXPECT_EQ(winner->statuses[0].second, kMDNSNoErr);
    EXPECT_EQ(winner->rr.resrec.kind, kRecordKindVerified);
  }
}

// Puts the record back as soon as a conflict removes it, so that failures can pile up. The kind is
// set to unique again to make it probe from the start. It runs while the core is still handling
// the conflicting response.
void Reregister(mDNS *m, AuthRecord *rr, int32_t status) {
  RecordStatus(m, rr, status);
  if (status != kMDNSNameConflictErr) return;
  rr->resrec.kind = kRecordKindUnique;
  mDNS_Register_internal(m, rr);
}

TEST_F(MDNSCoreResponding, FifteenFailedProbesPauseProbingForFiveSeconds) {
  struct Case {
    uint32_t failures;
    uint64_t nextProbe;  // after the last failure
  };
  // After 14 failures the next probe keeps the usual 250 ms. The 15th stretches the wait to 5000
  // ms.
  for (Case c : {Case{14, 250}, Case{15, 5000}}) {
    SCOPED_TRACE(c.failures);
    MakeLink(1);
    Owned *o = A("printer.local.", {192, 168, 7, 10});
    o->rr.callback = Reregister;
    ASSERT_EQ(Register(o), kMDNSNoErr);
    TestRecord theirs = AddressRecord("printer.local.", {192, 168, 7, 99});
    for (uint32_t i = 0; i < c.failures; i++) {
      // The first probe goes out 250 ms after each registration, so 300 ms lets exactly one pass.
      // Fifteen failures thus take 4.5 s.
      link_->RunFor(300);  // each after a probe
      Respond({&theirs->r}, true);
    }
    // Drops the earlier probes, so that the first one found below is the first after the last
    // failure.
    link_->ClearSent();
    uint64_t failed = link_->ElapsedMs();
    link_->RunFor(6000);
    std::vector<uint64_t> probes = ProbeTimes(0, "printer.local.");
    ASSERT_FALSE(probes.empty());
    EXPECT_EQ(probes[0] - failed, c.nextProbe);
  }
}

// The announced shared record gets a goodbye and the verified one doesn't, yet both owners are
// told that their memory is free.
TEST_F(MDNSCoreResponding, ClosingSendsTheGoodbyesBeforeThePlatformStops) {
  Owned *shared = PTR("_ipp._tcp.local.", "Office._ipp._tcp.local.");
  Owned *unique = A("printer.local.", {192, 168, 7, 10});
  ASSERT_EQ(Register(shared), kMDNSNoErr);
  ASSERT_EQ(Register(unique), kMDNSNoErr);
  link_->RunFor(5000);
  link_->ClearSent();
  link_->Close(0);
  // Counts the datagrams that left before the platform was stopped; a goodbye sent later would be
  // lost.
  ASSERT_EQ(link_->SentBeforeStop(0), 1u);
  Seen goodbye = Decode(link_->Sent()[0]);
  ASSERT_EQ(goodbye.answers.size(), 1u);
  EXPECT_EQ(goodbye.answers[0].name, "_ipp._tcp.local.");
  EXPECT_EQ(goodbye.answers[0].ttl, 0u);
  EXPECT_EQ(shared->statuses.back().second, kMDNSMemFree);
  EXPECT_EQ(unique->statuses.back().second, kMDNSMemFree);
}

// Each of these records fills a message of its own.
TEST_F(MDNSCoreResponding, AnnouncementsPastTheMessageCapGoASecondLater) {
  MakeLink(1);
  // One record more than a single call may send, so exactly one is left over.
  constexpr size_t kRecords = kMaxMessagesPerCall + 1;
  // Sized up front, since the records keep pointers to the elements and growing would move them.
  std::vector<RDataStore> stores(kRecords);
  // Grows by 201 bytes at a time, so it stops after seven strings, at 1407 bytes.
  std::string txt;
  while (txt.size() < 1300) txt += std::string(1, static_cast<char>(200)) + std::string(200, 'x');
  for (size_t i = 0; i < kRecords; i++) {
    std::string name = "P" + std::to_string(i) + "._ipp._tcp.local.";
    Owned *o = TXT(name.c_str(), "");
    stores[i].capacity = kMaxRDataSize;
    memcpy(stores[i].u.data, txt.data(), txt.size());
    // Points the record away from its inline storage, which is too small for this data, to a store
    // that the test owns.
    o->rr.resrec.rdata = &stores[i];
    o->rr.resrec.rdlength = static_cast<uint16_t>(txt.size());
    ASSERT_EQ(Register(o), kMDNSNoErr);
  }
  // A shared record's first announcement is due exactly now, so this run ends with the capped
  // batch.
  link_->RunFor(1250);
  EXPECT_EQ(link_->Sent().size(), kMaxMessagesPerCall);
  std::string last = "P" + std::to_string(kRecords - 1) + "._ipp._tcp.local.";
  EXPECT_TRUE(AnswerTimes(0, last.c_str(), kRRTypeTXT).empty());
  link_->RunFor(1000);
  // The record left over goes out exactly one second after the batch, not merely some time later.
  EXPECT_EQ(AnswerTimes(0, last.c_str(), kRRTypeTXT), std::vector<uint64_t>{link_->ElapsedMs()});
  // The stores are local and gone before TearDown runs, so the host is closed while the records'
  // data still exists.
  link_->Close(0);
  owned_.clear();
}

// Starts the link with the advertising of host addresses switched on. SetUp calls the clock's
// SetUp directly and passes over the one of its parent class, which would first build a link
// without that option.
class MDNSCoreHostNames : public MDNSCoreResponding {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    gCoreStatuses.clear();
    MDNSSimOptions options;
    options.initFlags = kMDNSInitAdvertiseLocalAddresses;
    MakeLink(2, options);
  }
};

TEST_F(MDNSCoreHostNames, AdvertisingIsOffUnlessAsked) {
  MakeLink(1);
  link_->SetHostLabel(0, "office");
  link_->RunFor(10000);
  EXPECT_TRUE(link_->Sent().empty());
}

TEST_F(MDNSCoreHostNames, HostRecordsOfEachAddressAreProbedAndAnnounced) {
  MDNSSimOptions options;
  options.initFlags = kMDNSInitAdvertiseLocalAddresses;
  options.ipv6 = true;
  MakeLink(1, options);
  link_->SetHostLabel(0, "office");
  link_->RunFor(10000);
  EXPECT_EQ(NameToText(link_->Core(0)->multicastHostname), "office.local.");
  // Three probes to each of two groups. The datagram is counted once although the name has both an
  // A and an AAAA record.
  EXPECT_EQ(ProbeTimes(0, "office.local.").size(), 3u * 2);  // to both groups
  std::string reverse6;
  // The nibbles of fe80::10 from last to first, as ip6.arpa names need them: 32 in all, starting
  // 0.1 for the byte 0x10 and ending 8.e.f.
  for (const char *nibble : {"0", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                             "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "8", "e", "f"}) {
    reverse6 += std::string(nibble) + ".";
  }
  reverse6 += "ip6.arpa.";
  for (auto [name, type] : {std::pair<std::string, uint16_t>{"office.local.", kRRTypeA},
                            {"office.local.", kRRTypeAAAA}, {"10.7.168.192.in-addr.arpa.", kRRTypePTR},
                            {reverse6, kRRTypePTR}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(AnswerTimes(0, name.c_str(), type).empty());
  }
  for (const Seen &s : SentBy(0)) {
    for (const SeenRecord &r : s.answers) {
      if (r.type == kRRTypePTR) {
        EXPECT_EQ(r.rdata, "office.local.");
      }
      EXPECT_EQ(r.ttl, kDefaultHostTTL);
      // Holds for the reverse PTR records too, which are unique to the host unlike the shared
      // service PTRs above.
      EXPECT_TRUE(r.cacheFlush);
    }
  }
  // A question for the address is answered at once.
  link_->ClearSent();
  uint64_t asked = link_->ElapsedMs();
  Query("office.local.", kRRTypeA);
  link_->RunFor(1000);
  std::vector<Seen> sent = SentBy(0);
  // One copy goes to each group although the query came over IPv4 alone.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].timeMs, asked);
  EXPECT_EQ(sent[0].answers[0].rdata, "192.168.7.10");
}

TEST_F(MDNSCoreHostNames, SecondHostWithTheSameNameRenamesItself) {
  struct Case {
    const char *what;
    uint64_t secondAfter;  // ms after the first host
    size_t renamed;
  };
  // At once, the later address wins the tie-break; later, the one that
  // holds the name keeps it.
  for (Case c : {Case{"together", 0, 0}, Case{"later", 5000, 1}}) {
    SCOPED_TRACE(c.what);
    MDNSSimOptions options;
    options.initFlags = kMDNSInitAdvertiseLocalAddresses;
    MakeLink(2, options);
    // MakeLink doesn't clear this list, so the conflict of the case before would still be in it.
    gCoreStatuses.clear();
    link_->SetHostLabel(0, "office");
    link_->RunFor(c.secondAfter);
    link_->SetHostLabel(1, "office");
    link_->RunFor(20000);
    EXPECT_EQ(NameToText(link_->Core(c.renamed)->multicastHostname), "office-2.local.");
    EXPECT_EQ(NameToText(link_->Core(1 - c.renamed)->multicastHostname), "office.local.");
    // Both cores report into the same list, so a single entry also shows that the other host saw
    // no conflict.
    EXPECT_EQ(gCoreStatuses, std::vector<int32_t>{kMDNSNameConflictErr});
    // The renamed host answers for its new name.
    link_->ClearSent();
    Query("office-2.local.", kRRTypeA);
    link_->RunFor(1000);
    ASSERT_EQ(SentBy(c.renamed).size(), 1u);
  }
}

// With office and office-2 both held, the third host has to lose twice before it settles, so it
// gets a longer run.
TEST_F(MDNSCoreHostNames, ThirdHostTakesTheNextSuffix) {
  MDNSSimOptions options;
  options.initFlags = kMDNSInitAdvertiseLocalAddresses;
  MakeLink(3, options);
  link_->SetHostLabel(0, "office");
  link_->RunFor(5000);
  link_->SetHostLabel(1, "office");
  link_->RunFor(10000);
  link_->SetHostLabel(2, "office");
  link_->RunFor(20000);
  EXPECT_EQ(NameToText(link_->Core(2)->multicastHostname), "office-3.local.");
}

TEST_F(MDNSCoreHostNames, RecordsWithAHostTargetFollowTheName) {
  // The values are given by position and depend on the order in which MDNSSimOptions declares its
  // fields.
  MakeLink(1, MDNSSimOptions{true, nullptr, kMDNSInitAdvertiseLocalAddresses, false});
  link_->SetHostLabel(0, "office");
  Owned *srv = SRV("Office._ipp._tcp.local.", 631, "placeholder.local.");
  // Has to be set before registering: the core then fills in the target itself and replaces the
  // placeholder.
  srv->rr.hostTarget = true;
  ASSERT_EQ(Register(srv), kMDNSNoErr);
  EXPECT_EQ(NameToText(srv->rr.resrec.rdata->u.srv.target), "office.local.");
  link_->RunFor(5000);
  link_->SetHostLabel(0, "hall");
  // The target changes within SetHostLabel, before any time passes.
  EXPECT_EQ(NameToText(srv->rr.resrec.rdata->u.srv.target), "hall.local.");
  link_->ClearSent();
  link_->RunFor(5000);
  std::vector<uint64_t> probes = ProbeTimes(0, "Office._ipp._tcp.local.");
  // The changed target is new data for a unique record, so it goes through the three probes again.
  EXPECT_EQ(probes.size(), 3u);
}

}  // namespace
