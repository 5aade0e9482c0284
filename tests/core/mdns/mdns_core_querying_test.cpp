/*
 * Drives one mDNS core through a simulated link on a virtual clock and checks when it sends
 * queries, what it caches and what it tells its questions. A test starts questions on host 0,
 * injects responses or other hosts' queries as raw messages, advances the clock with RunFor, then
 * compares the recorded deliveries and the sent datagrams with expected millisecond times. Answers
 * in an injected packet can reach the callback before the inject call returns, while answers
 * already cached wait for the next run. Later tests reuse the fixture with a very small cache,
 * with local-only records, and with service browsing and resolving built on the same questions.
 * Objects handed to the core must outlive their registration, which decides the order of teardown
 * and of the stop calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/mdns/mdns_auth_records.h"
#include "core/mdns/mdns_questions.h"
#include "core/mdns/mdns_service_resolve.h"
#include "tests/core/mdns/mdns_test_records.h"
#include "tests/support/mdns_sim_link.h"
#include "tests/support/virtual_clock.h"

namespace {

// One callback as the question saw it. Tests index these by position, so the order of deliveries
// is checked along with their times.
struct Delivery {
  uint64_t timeMs;
  std::string target;  // the answer's rdata as a name, or its type
  int addRecord;
};

// A question on host 0 that records what it is told.
struct RecordingQuestion {
  // The core is given the address of this member and keeps using it until the query is stopped or
  // the link is destroyed, so the struct must not move while the question is active.
  CoreQuestion q{};
  std::vector<Delivery> deliveries;
  MDNSSimLink *link = nullptr;
};

// Runs inside the core for an answer that comes or goes. It needs context to point at the
// RecordingQuestion and link to be set before the first delivery. Only PTR answers are told apart
// by rdata; for another type the record's own name is stored, so two addresses of one host give
// equal targets.
void Record(mDNS *, CoreQuestion *question, const MDNSRecord *answer, int addRecord) {
  auto *owner = static_cast<RecordingQuestion *>(question->context);
  std::string target = answer->rrtype == kRRTypePTR ? NameToText(answer->rdata->u.name) : NameToText(answer->name);
  owner->deliveries.push_back({owner->link->ElapsedMs(), target, addRecord});
}

// Fixture with a single host and a cache of kUnits. Tests that need another cache size, IPv6 or
// more hosts assign a new link to link_ and must call Ask after that, because a question remembers
// the link it was started on.
class MDNSCoreQuerying : public VirtualClockTest {
 protected:
  void SetUp() override {
    // The clock comes first because the link and its core are built on top of it; TearDown goes
    // the other way round.
    VirtualClockTest::SetUp();
    link_ = std::make_unique<MDNSSimLink>(1, kUnits);
  }
  void TearDown() override {
    // Destroying the link here ends the core's use of the questions, which are still alive as
    // members of the fixture.
    link_.reset();
    VirtualClockTest::TearDown();
  }

  static constexpr uint32_t kUnits = 512;

  // The question lives until the link is gone.
  RecordingQuestion *Ask(const char *name, uint16_t qtype = kRRTypePTR) {
    // Held by pointer so that a question keeps its address when the vector grows; the core and the
    // context field both refer to that address.
    questions_.push_back(std::make_unique<RecordingQuestion>());
    RecordingQuestion *question = questions_.back().get();
    // Set before the query starts, since Record reads the elapsed time through it.
    question->link = link_.get();
    question->q.qname = NameFromText(name);
    question->q.qtype = qtype;
    question->q.qclass = kRRClassIN;
    question->q.callback = Record;
    question->q.context = question;
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this function
    // has to return the question.
    EXPECT_EQ(mDNS_StartQuery(link_->Core(0), &question->q), kMDNSNoErr);
    return question;
  }

  // A response from a responder on the link with the records as answers.
  void Respond(const std::vector<const MDNSRecord *> &records, bool unique = false, uint32_t ttl = 120,
               MDNSAddress source = MDNSSimLink::Address(192, 168, 7, 99), bool multicast = true) {
    auto msg = std::make_unique<MDNSMessage>();
    MDNSMessage_Init(&msg->h, 0, kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
    uint8_t *ptr = msg->data;
    for (const MDNSRecord *rr : records) {
      // The cache-flush bit shares the class field with the class itself. With it a record claims
      // to be the whole set for its name and type; without it the record is one of possibly many.
      uint16_t rrclass = static_cast<uint16_t>(kRRClassIN | (unique ? kRRClassCacheFlush : 0));
      // The ttl argument replaces the record's own, so one record can be announced and then
      // withdrawn with a TTL of 0. A null result means it did not fit within the limit.
      ptr = PutResourceRecordTTL(msg.get(), ptr, &msg->h.answerCount, rr, rrclass, ttl,
                                 msg->data + kMDNSFirstRecordMaxData);
      ASSERT_NE(ptr, nullptr);
    }
    // Unicast here means addressed to host 0 itself, which puts the message under stricter
    // acceptance rules than one sent to the group.
    MDNSAddress destination = multicast ? MDNSSimLink::Address(224, 0, 0, 251) : MDNSSimLink::HostAddress(0);
    link_->Inject(*msg, ptr, source, kMDNSPort, destination);
  }
  // Another host's query for name with its known answers.
  void OtherHostAsks(const char *name, const std::vector<const MDNSRecord *> &known = {}, bool unicastReply = false,
                     MDNSAddress source = MDNSSimLink::Address(192, 168, 7, 98)) {
    auto msg = std::make_unique<MDNSMessage>();
    MDNSMessage_Init(&msg->h, 0, 0, 0);
    MDNSName qname = NameFromText(name);
    // In a question, this bit of the class field asks for the reply by unicast.
    uint16_t qclass = static_cast<uint16_t>(kRRClassIN | (unicastReply ? kMDNSUnicastResponseBit : 0));
    uint8_t *ptr = MDNSPutQuestion(msg.get(), msg->data, msg->data + kMDNSNormalMessageData, &qname, kRRTypePTR, qclass);
    for (const MDNSRecord *rr : known) {
      // Unlike Respond, this sends the record's own TTL, so a test sets r.ttl first when the
      // remaining lifetime of a known answer matters.
      ptr = PutResourceRecordTTL(msg.get(), ptr, &msg->h.answerCount, rr, rr->rrclass, rr->ttl,
                                 msg->data + kMDNSNormalMessageData);
    }
    ASSERT_NE(ptr, nullptr);
    // The group follows the address family of the source, so a sender with an IPv6 address queries
    // the IPv6 group.
    MDNSAddress group = source.type == kMDNSAddressIPv6 ? MDNSSimLink::GroupIPv6() : MDNSSimLink::GroupIPv4();
    link_->Inject(*msg, ptr, source, kMDNSPort, group);
  }
  void RespondPTR(const char *name, const char *target, bool unique = false, uint32_t ttl = 120) {
    TestRecord record = NameRecord(name, kRRTypePTR, target);
    Respond({&record->r}, unique, ttl);
  }

  // Times of the queries host 0 sent that ask for name.
  std::vector<uint64_t> QueryTimes(const char *name) {
    // Yields at most one time per datagram, in sending order. A query sent to both the IPv4 and
    // the IPv6 group would therefore appear twice, and one datagram carrying several questions
    // counts for each name it asks.
    std::vector<uint64_t> times;
    MDNSName wanted = NameFromText(name);
    for (const SimDatagram &datagram : link_->Sent()) {
      auto read = ReadSimDatagram(datagram);
      const uint8_t *ptr = read->msg.data;
      // A null pointer from MDNSGetQuestion marks an unreadable question and ends the walk through
      // that datagram, since the start of the next one is then unknown.
      for (uint16_t i = 0; i < read->msg.h.questionCount && ptr != nullptr; i++) {
        MDNSQuestionFields fields;
        ptr = MDNSGetQuestion(&read->msg, ptr, read->end, &fields);
        if (ptr != nullptr && MDNSSameName(&fields.qname, &wanted)) {
          times.push_back(datagram.timeMs);
          break;
        }
      }
    }
    return times;
  }

  // Declared before link_ so that it is destroyed after it: members go in reverse order, and the
  // core inside the link may still hold these questions.
  std::vector<std::unique_ptr<RecordingQuestion>> questions_;
  std::unique_ptr<MDNSSimLink> link_;
};

TEST_F(MDNSCoreQuerying, StartQueryRefusesBadQuestions) {
  RecordingQuestion *active = Ask("_ipp._tcp.local.");
  // The same object is started a second time. A second object with the same name and type is
  // accepted, as DuplicateQuestionTakesOverWhenTheFirstStops shows.
  EXPECT_EQ(mDNS_StartQuery(link_->Core(0), &active->q), kMDNSAlreadyRegisteredErr);

  NetworkInterfaceInfo other{};
  RecordingQuestion elsewhere;
  elsewhere.q = active->q;
  // The id is a valid address but belongs to no registered interface.
  elsewhere.q.interfaceID = &other;
  EXPECT_EQ(mDNS_StartQuery(link_->Core(0), &elsewhere.q), kMDNSBadInterfaceErr);

  RecordingQuestion invalid;
  invalid.q = active->q;
  // The first byte of a name is the length of its first label, so one more than the limit makes
  // the whole name invalid.
  invalid.q.qname.bytes[0] = kMaxLabelLength + 1;
  EXPECT_EQ(mDNS_StartQuery(link_->Core(0), &invalid.q), kMDNSInvalidErr);

  EXPECT_EQ(mDNS_StopQuery(link_->Core(0), &active->q), kMDNSNoErr);
  // Once stopped, the question is unknown to the core, so a second stop is reported as an error
  // and changes nothing here.
  EXPECT_EQ(mDNS_StopQuery(link_->Core(0), &active->q), kMDNSBadReferenceErr);
}

TEST_F(MDNSCoreQuerying, StartQueryNeedsACache) {
  // Zero cache units: the core itself comes up, but starting a question is refused.
  MDNSSimLink noCache(1, 0);
  CoreQuestion q{};
  q.qname = NameFromText("a.local.");
  q.qtype = kRRTypeA;
  q.qclass = kRRClassIN;
  EXPECT_EQ(mDNS_StartQuery(noCache.Core(0), &q), kMDNSNoCacheErr);
}

TEST_F(MDNSCoreQuerying, InterfacesAreRegisteredOnceWithAValidMask) {
  mDNS *m = link_->Core(0);
  NetworkInterfaceInfo *registered = link_->Interface(0);
  EXPECT_EQ(mDNS_RegisterInterface(m, registered, false), kMDNSAlreadyRegisteredErr);
  NetworkInterfaceInfo noMask{};
  // Its own address serves as an id that differs from the registered interface, so the refusal
  // comes from the mask left at zero and not from a duplicate.
  noMask.interfaceID = &noMask;
  noMask.address = MDNSSimLink::Address(10, 0, 0, 1);
  EXPECT_EQ(mDNS_RegisterInterface(m, &noMask, false), kMDNSInvalidErr);

  // A second address of the same interface carries no duties of its own and
  // takes them over when the first goes.
  NetworkInterfaceInfo second{};
  second.interfaceID = registered->interfaceID;
  second.address = MDNSSimLink::Address(10, 1, 0, 1);
  second.mask = MDNSSimLink::Address(255, 255, 0, 0);
  ASSERT_EQ(mDNS_RegisterInterface(m, &second, false), kMDNSNoErr);
  EXPECT_FALSE(second.interfaceActive);
  MDNSAddress neighbour = MDNSSimLink::Address(10, 1, 200, 3);
  EXPECT_TRUE(mDNS_AddressIsLocalSubnet(m, registered->interfaceID, &neighbour));
  mDNS_DeregisterInterface(m, registered);
  EXPECT_TRUE(second.interfaceActive);
  EXPECT_EQ(mDNS_ActiveInterface(m, second.interfaceID), &second);
  // second lives on the stack and must be gone from the core before the test returns. The link's
  // own interface is then put back, so teardown finds the link as it was built.
  mDNS_DeregisterInterface(m, &second);
  ASSERT_EQ(mDNS_RegisterInterface(m, registered, false), kMDNSNoErr);
}

// The nth query falls at about 2^(n-1) seconds: 1, 2, 4 and so on up to 4096 s for the thirteenth.
// The next gap is capped at an hour, which puts the fourteenth near 7696 s and a fifteenth past
// the three hours that are run.
TEST_F(MDNSCoreQuerying, QueriesBackOffFromOneSecondToHourly) {
  Ask("_ipp._tcp.local.");
  link_->RunFor(3 * 3600 * 1000);
  std::vector<uint64_t> times = QueryTimes("_ipp._tcp.local.");
  ASSERT_GE(times.size(), 14u);
  EXPECT_GE(times[0], 1000u - 500u - 1u);  // less a random delay of up to half a second and a tick
  EXPECT_LT(times[0], 1000u);
  int32_t gap = kInitialQuestionInterval;
  for (size_t i = 1; i < times.size(); i++) {
    EXPECT_EQ(times[i] - times[i - 1], static_cast<uint64_t>(gap)) << "query " << i;
    // Compares with half the cap before doubling, so the gap never exceeds it. From 1024 s it goes
    // to 2048 s; 2048 is more than 1800, so the next gap is 3600 s instead of 4096 s.
    gap = gap > kMaxQuestionInterval / 2 ? kMaxQuestionInterval : gap * 2;
  }
  // Makes sure the run was long enough to reach the cap; otherwise the loop could pass on the
  // doubling part alone.
  EXPECT_EQ(times.back() - times[times.size() - 2], static_cast<uint64_t>(kMaxQuestionInterval));
}

// Only a core that bound its port exclusively can take unicast replies.
TEST_F(MDNSCoreQuerying, FirstTwoQueriesAskForUnicastRepliesWhenTheyCanCome) {
  for (bool possible : {true, false}) {
    SCOPED_TRACE(possible);
    // The third argument decides whether the simulated core has its port to itself. The question
    // is asked afresh because it belongs to one link.
    link_ = std::make_unique<MDNSSimLink>(1, kUnits, possible);
    Ask("_ipp._tcp.local.");
    link_->RunFor(10000);
    ASSERT_GE(link_->Sent().size(), 3u);
    for (size_t i = 0; i < 3; i++) {
      auto read = ReadSimDatagram(link_->Sent()[i]);
      MDNSQuestionFields fields;
      ASSERT_NE(MDNSGetQuestion(&read->msg, read->msg.data, read->end, &fields), nullptr);
      // Expected bits are set, set, clear when unicast replies are possible, and clear three times
      // when they are not. From the third query on, replies go to the group either way.
      EXPECT_EQ((fields.qclass & kMDNSUnicastResponseBit) != 0, possible && i < 2) << "query " << i;
    }
  }
}

// With a TTL of 120 s the refresh queries are due at 80, 85, 90 and 95 percent, that is 96, 102,
// 108 and 114 s after the record came, each up to 2 percent (2.4 s) late. If all four go
// unanswered, the record expires at 120 s.
TEST_F(MDNSCoreQuerying, RecordIsRefreshedAtEightyToNinetyFivePercentAndExpires) {
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  link_->RunFor(2000);
  // A unique answer sets the question's own queries to hourly.
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.", true);
  uint64_t received = link_->ElapsedMs();
  link_->ClearSent();
  // Runs 5 s past the TTL so that the removal is seen as well as the refreshes.
  link_->RunFor(125000);
  std::vector<uint64_t> times = QueryTimes("_ipp._tcp.local.");
  // Exactly four: a fifth would mean that the question's own back-off was still running beside the
  // refreshes.
  ASSERT_EQ(times.size(), 4u);
  for (size_t i = 0; i < times.size(); i++) {
    uint64_t earliest = received + 96000 + 6000 * i;
    EXPECT_GE(times[i], earliest) << "refresh " << i;
    EXPECT_LE(times[i], earliest + 2400) << "refresh " << i;
  }
  ASSERT_EQ(question->deliveries.size(), 2u);
  EXPECT_EQ(question->deliveries[0].addRecord, kAnswerAdded);
  EXPECT_EQ(question->deliveries[1].addRecord, kAnswerRemoved);
  EXPECT_EQ(question->deliveries[1].timeMs, received + 120000);
}

TEST_F(MDNSCoreQuerying, AnsweredRefreshKeepsTheRecord) {
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.", true);
  // Stops between the first refresh, sent by 98.4 s at the latest, and the second at 102 s, so the
  // next response acts as the reply to the first.
  link_->RunFor(100000);
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.", true);
  // Ends at 200 s, past the 120 s of the first response but inside the 220 s that the second one
  // allows. A renewed record causes no further delivery.
  link_->RunFor(100000);
  ASSERT_EQ(question->deliveries.size(), 1u);
  EXPECT_EQ(question->deliveries[0].addRecord, kAnswerAdded);
}

// A TTL of 0 withdraws a record. The core keeps it for kGoodbyeTicks more, which leaves time for
// another response to rescue it, and only then reports the removal.
TEST_F(MDNSCoreQuerying, GoodbyeRemovesTheRecordOneSecondLater) {
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.");
  link_->RunFor(5000);
  uint64_t goodbye = link_->ElapsedMs();
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.", false, 0);
  link_->RunFor(5000);
  ASSERT_EQ(question->deliveries.size(), 2u);
  EXPECT_EQ(question->deliveries[1].addRecord, kAnswerRemoved);
  EXPECT_EQ(question->deliveries[1].timeMs, goodbye + kGoodbyeTicks);
}

// Both responses carry the cache-flush bit, so the second replaces the set instead of adding to
// it. The old address gets a goodbye period rather than vanishing at once, and the question is
// told of the removal before the new address.
TEST_F(MDNSCoreQuerying, CacheFlushRetiresTheOlderRecordsOfTheSet) {
  RecordingQuestion *question = Ask("host.local.", kRRTypeA);
  TestRecord old = AddressRecord("host.local.", {192, 168, 7, 50});
  Respond({&old->r}, true);
  // Puts five seconds between the two sets. Records that arrive together do not flush each other,
  // as ARecordRepeatedInOnePacketIsDeliveredOnce checks.
  link_->RunFor(5000);
  uint64_t flush = link_->ElapsedMs();
  TestRecord moved = AddressRecord("host.local.", {192, 168, 7, 51});
  Respond({&moved->r}, true);
  link_->RunFor(5000);
  // The new address waits until the old one is gone.
  ASSERT_EQ(question->deliveries.size(), 3u);
  EXPECT_EQ(question->deliveries[1].addRecord, kAnswerRemoved);
  EXPECT_EQ(question->deliveries[1].timeMs, flush + kGoodbyeTicks);
  EXPECT_EQ(question->deliveries[2].addRecord, kAnswerAdded);
  EXPECT_EQ(question->deliveries[2].timeMs, flush + kGoodbyeTicks);
}

// After the sixth query the next one would be due at about 64 s. Ten answer packets that follow it
// closely make the core start over with short gaps, so the seventh is seen by 36 s.
TEST_F(MDNSCoreQuerying, ManyAnswersRightAfterASlowQueryRestartTheBackOff) {
  Ask("_ipp._tcp.local.");
  link_->RunFor(32000);  // the sixth query went out less than half a second ago
  ASSERT_EQ(QueryTimes("_ipp._tcp.local.").size(), 6u);
  // One record per packet: it is the number of packets that matters, as the next test shows with
  // more answers in fewer packets.
  for (int i = 0; i < 10; i++) {
    std::string target = "P" + std::to_string(i) + "._ipp._tcp.local.";
    RespondPTR("_ipp._tcp.local.", target.c_str());
  }
  link_->RunFor(4000);
  std::vector<uint64_t> times = QueryTimes("_ipp._tcp.local.");
  ASSERT_GE(times.size(), 7u);  // then at the shortest interval again
  EXPECT_LE(times[6], 32000u + 4000u);
}

TEST_F(MDNSCoreQuerying, FewAnswerPacketsKeepTheBackOff) {
  // Nine packets stay one below the ten of the previous test, and a single packet with all twelve
  // answers stays far below it.
  for (size_t packets : {9u, 1u}) {
    SCOPED_TRACE(packets);
    link_ = std::make_unique<MDNSSimLink>(1, kUnits);
    Ask("_ipp._tcp.local.");
    link_->RunFor(32000);
    std::vector<TestRecord> records;
    for (int i = 0; i < 12; i++) {
      std::string target = "P" + std::to_string(i) + "._ipp._tcp.local.";
      records.push_back(NameRecord("_ipp._tcp.local.", kRRTypePTR, target.c_str()));
    }
    // Twelve answers in nine packets, or all in one.
    for (size_t packet = 0; packet < packets; packet++) {
      std::vector<const MDNSRecord *> answers;
      // Deals the records out in turn. With nine packets, packet 0 takes records 0 and 9, packet 1
      // takes 1 and 10, packet 2 takes 2 and 11, and the other six take one each.
      for (size_t i = packet; i < records.size(); i += packets) answers.push_back(&records[i]->r);
      Respond(answers);
    }
    link_->RunFor(4000);
    // Still the six queries from before the answers; the seventh keeps its place near 64 s.
    EXPECT_EQ(QueryTimes("_ipp._tcp.local.").size(), 6u);
  }
}

TEST_F(MDNSCoreQuerying, RemovedInterfaceTakesItsAnswersAlong) {
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  link_->RunFor(1);
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.");
  // Both the removal and the release of the cache units happen inside this call, since the checks
  // below follow without running the clock.
  mDNS_DeregisterInterface(link_->Core(0), link_->Interface(0));
  ASSERT_EQ(question->deliveries.size(), 2u);
  EXPECT_EQ(question->deliveries[1].addRecord, kAnswerRemoved);
  EXPECT_EQ(link_->Core(0)->cacheUnitsUsed, 0u);
  // Restores the interface that the link registered for itself.
  ASSERT_EQ(mDNS_RegisterInterface(link_->Core(0), link_->Interface(0), false), kMDNSNoErr);
}

// A PTR record names an instance, and a question for that instance's SRV record gets no answer.
// The core takes this as a sign that the instance is gone and shortens the life of the PTR record,
// although its TTL is 4500 s.
TEST_F(MDNSCoreQuerying, UnansweredQuestionDoubtsTheRecordsPointingToIt) {
  RecordingQuestion *browse = Ask("_ipp._tcp.local.");
  link_->RunFor(1);
  RespondPTR("_ipp._tcp.local.", "Gone._ipp._tcp.local.", false, 4500);
  uint64_t doubted = link_->ElapsedMs();
  Ask("Gone._ipp._tcp.local.", kRRTypeSRV);  // nobody answers
  link_->RunFor(60000);
  ASSERT_EQ(browse->deliveries.size(), 2u);
  EXPECT_EQ(browse->deliveries[1].addRecord, kAnswerRemoved);
  // Doubted once the question waits 4 s: gone within 4/3 of 15 s plus a third.
  EXPECT_LE(browse->deliveries[1].timeMs, doubted + 2000 + 27000);
}

TEST_F(MDNSCoreQuerying, AnsweredQuestionDoubtsNothing) {
  RecordingQuestion *browse = Ask("_ipp._tcp.local.");
  link_->RunFor(1);
  RespondPTR("_ipp._tcp.local.", "Here._ipp._tcp.local.", false, 4500);
  Ask("Here._ipp._tcp.local.", kRRTypeSRV);
  TestRecord srv = SRVRecord("Here._ipp._tcp.local.", 0, 0, 631, "here.local.");
  // The SRV answer arrives before the question has sent a query. The run below is as long as in
  // the previous test, so the missing removal is due to this answer.
  Respond({&srv->r}, false, 4500);
  link_->RunFor(60000);
  EXPECT_EQ(browse->deliveries.size(), 1u);
}

// Names compare without regard to case in DNS, yet clients display the text, so a change of case
// has to reach them. The new spelling is added before the old one is removed, which means the
// question is never left without an answer in between.
TEST_F(MDNSCoreQuerying, RDataInAnotherLetterCaseReplacesTheCachedRecord) {
  RecordingQuestion *browse = Ask("_ipp._tcp.local.");
  link_->RunFor(1);
  RespondPTR("_ipp._tcp.local.", "office._ipp._tcp.local.");
  RespondPTR("_ipp._tcp.local.", "Office._ipp._tcp.local.");
  link_->RunFor(1);
  ASSERT_EQ(browse->deliveries.size(), 3u);
  EXPECT_EQ(browse->deliveries[1].target, "Office._ipp._tcp.local.");
  EXPECT_EQ(browse->deliveries[1].addRecord, kAnswerAdded);
  EXPECT_EQ(browse->deliveries[2].target, "office._ipp._tcp.local.");
  EXPECT_EQ(browse->deliveries[2].addRecord, kAnswerRemoved);
}

TEST_F(MDNSCoreQuerying, UnicastQuestionsGoToTheirTargetOnlyOnDNSPorts) {
  struct Case {
    uint16_t port;
    bool unicast;
  };
  // The target is used only with port 53 or the mDNS port. With port 80 the question is sent to
  // the multicast group on the mDNS port as if it had no target.
  for (Case c : {Case{53, true}, Case{kMDNSPort, true}, Case{80, false}}) {
    SCOPED_TRACE(c.port);
    link_->ClearSent();
    // Built by hand because Ask starts the query at once, before a target could be set. No
    // callback is set either; the test injects no response.
    questions_.push_back(std::make_unique<RecordingQuestion>());
    CoreQuestion *q = &questions_.back()->q;
    q->qname = NameFromText("server.example.");
    q->qtype = kRRTypeA;
    q->qclass = kRRClassIN;
    q->target = MDNSSimLink::Address(192, 168, 7, 1);
    // The port is stored in network byte order, high byte first: 53 becomes {0, 53}.
    q->targetPort = MDNSPort{{static_cast<uint8_t>(c.port >> 8), static_cast<uint8_t>(c.port)}};
    ASSERT_EQ(mDNS_StartQuery(link_->Core(0), q), kMDNSNoErr);
    link_->RunFor(1000);
    ASSERT_EQ(link_->Sent().size(), 1u);
    const SimDatagram &sent = link_->Sent()[0];
    // The first byte is enough to tell the two apart: 192 for the target, 224 for the IPv4 group.
    EXPECT_EQ(sent.destination.ip[0], c.unicast ? 192 : 224);
    EXPECT_EQ(sent.port, c.unicast ? c.port : kMDNSPort);
    // Without the stop, this question's second query would fall into the next round and break the
    // count of one datagram.
    ASSERT_EQ(mDNS_StopQuery(link_->Core(0), q), kMDNSNoErr);
  }
}

TEST_F(MDNSCoreQuerying, ARecordRepeatedInOnePacketIsDeliveredOnce) {
  RecordingQuestion *question = Ask("host.local.", kRRTypeA);
  link_->RunFor(1);
  TestRecord first = AddressRecord("host.local.", {192, 168, 7, 50});
  TestRecord second = AddressRecord("host.local.", {192, 168, 7, 51});
  // Five answers for two records, all with the cache-flush bit. Repeats within the packet must
  // neither add a second delivery nor make one address retire the other.
  Respond({&first->r, &second->r, &first->r, &second->r, &first->r}, true);
  link_->RunFor(1);
  ASSERT_EQ(question->deliveries.size(), 2u);
  // Longer than the goodbye period, so a wrongly flushed address would have been reported as
  // removed by now.
  link_->RunFor(5000);
  EXPECT_EQ(question->deliveries.size(), 2u);  // one set: neither flushes the other
}

// A is asked at 0 (queries at 1, 2, then 4 s, less the core's random delay),
// B at 2.6 s (first query at 3.6 s): when B is due, A is past half its gap.
TEST_F(MDNSCoreQuerying, QuestionPastHalfItsGapGoesEarlyWithFewKnownAnswers) {
  // Without known answers A's question is small and joins B's query ahead of time. With twelve it
  // would bring a long known-answer list along, so it waits for its own turn.
  for (size_t knownAnswers : {0u, 12u}) {
    SCOPED_TRACE(knownAnswers);
    link_ = std::make_unique<MDNSSimLink>(1, kUnits);
    std::string a = "_a" + std::to_string(knownAnswers) + "._tcp.local.";
    Ask(a.c_str());
    link_->RunFor(1);
    std::vector<TestRecord> records;
    std::vector<const MDNSRecord *> answers;
    for (size_t i = 0; i < knownAnswers; i++) {
      std::string target = "Instance number " + std::to_string(i) + "." + a;
      records.push_back(NameRecord(a.c_str(), kRRTypePTR, target.c_str()));
      answers.push_back(&records.back()->r);
    }
    if (!answers.empty()) Respond(answers, false, 4500);
    // Together with the 1 ms above this reaches 2600 ms, the moment at which B is asked.
    link_->RunFor(2600 - 1);
    Ask("_b._tcp.local.");
    // Recovers the random delay from A's first query, which came at 1000 ms less that delay.
    uint64_t delay = 1000 - QueryTimes(a.c_str())[0];
    // With a delay of 200 ms, A has asked at 800 and 1800 and is next due at 3800, while B is due
    // at 3400. The run ends at 3401, so a third query for A can only be an early one, sent with
    // B's.
    link_->RunFor(1001 - delay);  // up to B's first query, before A's own
    std::vector<uint64_t> timesA = QueryTimes(a.c_str());
    std::vector<uint64_t> timesB = QueryTimes("_b._tcp.local.");
    ASSERT_EQ(timesB.size(), 1u);
    ASSERT_EQ(timesA.size(), knownAnswers == 0 ? 3u : 2u);
    if (knownAnswers == 0) {
      EXPECT_EQ(timesA[2], timesB[0]);
    }
  }
}

TEST_F(MDNSCoreQuerying, NewQuestionWaitsWhileACachedAnswerIsAboutToGo) {
  RespondPTR("_ipp._tcp.local.", "Stays._ipp._tcp.local.");
  RespondPTR("_ipp._tcp.local.", "Leaves._ipp._tcp.local.");
  link_->RunFor(5000);
  uint64_t goodbye = link_->ElapsedMs();
  // Withdraws one of two cached answers just before the question starts. Giving the question both
  // at once would mean an addition followed at most a second later by a removal.
  RespondPTR("_ipp._tcp.local.", "Leaves._ipp._tcp.local.", false, 0);
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  // One tick short of the goodbye period; the single tick after it brings the first delivery.
  link_->RunFor(kGoodbyeTicks - 1);
  EXPECT_TRUE(question->deliveries.empty());
  link_->RunFor(1);
  ASSERT_EQ(question->deliveries.size(), 1u);  // never told of the one that left
  EXPECT_EQ(question->deliveries[0].target, "Stays._ipp._tcp.local.");
  EXPECT_EQ(question->deliveries[0].timeMs, goodbye + kGoodbyeTicks);
}

TEST_F(MDNSCoreQuerying, AnswersBeyondFourThousandGoAgainSoon) {
  // The cache has to hold all 4003 records and their name, since answers that found no room would
  // be delivered as uncached and the limit would not be what is tested.
  link_ = std::make_unique<MDNSSimLink>(1, 4100);
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  link_->RunFor(1);
  // The clock stands still during this loop, so one received time is valid for all of the
  // responses.
  for (int i = 0; i < 4003; i++) {
    std::string target = "P" + std::to_string(i) + "._ipp._tcp.local.";
    RespondPTR("_ipp._tcp.local.", target.c_str(), false, 4500);
  }
  uint64_t received = link_->ElapsedMs();
  link_->RunFor(kGoodbyeTicks);
  // The 4001st answer goes a second later; the rest wait for it to go.
  ASSERT_GE(question->deliveries.size(), 4002u);
  // Index 4000 is the 4001st delivery, the last one made as the packets arrive. P4001 and P4002
  // are held back, which is why the next delivery is already the removal of P4000.
  EXPECT_EQ(question->deliveries[4000].target, "P4000._ipp._tcp.local.");
  EXPECT_EQ(question->deliveries[4001].target, "P4000._ipp._tcp.local.");
  EXPECT_EQ(question->deliveries[4001].addRecord, kAnswerRemoved);
  EXPECT_EQ(question->deliveries[4001].timeMs, received + kGoodbyeTicks);
}

// The response arrives before anyone asks and is cached all the same, so the new question is
// answered without a query on the link.
TEST_F(MDNSCoreQuerying, ExistingAnswersAreDeliveredToANewQuestion) {
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.");
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  EXPECT_TRUE(question->deliveries.empty());  // on the next run, not inside the start
  link_->RunFor(1);
  ASSERT_EQ(question->deliveries.size(), 1u);
  EXPECT_EQ(question->deliveries[0].target, "A._ipp._tcp.local.");
}

TEST_F(MDNSCoreQuerying, UnicastResponsesOnlyFromTheLocalSubnetAfterAQuery) {
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  TestRecord inside = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Inside._ipp._tcp.local.");
  TestRecord outside = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Outside._ipp._tcp.local.");
  TestRecord early = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Early._ipp._tcp.local.");
  Respond({&early->r}, false, 120, MDNSSimLink::Address(192, 168, 7, 99), false);  // no query yet
  link_->RunFor(1000);
  ASSERT_EQ(QueryTimes("_ipp._tcp.local.").size(), 1u);
  Respond({&outside->r}, false, 120, MDNSSimLink::Address(10, 9, 8, 7), false);
  Respond({&inside->r}, false, 120, MDNSSimLink::Address(192, 168, 7, 99), false);
  link_->RunFor(1);
  ASSERT_EQ(question->deliveries.size(), 1u);
  EXPECT_EQ(question->deliveries[0].target, "Inside._ipp._tcp.local.");
}

// A query lists the answers already held so that responders need not repeat them. Forty long
// instance names do not fit in one normal message, so the list is split over two.
TEST_F(MDNSCoreQuerying, KnownAnswersBeyondOneMessageFollowWithTruncation) {
  Ask("_ipp._tcp.local.");
  std::vector<TestRecord> records;
  std::vector<const MDNSRecord *> answers;
  for (int i = 0; i < 40; i++) {
    std::string target = "A printer with a long instance name number " + std::to_string(i) + "._ipp._tcp.local.";
    records.push_back(NameRecord("_ipp._tcp.local.", kRRTypePTR, target.c_str()));
    answers.push_back(&records.back()->r);
  }
  Respond(answers);
  link_->RunFor(1000);
  std::vector<uint64_t> times = QueryTimes("_ipp._tcp.local.");
  ASSERT_EQ(times.size(), 1u);
  // Finds the datagram that carries the question; the rest of the known answers must come directly
  // after it.
  size_t first = 0;
  while (link_->Sent()[first].timeMs != times[0]) first++;
  ASSERT_GE(link_->Sent().size(), first + 2);
  auto truncated = ReadSimDatagram(link_->Sent()[first]);
  auto rest = ReadSimDatagram(link_->Sent()[first + 1]);
  // The truncation flag in a query tells responders to wait for more known answers. The last
  // message must have it clear, or they would wait for another one.
  EXPECT_NE(truncated->msg.h.flags[0] & kMDNSFlagsTruncated, 0);
  EXPECT_LE(static_cast<size_t>(truncated->end - truncated->msg.data), kMDNSNormalMessageData);
  EXPECT_EQ(rest->msg.h.flags[0] & kMDNSFlagsTruncated, 0);
  EXPECT_EQ(rest->msg.h.questionCount, 0);
  // The two parts add up to the forty cached records, so the split neither drops nor repeats any.
  EXPECT_EQ(truncated->msg.h.answerCount + rest->msg.h.answerCount, 40);
}

TEST_F(MDNSCoreQuerying, DuplicateQuestionTakesOverWhenTheFirstStops) {
  RecordingQuestion *first = Ask("_ipp._tcp.local.");
  RecordingQuestion *second = Ask("_ipp._tcp.local.");
  link_->RunFor(2500);
  std::vector<uint64_t> shared = QueryTimes("_ipp._tcp.local.");
  ASSERT_EQ(shared.size(), 2u);  // each query asks once for both
  // Stops the question that was doing the asking. The second one has the same name and type and
  // sent nothing of its own until now.
  ASSERT_EQ(mDNS_StopQuery(link_->Core(0), &first->q), kMDNSNoErr);
  link_->RunFor(10000);
  std::vector<uint64_t> times = QueryTimes("_ipp._tcp.local.");
  ASSERT_GE(times.size(), 3u);
  // The queries at about 1 and 2 s came from the first question, and the one at about 4 s comes
  // from the second. A question that started anew at 2.5 s would not keep the gap of 2000 ms.
  EXPECT_EQ(times[2] - times[1], 2000u);  // the schedule goes on, not restarted
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.");
  // Delivered while the packet was read, without a run in between. The stopped question hears
  // nothing more.
  EXPECT_EQ(second->deliveries.size(), 1u);
  EXPECT_TRUE(first->deliveries.empty());
}

// A packet is not rejected as a whole when a later part cannot be read: the good first record is
// cached and delivered, and reading ends at the bad name.
TEST_F(MDNSCoreQuerying, MalformedResponseKeepsWhatWasReadBefore) {
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  TestRecord good = NameRecord("_ipp._tcp.local.", kRRTypePTR, "A._ipp._tcp.local.");
  auto msg = std::make_unique<MDNSMessage>();
  MDNSMessage_Init(&msg->h, 0, kMDNSFlagsResponse, 0);
  uint8_t *ptr = PutResourceRecordTTL(msg.get(), msg->data, &msg->h.answerCount, &good->r, kRRClassIN, 120,
                                      msg->data + kMDNSNormalMessageData);
  ASSERT_NE(ptr, nullptr);
  msg->h.answerCount = 5;  // four more announced than present
  *ptr++ = 0xC0;  // a pointer to itself
  *ptr = static_cast<uint8_t>(ptr - 1 - reinterpret_cast<uint8_t *>(msg.get()));
  // The two bytes before this form a compression pointer: 0xC0 marks it and the next byte is its
  // own offset from the start of the message. One byte is enough for that, because only the header
  // and one short record come before it. A reader that followed it without a limit would loop
  // forever.
  ptr++;
  link_->Inject(*msg, ptr, MDNSSimLink::Address(192, 168, 7, 99), kMDNSPort, MDNSSimLink::Address(224, 0, 0, 251));
  link_->RunFor(1);
  ASSERT_EQ(question->deliveries.size(), 1u);
  EXPECT_EQ(question->deliveries[0].target, "A._ipp._tcp.local.");
}

// Another host asked our question just before we would: ours counts as sent
// unless its known answers miss one of ours or it asked for unicast replies.
TEST_F(MDNSCoreQuerying, QuestionAskedByAnotherHostIsNotAskedAgain) {
  struct Case {
    const char *what;
    bool knownAnswerWeLack;
    bool unicastReply;
    bool oursSent;
  };
  // A known answer that we lack matters because responders will leave it out of their reply, and
  // we would never learn of it. A unicast reply goes to the other host alone. In both cases our
  // own query is still needed.
  for (Case c : {Case{"same question", false, false, false}, Case{"with a known answer we lack", true, false, true},
                 Case{"asking for unicast replies", false, true, true}}) {
    SCOPED_TRACE(c.what);
    link_ = std::make_unique<MDNSSimLink>(1, kUnits);
    Ask("_ipp._tcp.local.");
    link_->RunFor(400);  // the first query comes after 499 ms at the earliest
    TestRecord lacking = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Theirs._ipp._tcp.local.");
    lacking->r.ttl = 4500;
    std::vector<const MDNSRecord *> known;
    if (c.knownAnswerWeLack) known.push_back(&lacking->r);
    OtherHostAsks("_ipp._tcp.local.", known, c.unicastReply);
    // Ends at 1000 ms, by which time the first query would have gone out whatever the random
    // delay.
    link_->RunFor(600);
    EXPECT_EQ(QueryTimes("_ipp._tcp.local.").size(), c.oursSent ? 1u : 0u);
    // Ends at 2000 ms, after the second query in the schedule. A suppressed first query leaves one
    // instead of two and does not shift the second.
    link_->RunFor(1000);  // the schedule goes on as if it had been sent
    EXPECT_EQ(QueryTimes("_ipp._tcp.local.").size(), c.oursSent ? 2u : 1u);
  }
}

// Passive observation: other hosts keep asking for a cached record and no
// one answers, so it goes long before its TTL.
TEST_F(MDNSCoreQuerying, RecordOthersAskForInVainIsDoubted) {
  struct Case {
    const char *what;
    bool heldInKnownAnswers;
    bool answered;
    bool removed;
  };
  // Doubt needs other hosts' queries that could have been answered and were not. If the asker
  // lists the record as known, silence is what a responder should give; if the responder does
  // answer, the record is confirmed.
  for (Case c : {Case{"nobody answers", false, false, true}, Case{"their known answers hold it", true, false, false},
                 Case{"the responder answers", false, true, false}}) {
    SCOPED_TRACE(c.what);
    link_ = std::make_unique<MDNSSimLink>(1, kUnits);
    RecordingQuestion *question = Ask("_ipp._tcp.local.");
    link_->RunFor(1);
    RespondPTR("_ipp._tcp.local.", "Office._ipp._tcp.local.", false, 4500);
    link_->RunFor(10000);
    TestRecord cached = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Office._ipp._tcp.local.");
    cached->r.ttl = 4000;
    // Four queries, 1.5 s apart. Each round ends with the wait, so the last query went out 1500 ms
    // before the loop finished.
    for (int i = 0; i < 4; i++) {
      OtherHostAsks("_ipp._tcp.local.", c.heldInKnownAnswers ? std::vector<const MDNSRecord *>{&cached->r}
                                                           : std::vector<const MDNSRecord *>{});
      if (c.answered) RespondPTR("_ipp._tcp.local.", "Office._ipp._tcp.local.", false, 4500);
      link_->RunFor(1500);
    }
    uint64_t lastAsked = link_->ElapsedMs() - 1500;
    link_->RunFor(60000);
    ASSERT_EQ(question->deliveries.size(), c.removed ? 2u : 1u);
    if (c.removed) {
      // Doubted with 15 s: gone within 4/3 of 15 s and a third more.
      EXPECT_LE(question->deliveries[1].timeMs, lastAsked + 27000);
      EXPECT_EQ(question->deliveries[1].addRecord, kAnswerRemoved);
    }
  }
}

TEST_F(MDNSCoreQuerying, QueriesGoToBothGroupsOfAnInterfaceWithIPv6) {
  MDNSSimOptions options;
  options.ipv6 = true;
  link_ = std::make_unique<MDNSSimLink>(1, kUnits, options);
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  link_->RunFor(1000);
  // One query gives two datagrams, first to the IPv4 group and then to the IPv6 group.
  ASSERT_EQ(link_->Sent().size(), 2u);
  EXPECT_EQ(link_->Sent()[0].destination.type, kMDNSAddressIPv4);
  EXPECT_EQ(link_->Sent()[1].destination.type, kMDNSAddressIPv6);
  EXPECT_EQ(memcmp(link_->Sent()[1].destination.ip, kMDNSGroupIPv6, sizeof kMDNSGroupIPv6), 0);
  TestRecord answer = NameRecord("_ipp._tcp.local.", kRRTypePTR, "Office._ipp._tcp.local.");
  // Built by hand because Respond addresses IPv4 destinations only.
  auto msg = std::make_unique<MDNSMessage>();
  MDNSMessage_Init(&msg->h, 0, kMDNSFlagsResponse, 0);
  uint8_t *end = PutResourceRecordTTL(msg.get(), msg->data, &msg->h.answerCount, &answer->r, kRRClassIN, 120,
                                      msg->data + kMDNSNormalMessageData);
  // An address starting with FE80 is link-local, so the sender is on the same link.
  MDNSAddress source{kMDNSAddressIPv6, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x99}};
  link_->Inject(*msg, end, source, kMDNSPort, MDNSSimLink::GroupIPv6());
  ASSERT_EQ(question->deliveries.size(), 1u);
  EXPECT_EQ(question->deliveries[0].target, "Office._ipp._tcp.local.");
}

// A record together with the statuses the core reported for it, in order. The record's context
// must point back to this struct.
struct LocalRecord {
  AuthRecord rr;
  std::vector<int32_t> statuses;
};

void LocalRecordStatus(mDNS *, AuthRecord *rr, int32_t status) {
  static_cast<LocalRecord *>(rr->context)->statuses.push_back(status);
}

TEST_F(MDNSCoreQuerying, LocalOnlyRecordsAnswerLocalQuestionsAndStayOffTheLink) {
  mDNS *m = link_->Core(0);
  auto record = std::make_unique<LocalRecord>();
  mDNS_SetupAuthRecord(&record->rr, kMDNSInterfaceLocalOnly, kRRTypePTR, 0, kRecordKindShared, LocalRecordStatus,
                       record.get());
  record->rr.resrec.name = NameFromText("_ipp._tcp.local.");
  record->rr.resrec.rdata->u.name = NameFromText("Local._ipp._tcp.local.");
  RecordingQuestion *early = Ask("_ipp._tcp.local.");
  link_->RunFor(1);
  ASSERT_EQ(mDNS_Register(m, &record->rr), kMDNSNoErr);
  // The success status arrives inside mDNS_Register, whereas questions that are already active
  // hear of the record on the next run.
  EXPECT_EQ(record->statuses, std::vector<int32_t>{kMDNSNoErr});
  EXPECT_TRUE(early->deliveries.empty());  // on the next run
  link_->RunFor(1);
  ASSERT_EQ(early->deliveries.size(), 1u);
  EXPECT_EQ(early->deliveries[0].target, "Local._ipp._tcp.local.");

  // Later questions get it when they start, a local-only one as well.
  RecordingQuestion *late = Ask("_ipp._tcp.local.");
  questions_.push_back(std::make_unique<RecordingQuestion>());
  RecordingQuestion *local = questions_.back().get();
  local->link = link_.get();
  // Copies a question that is already active, so interface and context have to be replaced before
  // the start. With the old context its deliveries would be recorded under late.
  local->q = late->q;
  local->q.interfaceID = kMDNSInterfaceLocalOnly;
  local->q.context = local;
  ASSERT_EQ(mDNS_StartQuery(m, &local->q), kMDNSNoErr);
  link_->RunFor(10000);
  EXPECT_EQ(late->deliveries.size(), 1u);
  EXPECT_EQ(local->deliveries.size(), 1u);
  for (const SimDatagram &datagram : link_->Sent()) {
    auto read = ReadSimDatagram(datagram);
    EXPECT_EQ(read->msg.h.flags[0] & kMDNSFlagsResponse, 0);  // queries only: the record stays here
  }
  // Early's own schedule at about 1, 2, 4 and 8 s. Late asks the same thing and adds no query of
  // its own.
  EXPECT_EQ(QueryTimes("_ipp._tcp.local.").size(), 4u);  // the local-only question asks nothing

  // The removal reaches all three questions, and kMDNSMemFree the record, before this call
  // returns.
  ASSERT_EQ(mDNS_Deregister(m, &record->rr), kMDNSNoErr);
  EXPECT_EQ(record->statuses.back(), kMDNSMemFree);
  for (RecordingQuestion *q : {early, late, local}) {
    ASSERT_EQ(q->deliveries.size(), 2u);
    EXPECT_EQ(q->deliveries[1].addRecord, kAnswerRemoved);
  }
  // Only the local-only question is stopped here, to check that such a question can be stopped
  // once and not twice; the other two last until the link is gone.
  ASSERT_EQ(mDNS_StopQuery(m, &local->q), kMDNSNoErr);
  EXPECT_EQ(mDNS_StopQuery(m, &local->q), kMDNSBadReferenceErr);
}

TEST_F(MDNSCoreQuerying, ConflictingLocalOnlyUniqueRecordIsRemovedOnTheNextRun) {
  mDNS *m = link_->Core(0);
  LocalRecord first;
  LocalRecord second;
  // Both records claim to be the only CNAME of alias.local. but with different targets. Each
  // registration succeeds; the clash is found on the next run, and the record registered first
  // wins.
  for (auto [record, target] : {std::pair{&first, "one.local."}, std::pair{&second, "two.local."}}) {
    mDNS_SetupAuthRecord(&record->rr, kMDNSInterfaceLocalOnly, kRRTypeCNAME, 0, kRecordKindUnique,
                         LocalRecordStatus, record);
    record->rr.resrec.name = NameFromText("alias.local.");
    record->rr.resrec.rdata->u.name = NameFromText(target);
    ASSERT_EQ(mDNS_Register(m, &record->rr), kMDNSNoErr);
  }
  link_->RunFor(1);
  EXPECT_EQ(first.statuses, std::vector<int32_t>{kMDNSNoErr});
  EXPECT_EQ(second.statuses, (std::vector<int32_t>{kMDNSNoErr, kMDNSNameConflictErr}));
  // Only the first is still registered. It lives on the stack, so it has to be taken out before
  // the test returns; the core has already dropped the second.
  mDNS_Deregister(m, &first.rr);
}

// Each question's known answer fills a message of its own.
TEST_F(MDNSCoreQuerying, QueriesStopAtTheMessageCap) {
  // One question more than the cap, so exactly one is left over for a later call.
  constexpr size_t kQuestions = kMaxMessagesPerCall + 1;
  link_ = std::make_unique<MDNSSimLink>(1, 3 * kQuestions);
  // TXT data is a row of strings with a length byte in front. Each round adds 101 bytes, and ten
  // rounds give 1010, so two such records would not fit together in one normal message.
  std::string txt;
  while (txt.size() < 1000) txt += std::string(1, static_cast<char>(100)) + std::string(100, 'x');
  for (size_t i = 0; i < kQuestions; i++) {
    std::string name = "Q" + std::to_string(i) + ".local.";
    TestRecord known = RawRecord(name.c_str(), kRRTypeTXT, txt);
    // The answer is cached before its question starts, so it is already a known answer when the
    // first query is built.
    Respond({&known->r}, false, 4500);
    Ask(name.c_str(), kRRTypeTXT);
  }
  link_->RunFor(1000);
  ASSERT_FALSE(link_->Sent().empty());
  uint64_t first = link_->Sent()[0].timeMs;
  size_t atFirst = 0;
  // Counts the datagrams sent in the same millisecond as the first one; the comparison adds 1 or
  // 0.
  for (const SimDatagram &datagram : link_->Sent()) atFirst += datagram.timeMs == first;
  EXPECT_EQ(atFirst, kMaxMessagesPerCall);
}

TEST_F(MDNSCoreQuerying, HostsOnOneLinkHearEachOther) {
  link_ = std::make_unique<MDNSSimLink>(2, kUnits);
  // Has no callback; its count of current answers is read instead to see that the second host
  // cached the response.
  CoreQuestion onSecond{};
  onSecond.qname = NameFromText("_ipp._tcp.local.");
  onSecond.qtype = kRRTypePTR;
  onSecond.qclass = kRRClassIN;
  ASSERT_EQ(mDNS_StartQuery(link_->Core(1), &onSecond), kMDNSNoErr);
  RecordingQuestion *onFirst = Ask("_ipp._tcp.local.");
  link_->RunFor(5000);
  size_t fromFirst = 0;
  for (const SimDatagram &datagram : link_->Sent()) fromFirst += datagram.host == 0;
  // A host receives what the other one sent and not its own datagrams. The check comes before the
  // injected response, which would add to both counters.
  EXPECT_EQ(link_->Core(0)->packetsReceived, link_->Sent().size() - fromFirst);
  EXPECT_EQ(link_->Core(1)->packetsReceived, fromFirst);
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.");  // multicast: both cache it
  EXPECT_EQ(onFirst->deliveries.size(), 1u);
  EXPECT_EQ(onSecond.currentAnswers, 1u);
  // onSecond is a local variable and the link outlives it, so it must be stopped before the test
  // returns.
  ASSERT_EQ(mDNS_StopQuery(link_->Core(1), &onSecond), kMDNSNoErr);
}

class MDNSSmallCache : public MDNSCoreQuerying {
 protected:
  void SetUp() override {
    // Calls the clock's SetUp directly and skips that of the parent, which would build a link with
    // the larger cache first. TearDown is inherited.
    VirtualClockTest::SetUp();
    link_ = std::make_unique<MDNSSimLink>(1, 64);
  }
};

TEST_F(MDNSSmallCache, RecordsNoQuestionUsesGoFirst) {
  for (int i = 0; i < 100; i++) {
    std::string name = "unused" + std::to_string(i) + ".local.";
    TestRecord record = AddressRecord(name.c_str(), {192, 168, 7, static_cast<uint8_t>(i)});
    Respond({&record->r});
  }
  // A hundred records went into 64 units, so older ones that no question uses were dropped to make
  // room.
  EXPECT_LE(link_->Core(0)->cacheUnitsUsed, 64u);
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  link_->RunFor(1);
  RespondPTR("_ipp._tcp.local.", "A._ipp._tcp.local.");
  ASSERT_EQ(question->deliveries.size(), 1u);
  // Added, not uncached: space was found for the answer by evicting unused records.
  EXPECT_EQ(question->deliveries[0].addRecord, kAnswerAdded);
}

// Global because the status callback gets no context pointer. A test that uses it must clear it
// before building its link.
std::vector<int32_t> gStatuses;

void RecordStatus(mDNS *, int32_t status) {
  gStatuses.push_back(status);
}

// The pool never grows: asking for more cache is all a full pool does.
TEST_F(MDNSSmallCache, FullPoolAsksForMoreCache) {
  gStatuses.clear();
  link_ = std::make_unique<MDNSSimLink>(1, 4, true, RecordStatus);
  // The core reports success once while the link is being built, before any record arrives.
  ASSERT_EQ(gStatuses, std::vector<int32_t>{kMDNSNoErr});
  // A name and its record take a unit each, so two hosts fill the pool of four and the third finds
  // it full. The request for more cache then appears once, and usage stays within the four units.
  for (int i = 0; i < 3; i++) {
    std::string name = "host" + std::to_string(i) + ".local.";
    TestRecord record = AddressRecord(name.c_str(), {192, 168, 7, static_cast<uint8_t>(i)});
    Respond({&record->r});
  }
  EXPECT_EQ(gStatuses, (std::vector<int32_t>{kMDNSNoErr, kMDNSGrowCache}));
  EXPECT_LE(link_->Core(0)->cacheUnitsUsed, 4u);
}

// Here an active question uses all of the cached records, so none can be evicted. Answers that
// find no unit are still handed to the question, marked as uncached, and are not stored.
TEST_F(MDNSSmallCache, AnswersStillArriveWhenEveryUnitIsInUse) {
  RecordingQuestion *question = Ask("_ipp._tcp.local.");
  link_->RunFor(1);
  for (int i = 0; i < 100; i++) {
    std::string target = "P" + std::to_string(i) + "._ipp._tcp.local.";
    RespondPTR("_ipp._tcp.local.", target.c_str());
  }
  ASSERT_EQ(question->deliveries.size(), 100u);
  size_t uncached = 0;
  for (const Delivery &delivery : question->deliveries) uncached += delivery.addRecord == kAnswerUncached;
  // One unit for the shared name leaves 63 for records, so 37 of the 100 answers are uncached.
  EXPECT_EQ(uncached, 100u - 63u);  // one unit holds the name
  EXPECT_EQ(link_->Core(0)->cacheUnitsUsed, 64u);
}

using MDNSCoreServices = MDNSCoreQuerying;

TEST_F(MDNSCoreServices, BrowseReportsAddsAndRemovals) {
  questions_.push_back(std::make_unique<RecordingQuestion>());
  RecordingQuestion *browse = questions_.back().get();
  browse->link = link_.get();
  MDNSName type = NameFromText("_ipp._tcp.");
  MDNSName domain = NameFromText("local.");
  ASSERT_EQ(mDNSCore_StartServiceBrowse(link_->Core(0), &browse->q, &type, &domain, nullptr, Record, browse),
            kMDNSNoErr);
  // The labels lack the leading underscore that a service type needs, so the browse is refused and
  // its question never becomes active.
  MDNSName badType = NameFromText("ipp.tcp.");
  CoreQuestion refused{};
  EXPECT_EQ(mDNSCore_StartServiceBrowse(link_->Core(0), &refused, &badType, &domain, nullptr, Record, browse),
            kMDNSBadParamErr);
  // The first query comes between 499 and 1000 ms and the second no earlier than 1499 ms, so
  // exactly one has been sent by now.
  link_->RunFor(1400);
  ASSERT_EQ(QueryTimes("_ipp._tcp.local.").size(), 1u);
  RespondPTR("_ipp._tcp.local.", "Office._ipp._tcp.local.");
  RespondPTR("_ipp._tcp.local.", "Hall._ipp._tcp.local.");
  link_->RunFor(10000);
  uint64_t goodbye = link_->ElapsedMs();
  // Withdraws one of the two instances; the other must stay without a further delivery.
  RespondPTR("_ipp._tcp.local.", "Hall._ipp._tcp.local.", false, 0);
  link_->RunFor(10000);
  ASSERT_EQ(browse->deliveries.size(), 3u);
  EXPECT_EQ(browse->deliveries[0].target, "Office._ipp._tcp.local.");
  EXPECT_EQ(browse->deliveries[1].target, "Hall._ipp._tcp.local.");
  EXPECT_EQ(browse->deliveries[2].target, "Hall._ipp._tcp.local.");
  EXPECT_EQ(browse->deliveries[2].addRecord, kAnswerRemoved);
  EXPECT_EQ(browse->deliveries[2].timeMs, goodbye + kGoodbyeTicks);
}

struct ResolveResult {
  uint64_t timeMs;
  std::string address;
  uint16_t port;
  std::string txt;
};

// The context passed to the resolve call must point at this struct, and link has to be set before
// the first result.
struct RecordingResolve {
  CoreServiceResolution resolution;
  std::vector<ResolveResult> results;
  MDNSSimLink *link;
};

// Stores a result each time the core reports one, so the number of results shows when it had
// enough to report. The address is written out as IPv4 from its first four bytes, and the TXT data
// keeps its length bytes.
void RecordResolved(mDNS *, CoreServiceResolution *resolution) {
  auto *owner = static_cast<RecordingResolve *>(resolution->context);
  std::string address = std::to_string(resolution->address.ip[0]) + "." + std::to_string(resolution->address.ip[1]) +
                        "." + std::to_string(resolution->address.ip[2]) + "." +
                        std::to_string(resolution->address.ip[3]);
  owner->results.push_back({owner->link->ElapsedMs(), address, resolution->port,
                            std::string(reinterpret_cast<const char *>(resolution->txt), resolution->txtLength)});
}

// A resolve needs the SRV and TXT records of the instance and then an address of the SRV target.
// The target is not known at the start, so the address question can begin only when the SRV record
// arrives.
TEST_F(MDNSCoreServices, ResolveFollowsTheTargetToItsAddress) {
  auto resolve = std::make_unique<RecordingResolve>();
  resolve->link = link_.get();
  MDNSName instance = NameFromText("Office._ipp._tcp.local.");
  ASSERT_EQ(mDNSCore_StartServiceResolve(link_->Core(0), &resolve->resolution, &instance, nullptr, RecordResolved,
                                         resolve.get()),
            kMDNSNoErr);
  link_->RunFor(100);
  TestRecord srv = SRVRecord("Office._ipp._tcp.local.", 0, 0, 631, "printer.local.");
  // The escape is the length byte, 6 for the characters of rp=ipp.
  TestRecord txt = RawRecord("Office._ipp._tcp.local.", kRRTypeTXT, "\x06rp=ipp");
  Respond({&srv->r, &txt->r}, true);
  // The address question starts at 100 ms and asks first by 1100 ms, then no earlier than 1599 ms.
  // At 1400 ms it has asked exactly once.
  link_->RunFor(1300);
  EXPECT_TRUE(resolve->results.empty());  // no address yet
  ASSERT_EQ(QueryTimes("printer.local.").size(), 1u);  // the address question went out
  TestRecord address = AddressRecord("printer.local.", {192, 168, 7, 40});
  Respond({&address->r}, true);
  // The address completes the data, so the result comes while the packet is being read.
  ASSERT_EQ(resolve->results.size(), 1u);
  EXPECT_EQ(resolve->results[0].address, "192.168.7.40");
  EXPECT_EQ(resolve->results[0].port, 631);
  EXPECT_EQ(resolve->results[0].txt, "\x06rp=ipp");

  // A new target: the address questions start again for it.
  TestRecord moved = SRVRecord("Office._ipp._tcp.local.", 0, 0, 632, "printer2.local.");
  TestRecord newAddress = AddressRecord("printer2.local.", {192, 168, 7, 41});
  // The new SRV record flushes the old one and has to wait out its goodbye period. The address for
  // the new target comes in the same packet and is cached by the time the new address question
  // starts.
  Respond({&moved->r, &newAddress->r}, true);
  link_->RunFor(kGoodbyeTicks + 1);  // the new target once the old one is flushed
  ASSERT_EQ(resolve->results.size(), 2u);
  EXPECT_EQ(resolve->results[1].address, "192.168.7.41");
  EXPECT_EQ(resolve->results[1].port, 632);
  // The resolution is owned by this test and freed when it returns, while the link lives on until
  // TearDown, so its questions must be stopped here.
  mDNSCore_StopServiceResolve(link_->Core(0), &resolve->resolution);
}

}  // namespace
