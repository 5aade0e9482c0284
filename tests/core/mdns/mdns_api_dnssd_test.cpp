// The local service browsing interface on the Linux platform layer, in the
// private test network (scripts/dnssd-netns) where avahi-daemon publishes
// services and shares port 5353 with the stack.
#include <arpa/inet.h>
#include <dns_sd.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/mdns/mdns_api.h"
#include "core/mdns/mdns_message.h"
#include "core/mdns/mdns_questions.h"
#include "tests/core/mdns/mdns_test_names.h"
#include "tests/core/mdns/mdns_test_records.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/fake_dnssd.h"

namespace {

// Real time the daemon and the stack get for each step.
constexpr auto kStep = std::chrono::seconds(20);

// A flat copy of an event, so tests can inspect it after the callback has returned. Fields that an
// event kind does not carry stay empty or 0.
struct Logged {
  // Used only as an identity to compare; it may belong to a client or resolve that has since been
  // deleted.
  const void *from;  // client or resolve
  int32_t code;
  std::string name;  // instance name (20, 21) or the resolve's name (10, 30)
  std::string type;
  std::string domain;
  std::string interfaceName;
  int32_t interfaceIndex;
  std::string address;  // 10, 30: the target
  uint16_t port;
  std::string txtText;
  std::string fullName;
};

// An address of no type gives an empty string. The buffer has the IPv6 length, which is large
// enough for IPv4 text as well.
std::string AddressText(const mDNSAPIAddress &a) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.type != kMDNSAddressNone)
    inet_ntop(a.type == kMDNSAddressIPv6 ? AF_INET6 : AF_INET, a.ip, text, sizeof text);
  return text;
}

// Collects events from callbacks, which may run on the stack's thread or inside a call made by the
// test. Entries are only ever appended, so an index from WaitFor stays valid and comparing two
// indexes compares the order of arrival.
class EventLog {
 public:
  void Add(const void *from, const mDNSAPIEvent *event) {
    Logged entry{from, event->code, "", "", "", "", 0, "", 0, "", ""};
    // An automatic resolve wraps the resolved event in its own. The entry keeps the outer code, so
    // tests can tell the two apart, while name, address, port and TXT come from the inner one.
    const mDNSAPIEvent *resolved = event->code == kMDNSAPIEventAutoResolved ? event->u.resolved : event;
    if (event->code == kMDNSAPIEventInstanceAdded || event->code == kMDNSAPIEventInstanceRemoved) {
      const mDNSAPIBrowseEvent &b = event->u.browse;
      entry.name = b.name;
      entry.type = b.type;
      entry.domain = b.domain;
      entry.interfaceName = b.interface.name;
      entry.interfaceIndex = b.interface.index;
      entry.address = AddressText(b.interface.address);
    } else if (resolved->code == kMDNSAPIEventResolved) {
      const mDNSAPIResolveEvent &r = resolved->u.resolve;
      entry.name = r.name;
      entry.type = r.type;
      entry.domain = r.domain;
      entry.interfaceName = r.interface.name;
      entry.interfaceIndex = r.interface.index;
      entry.address = AddressText(r.target);
      entry.port = r.target.port;
      entry.txtText = r.txtText;
      entry.fullName = r.fullName;
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.txt), r.txtLength).size(), r.txtLength);
    }
    // Taken only once the entry is complete, so the lock covers just the append and the wake-up.
    std::lock_guard<std::mutex> hold(mutex_);
    entries_.push_back(entry);
    changed_.notify_all();
  }

  // The index of the first entry from `from` on that matches, or -1 after kStep.
  int WaitFor(size_t from, const std::function<bool(const Logged &)> &match) {
    // The match function runs with this mutex held and must not call the log's own methods, which
    // would lock it again.
    std::unique_lock<std::mutex> hold(mutex_);
    int found = -1;
    changed_.wait_for(hold, kStep, [&] {
      // Every wake-up scans again from the same start, so match can see an entry more than once.
      // The scan ends at the first hit.
      for (size_t i = from; i < entries_.size() && found < 0; i++) {
        if (match(entries_[i])) found = static_cast<int>(i);
      }
      return found >= 0;
    });
    return found;
  }

  // Gives a copy, so the caller can go through it while new events are being logged.
  std::vector<Logged> Entries() {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_;
  }

  size_t Size() {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Logged> entries_;
};

// The context is the test's EventLog, and the client pointer becomes the entry's from, which keeps
// several clients apart in one log.
void ClientEvent(void *context, mDNSAPIClient *client, int32_t, const mDNSAPIEvent *event) {
  static_cast<EventLog *>(context)->Add(client, event);
}

void ResolveEvent(void *context, mDNSAPIResolve *resolve, int32_t, const mDNSAPIEvent *event) {
  static_cast<EventLog *>(context)->Add(resolve, event);
}

bool InTestNetwork() {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  return inNetwork != nullptr && std::string(inNetwork) == "1";
}

// Questions of the core with that name and type.
int CountQuestions(const char *name, uint16_t type) {
  // Needs an initialised stack: before that the core is null.
  mDNS *m = mDNSAPI_Core();
  MDNSName wanted = NameFromText(name);
  int count = 0;
  // The stack may change the list from its own thread, so the whole walk is done under the core's
  // lock.
  mDNS_Lock(m);
  for (CoreQuestion *q = m->questions; q != nullptr; q = q->next) {
    if (q->qtype == type && MDNSSameName(&q->qname, &wanted)) count++;
  }
  mDNS_Unlock(m);
  return count;
}

class MDNSAPI : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp leaves out the test body, but TearDown still runs, so mDNSAPI_Terminate must
    // accept a stack that was never initialised.
    if (!InTestNetwork()) GTEST_SKIP() << "needs scripts/dnssd-netns";
  }
  // Runs before the members are destroyed, so events sent while the stack ends still find log_.
  void TearDown() override { mDNSAPI_Terminate(); }

  // Registers log_ as the context of the client's events. A failure is recorded and gives null,
  // because an ASSERT cannot be used in a function that returns a value.
  mDNSAPIClient *NewClient() {
    mDNSAPIClient *client = nullptr;
    EXPECT_EQ(mDNSAPI_CreateClient(0, ClientEvent, &log_, &client), kMDNSNoErr);
    return client;
  }

  EventLog log_;
};

TEST_F(MDNSAPI, EveryCallBeforeInitializeIsRefused) {
  mDNSAPIClient *client = nullptr;
  mDNSAPIResolve *resolve = nullptr;
  // A non-null pointer that is not a client: the call has to refuse it without reading through it.
  auto *someClient = reinterpret_cast<mDNSAPIClient *>(&log_);
  auto *someResolve = reinterpret_cast<mDNSAPIResolve *>(&log_);
  struct Case {
    const char *call;
    std::function<int32_t()> run;
  } cases[] = {
      {"CreateClient", [&] { return mDNSAPI_CreateClient(0, ClientEvent, &log_, &client); }},
      {"DeleteClient", [&] { return mDNSAPI_DeleteClient(someClient, 0); }},
      {"StartBrowse", [&] { return mDNSAPI_StartBrowse(someClient, 0, "_wendock._tcp", nullptr); }},
      {"StopBrowse", [&] { return mDNSAPI_StopBrowse(someClient, 0); }},
      {"StartResolve",
       [&] {
         return mDNSAPI_StartResolve(0, "A", "_wendock._tcp", "local.", ResolveEvent, &log_, nullptr,
                                     &resolve);
       }},
      {"StopResolve", [&] { return mDNSAPI_StopResolve(someResolve, 0); }},
  };
  for (const Case &c : cases) EXPECT_EQ(c.run(), kMDNSAPINotInitializedErr) << c.call;
  mDNSAPI_Terminate();  // harmless
  // A refused initialisation must leave nothing behind, which the null core below confirms.
  EXPECT_EQ(mDNSAPI_Initialize(2, 0), kMDNSAPIBadFlagsErr);
  EXPECT_EQ(mDNSAPI_Core(), nullptr);
}

TEST_F(MDNSAPI, ArgumentsAreChecked) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 0), kMDNSNoErr);
  mDNSAPIClient *client = NewClient();
  // A second client that is already browsing, for the rows about starting twice and about bad stop
  // flags; the first one stays idle for the others.
  mDNSAPIClient *browsing = NewClient();
  ASSERT_EQ(mDNSAPI_StartBrowse(browsing, 0, "_wendock._tcp", nullptr), kMDNSNoErr);
  mDNSAPIResolve *resolve = nullptr;
  auto *unknownClient = reinterpret_cast<mDNSAPIClient *>(&log_);
  auto *unknownResolve = reinterpret_cast<mDNSAPIResolve *>(&log_);
  // Each row spoils one thing and names the error expected for it. All the calls are refused, so
  // no row changes the state the next one relies on. The malformed browse type reports
  // kMDNSBadParamErr, while the malformed resolve type reports kMDNSAPIBadParamErr.
  struct Case {
    const char *call;
    std::function<int32_t()> run;
    int32_t expected;
  } cases[] = {
      {"Initialize again", [] { return mDNSAPI_Initialize(0, 0); }, kMDNSAPIBadStateErr},
      {"CreateClient flags", [&] { return mDNSAPI_CreateClient(1, ClientEvent, &log_, nullptr); },
       kMDNSAPIBadFlagsErr},
      {"CreateClient no callback", [&] { return mDNSAPI_CreateClient(0, nullptr, &log_, nullptr); },
       kMDNSAPIBadParamErr},
      {"DeleteClient flags", [&] { return mDNSAPI_DeleteClient(client, 1); }, kMDNSAPIBadFlagsErr},
      {"DeleteClient unknown", [&] { return mDNSAPI_DeleteClient(unknownClient, 0); },
       kMDNSAPIBadReferenceErr},
      {"StartBrowse flags 1", [&] { return mDNSAPI_StartBrowse(client, 1, "_x._tcp", nullptr); },
       kMDNSAPIBadFlagsErr},
      {"StartBrowse flags 4", [&] { return mDNSAPI_StartBrowse(client, 4, "_x._tcp", nullptr); },
       kMDNSAPIBadFlagsErr},
      {"StartBrowse unknown", [&] { return mDNSAPI_StartBrowse(unknownClient, 0, "_x._tcp", nullptr); },
       kMDNSAPIBadReferenceErr},
      {"StartBrowse twice", [&] { return mDNSAPI_StartBrowse(browsing, 0, "_wendock._tcp", nullptr); },
       kMDNSAPIBadStateErr},
      {"StartBrowse no type", [&] { return mDNSAPI_StartBrowse(client, 0, nullptr, nullptr); },
       kMDNSAPIBadParamErr},
      {"StartBrowse empty type", [&] { return mDNSAPI_StartBrowse(client, 0, "", nullptr); },
       kMDNSAPIBadParamErr},
      {"StartBrowse bad type", [&] { return mDNSAPI_StartBrowse(client, 0, "_x._sctp", nullptr); },
       kMDNSBadParamErr},
      {"StopBrowse not browsing", [&] { return mDNSAPI_StopBrowse(client, 0); }, kMDNSAPIBadStateErr},
      {"StopBrowse flags", [&] { return mDNSAPI_StopBrowse(browsing, 2); }, kMDNSAPIBadFlagsErr},
      {"StartResolve flags 8",
       [&] {
         return mDNSAPI_StartResolve(8, "A", "_x._tcp", "local.", ResolveEvent, &log_, nullptr, &resolve);
       },
       kMDNSAPIBadFlagsErr},
      {"StartResolve no name",
       [&] {
         return mDNSAPI_StartResolve(0, nullptr, "_x._tcp", "local.", ResolveEvent, &log_, nullptr, &resolve);
       },
       kMDNSAPIBadParamErr},
      {"StartResolve no type",
       [&] {
         return mDNSAPI_StartResolve(0, "A", nullptr, "local.", ResolveEvent, &log_, nullptr, &resolve);
       },
       kMDNSAPIBadParamErr},
      {"StartResolve no domain",
       [&] {
         return mDNSAPI_StartResolve(0, "A", "_x._tcp", nullptr, ResolveEvent, &log_, nullptr, &resolve);
       },
       kMDNSAPIBadParamErr},
      {"StartResolve no callback",
       [&] { return mDNSAPI_StartResolve(0, "A", "_x._tcp", "local.", nullptr, &log_, nullptr, &resolve); },
       kMDNSAPIBadParamErr},
      {"StartResolve nowhere to put it",
       [&] {
         // Not starting twice is no rule for stopping, so this flag does not excuse the missing
         // handle.
         return mDNSAPI_StartResolve(kMDNSAPIResolveUnlessRunning, "A", "_x._tcp", "local.", ResolveEvent,
                                     &log_, nullptr, nullptr);
       },
       kMDNSAPIBadParamErr},
      {"StartResolve unknown owner",
       [&] {
         return mDNSAPI_StartResolve(0, "A", "_x._tcp", "local.", ResolveEvent, &log_, unknownClient,
                                     &resolve);
       },
       kMDNSAPIBadReferenceErr},
      {"StartResolve bad type",
       [&] { return mDNSAPI_StartResolve(0, "A", "x", "local.", ResolveEvent, &log_, nullptr, &resolve); },
       kMDNSAPIBadParamErr},
      {"StopResolve unknown", [&] { return mDNSAPI_StopResolve(unknownResolve, 0); },
       kMDNSAPIBadReferenceErr},
  };
  for (const Case &c : cases) EXPECT_EQ(c.run(), c.expected) << c.call;
}

TEST_F(MDNSAPI, ResolveWithoutHandleNeedsAnOwnerOrAStopRule) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 0), kMDNSNoErr);
  mDNSAPIClient *owner = NewClient();
  // Without a handle the caller cannot stop the resolve, so something else must end it: its first
  // result, the instance's removal or the owner's deletion. The first row has none of these and is
  // refused.
  struct Case {
    uint32_t flags;
    mDNSAPIClient *owner;
    int32_t expected;
  } cases[] = {
      {0, nullptr, kMDNSAPIBadParamErr},
      {kMDNSAPIResolveOnce, nullptr, kMDNSNoErr},
      {kMDNSAPIResolveStopWithInstance, nullptr, kMDNSNoErr},
      {0, owner, kMDNSNoErr},
  };
  int started = 0;
  for (const Case &c : cases) {
    int32_t status =
        mDNSAPI_StartResolve(c.flags, "A", "_x._tcp", "local.", ResolveEvent, &log_, c.owner, nullptr);
    EXPECT_EQ(status, c.expected) << c.flags;
    // Three of the four rows succeed. They resolve the same name and each adds a question, so
    // equal resolves are not merged unless that is asked for.
    if (status == kMDNSNoErr) started++;
  }
  EXPECT_EQ(CountQuestions("A._x._tcp.local.", kRRTypeSRV), started);
}

TEST_F(MDNSAPI, BrowseDomainDefaultsToLocal) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 0), kMDNSNoErr);
  // The cast gives the list one element type, as nullptr alone would not fit with the string
  // literals.
  for (const char *domain : {static_cast<const char *>(nullptr), "", ".", "local", "local."}) {
    // A client runs one browse at a time, so each spelling of the domain gets its own.
    mDNSAPIClient *client = NewClient();
    ASSERT_EQ(mDNSAPI_StartBrowse(client, 0, "_x._tcp", domain), kMDNSNoErr) << (domain ? domain : "(null)");
  }
  // All five spellings, null and empty included, end as a question for the same name.
  EXPECT_EQ(CountQuestions("_x._tcp.local.", kRRTypePTR), 5);
}

TEST_F(MDNSAPI, SecondResolveOfARunningNameIsNotStartedWhenAsked) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 0), kMDNSNoErr);
  mDNSAPIResolve *first = nullptr;
  // Starts as a non-null value, so null afterwards shows that the call wrote to it.
  auto *second = reinterpret_cast<mDNSAPIResolve *>(&log_);  // must become null
  ASSERT_EQ(mDNSAPI_StartResolve(0, "A", "_x._tcp", "local.", ResolveEvent, &log_, nullptr, &first),
            kMDNSNoErr);
  ASSERT_NE(first, nullptr);
  // Not starting because the name is already running counts as success; the null handle is how the
  // caller finds out.
  EXPECT_EQ(mDNSAPI_StartResolve(kMDNSAPIResolveUnlessRunning, "A", "_x._tcp", "local.", ResolveEvent, &log_,
                                 nullptr, &second),
            kMDNSNoErr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(CountQuestions("A._x._tcp.local.", kRRTypeSRV), 1);
  ASSERT_EQ(mDNSAPI_StopResolve(first, 0), kMDNSNoErr);
  EXPECT_EQ(CountQuestions("A._x._tcp.local.", kRRTypeSRV), 0);
  // The stop event is delivered before mDNSAPI_StopResolve returns, so the log is read without
  // waiting. A single entry also shows that the second call sent nothing.
  std::vector<Logged> entries = log_.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].from, first);
  EXPECT_EQ(entries[0].code, kMDNSAPIEventStopped);
}

TEST_F(MDNSAPI, DeletingAClientStopsItsResolvesFirst) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 0), kMDNSNoErr);
  mDNSAPIClient *client = NewClient();
  mDNSAPIResolve *a = nullptr;
  mDNSAPIResolve *b = nullptr;
  ASSERT_EQ(mDNSAPI_StartResolve(0, "A", "_x._tcp", "local.", ResolveEvent, &log_, client, &a), kMDNSNoErr);
  ASSERT_EQ(mDNSAPI_StartResolve(0, "B", "_x._tcp", "local.", ResolveEvent, &log_, client, &b), kMDNSNoErr);
  ASSERT_EQ(mDNSAPI_StartBrowse(client, 0, "_x._tcp", nullptr), kMDNSNoErr);
  // One call ends two resolves and a browse, and each sends its stop event before the call
  // returns.
  ASSERT_EQ(mDNSAPI_DeleteClient(client, 0), kMDNSNoErr);
  std::vector<Logged> entries = log_.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].code, kMDNSAPIEventStopped);
  EXPECT_EQ(entries[1].code, kMDNSAPIEventStopped);
  // The client's own event comes last, after those of its resolves.
  EXPECT_EQ(entries[2].from, client);
  EXPECT_EQ(entries[2].code, kMDNSAPIEventStopped);
  // The order of the two resolves is left open; they only have to be different ones.
  EXPECT_NE(entries[0].from, entries[1].from);
  EXPECT_EQ(CountQuestions("_x._tcp.local.", kRRTypePTR) + CountQuestions("A._x._tcp.local.", kRRTypeSRV) +
                CountQuestions("B._x._tcp.local.", kRRTypeSRV),
            0);
  // The old pointer is no longer known, so a second delete is refused in the same way as a made-up
  // client.
  EXPECT_EQ(mDNSAPI_DeleteClient(client, 0), kMDNSAPIBadReferenceErr);
}

// Tests whether an entry came from this client or resolve, with this code and name; the other
// fields are left to the caller.
bool Is(const Logged &e, const void *from, int32_t code, const std::string &name) {
  return e.from == from && e.code == code && e.name == name;
}

TEST_F(MDNSAPI, BrowsesTwoTypesWithAutomaticResolve) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 512), kMDNSNoErr);
  mDNSAPIClient *stations = NewClient();
  mDNSAPIClient *printers = NewClient();
  // Both browses are running before anything is published, so the instances arrive as changes to a
  // live browse.
  ASSERT_EQ(mDNSAPI_StartBrowse(stations, kMDNSAPIBrowseAutoResolve, "_wendock._tcp", nullptr), kMDNSNoErr);
  ASSERT_EQ(mDNSAPI_StartBrowse(printers, kMDNSAPIBrowseAutoResolve, "_ipp._tcp", "."), kMDNSNoErr);
  AvahiPublisher hall({"-s", "Hall Station", "_wendock._tcp", "5009", "name=Hall", "af=1"});
  AvahiPublisher printer({"-s", "Printer", "_ipp._tcp", "631", "rp=queue"});

  int added = log_.WaitFor(
      0, [&](const Logged &e) { return Is(e, stations, kMDNSAPIEventInstanceAdded, "Hall Station"); });
  ASSERT_GE(added, 0);
  Logged add = log_.Entries()[static_cast<size_t>(added)];
  EXPECT_EQ(add.type, "_wendock._tcp.");
  EXPECT_EQ(add.domain, "local.");
  EXPECT_TRUE(add.interfaceName == "wd0" || add.interfaceName == "wd1") << add.interfaceName;
  EXPECT_GT(add.interfaceIndex, 0);
  // rfind with position 0 finds the text only at the very start, so this checks the prefix; the
  // host part depends on the interface.
  EXPECT_EQ(add.address.rfind("192.0.2.", 0), 0u) << add.address;

  int resolved = log_.WaitFor(
      0, [&](const Logged &e) { return Is(e, stations, kMDNSAPIEventAutoResolved, "Hall Station"); });
  ASSERT_GE(resolved, 0);
  // Indexes follow arrival, so this says that the instance was announced before its result.
  EXPECT_GT(resolved, added);
  Logged result = log_.Entries()[static_cast<size_t>(resolved)];
  EXPECT_EQ(result.address.rfind("192.0.2.", 0), 0u) << result.address;
  EXPECT_EQ(result.port, 5009);
  // The TXT strings are joined by the separator in the order they were published.
  EXPECT_EQ(result.txtText, std::string("name=Hall") + kMDNSAPITXTSeparator + "af=1");
  // The space in the instance name is written as a backslash and its decimal code 032, so it
  // cannot be mistaken for the end of a label.
  EXPECT_EQ(result.fullName, "Hall\\032Station._wendock._tcp.local.");

  int printed =
      log_.WaitFor(0, [&](const Logged &e) { return Is(e, printers, kMDNSAPIEventAutoResolved, "Printer"); });
  ASSERT_GE(printed, 0);
  EXPECT_EQ(log_.Entries()[static_cast<size_t>(printed)].port, 631);
  EXPECT_EQ(log_.Entries()[static_cast<size_t>(printed)].txtText, "rp=queue");

  // Seen on both ends of the link, resolved once.
  ASSERT_GE(log_.WaitFor(
                static_cast<size_t>(added) + 1,
                [&](const Logged &e) { return Is(e, stations, kMDNSAPIEventInstanceAdded, "Hall Station"); }),
            0);
  // Two additions were logged for the instance, one for each interface, yet they share a single
  // SRV question.
  EXPECT_EQ(CountQuestions("Hall\\032Station._wendock._tcp.local.", kRRTypeSRV), 1);
  // A client must see only the type it browses for, although both write to the same log.
  for (const Logged &e : log_.Entries()) EXPECT_FALSE(e.from == stations && e.name == "Printer");
}

TEST_F(MDNSAPI, WithdrawnInstanceStopsItsResolveBeforeItIsRemoved) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 512), kMDNSNoErr);
  mDNSAPIClient *client = NewClient();
  ASSERT_EQ(mDNSAPI_StartBrowse(client, kMDNSAPIBrowseAutoResolve, "_wendock._tcp", nullptr), kMDNSNoErr);
  AvahiPublisher attic({"-s", "Attic", "_wendock._tcp", "5009", "name=Attic"});
  ASSERT_GE(
      log_.WaitFor(0, [&](const Logged &e) { return Is(e, client, kMDNSAPIEventInstanceAdded, "Attic"); }),
      0);
  mDNSAPIResolve *resolve = nullptr;
  // An explicit resolve beside the automatic one for the same instance, so the withdrawal has two
  // to stop.
  ASSERT_EQ(mDNSAPI_StartResolve(kMDNSAPIResolveStopWithInstance, "Attic", "_wendock._tcp", "local.",
                                 ResolveEvent, &log_, client, &resolve),
            kMDNSNoErr);
  ASSERT_GE(log_.WaitFor(0, [&](const Logged &e) { return Is(e, resolve, kMDNSAPIEventResolved, "Attic"); }),
            0);

  // Taken before the withdrawal, so the waits below cannot match an older event.
  size_t before = log_.Size();
  attic.Withdraw();
  int removed = log_.WaitFor(
      before, [&](const Logged &e) { return Is(e, client, kMDNSAPIEventInstanceRemoved, "Attic"); });
  ASSERT_GE(removed, 0);
  int stopped = log_.WaitFor(
      before, [&](const Logged &e) { return e.from == resolve && e.code == kMDNSAPIEventStopped; });
  ASSERT_GE(stopped, 0);
  // A receiver may drop its data about the instance on removal, because no resolve event for it is
  // due any more.
  EXPECT_LT(stopped, removed);
  // The automatic resolve went with it.
  EXPECT_EQ(CountQuestions("Attic._wendock._tcp.local.", kRRTypeSRV), 0);
}

TEST_F(MDNSAPI, ChangedTXTIsResolvedAgain) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 512), kMDNSNoErr);
  mDNSAPIClient *client = NewClient();
  ASSERT_EQ(mDNSAPI_StartBrowse(client, kMDNSAPIBrowseAutoResolve, "_wendock._tcp", nullptr), kMDNSNoErr);
  const std::vector<uint8_t> first = FakeDNSSD::TXT({"name=Porch", "af=1"});
  const std::vector<uint8_t> second = FakeDNSSD::TXT({"name=Veranda", "af=1"});
  DNSServiceRef registration = nullptr;
  // The port is passed in network byte order, as the dns_sd interface expects. No callback is
  // given; the browse itself shows that the registration worked.
  ASSERT_EQ(DNSServiceRegister(&registration, 0, 0, "Porch", "_wendock._tcp", nullptr, nullptr, htons(5009),
                               static_cast<uint16_t>(first.size()), first.data(), nullptr, nullptr),
            kDNSServiceErr_NoError);
  auto withText = [&](const std::string &text) {
    // The text is captured by value because the returned function outlives this call's parameter.
    return [&, text](const Logged &e) {
      return Is(e, client, kMDNSAPIEventAutoResolved, "Porch") && e.txtText == text;
    };
  };
  EXPECT_GE(log_.WaitFor(0, withText(std::string("name=Porch") + kMDNSAPITXTSeparator + "af=1")), 0);
  size_t before = log_.Size();
  // A null record reference means the service's own TXT record, so the registration stays and only
  // its text changes.
  ASSERT_EQ(DNSServiceUpdateRecord(registration, nullptr, 0, static_cast<uint16_t>(second.size()),
                                   second.data(), 0),
            kDNSServiceErr_NoError);
  EXPECT_GE(log_.WaitFor(before, withText(std::string("name=Veranda") + kMDNSAPITXTSeparator + "af=1")), 0);
  DNSServiceRefDeallocate(registration);
}

// A legacy unicast query (from a port other than 5353) to avahi-daemon's
// address; the answer's bytes, or none within kStep.
std::vector<uint8_t> AskByUnicast(const char *server, const char *name) {
  MDNSMessage query;
  // Both bytes of the id are the same, so the reply's first byte can be compared without regard to
  // byte order.
  MDNSMessage_Init(&query.h, 0x5A5A, 0, 0);
  MDNSName qname = NameFromText(name);
  uint8_t *end =
      MDNSPutQuestion(&query, query.data, query.data + sizeof query.data, &qname, kRRTypePTR, kRRClassIN);
  // Comes after the question has been added, when the counts are final.
  MDNSMessage_CountsToNetwork(&query.h);
  // Never bound, so the system picks a port of its own, which makes this a legacy query that is
  // answered directly to the sender.
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kMDNSPort);
  inet_pton(AF_INET, server, &to.sin_addr);
  std::vector<uint8_t> reply;
  // Sends the header and the question only: the length runs from the start of the message to where
  // the question ended.
  if (sendto(s, &query, static_cast<size_t>(end - reinterpret_cast<uint8_t *>(&query)), 0,
             reinterpret_cast<sockaddr *>(&to), sizeof to) > 0) {
    pollfd item{s, POLLIN, 0};
    if (poll(&item, 1, static_cast<int>(std::chrono::milliseconds(kStep).count())) == 1) {
      // Room for a large datagram, then cut to the bytes received; an error leaves the reply
      // empty.
      reply.resize(9000);
      ssize_t n = recv(s, reply.data(), reply.size(), 0);
      reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
  }
  close(s);
  return reply;
}

// Gives the tool's machine-readable lines, one for each finding, with resolved details. The
// timeout keeps a daemon that does not answer from blocking the test, and a command that cannot be
// started gives an empty string.
std::string RunAvahiBrowse(const char *type) {
  std::string command = std::string("timeout 20 avahi-browse -rpt ") + type + " 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  std::string output;
  char line[1024];
  while (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) output += line;
  if (pipe != nullptr) pclose(pipe);
  return output;
}

TEST_F(MDNSAPI, AvahiDaemonKeepsWorkingWhileTheStackRuns) {
  ASSERT_EQ(mDNSAPI_Initialize(0, 512), kMDNSNoErr);
  mDNSAPIClient *client = NewClient();
  ASSERT_EQ(mDNSAPI_StartBrowse(client, kMDNSAPIBrowseAutoResolve, "_wendock._tcp", nullptr), kMDNSNoErr);
  AvahiPublisher cellar({"-s", "Cellar", "_wendock._tcp", "5009", "name=Cellar"});
  ASSERT_GE(
      log_.WaitFor(0, [&](const Logged &e) { return Is(e, client, kMDNSAPIEventAutoResolved, "Cellar"); }),
      0);

  std::vector<uint8_t> reply = AskByUnicast("192.0.2.1", "_wendock._tcp.local.");
  // Must hold before the header bytes are indexed below.
  ASSERT_GE(reply.size(), kMDNSHeaderSize);
  EXPECT_EQ(reply[0], 0x5A);  // the query's id
  EXPECT_NE(reply[2] & kMDNSFlagsResponse, 0);
  // DNS stores a label as plain bytes after its length, so the instance name can be searched for
  // in the raw reply.
  EXPECT_NE(std::string(reply.begin(), reply.end()).find("Cellar"), std::string::npos);

  // avahi-daemon hears the multicast answers too: it resolves the service.
  std::string browsed = RunAvahiBrowse("_wendock._tcp");
  EXPECT_NE(browsed.find(";IPv4;Cellar;_wendock._tcp;local;"), std::string::npos) << browsed;
  EXPECT_NE(browsed.find(";5009;\"name=Cellar\""), std::string::npos) << browsed;
}

// Announces instances of a type, one per datagram, from 192.0.2.2:5353 to
// the group on wd1, as another host's responder would.
class Announcer {
 public:
  // The address is set before the bind because port 5353 is already in use by the daemon and the
  // stack. Binding to one local address fixes the sender seen by both, and the multicast interface
  // is chosen by that same address.
  Announcer() {
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    // Multicast DNS packets are sent with an IP TTL of 255.
    int hops = 255;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kMDNSPort);
    inet_pton(AF_INET, "192.0.2.2", &local.sin_addr);
    EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
    EXPECT_EQ(setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, &local.sin_addr, sizeof local.sin_addr), 0);
  }
  ~Announcer() { close(socket_); }

  void Announce(const std::string &instance, const std::string &type, uint16_t port) {
    std::string fullName = instance + "." + type + ".local.";
    std::string host = instance + "-host.local.";
    // A complete set: the PTR names the instance, the SRV its host and port, the TXT its text and
    // the A record the host's address. The TXT data is one string with its length in front, a byte
    // of 5 and then the five characters, 6 bytes in all.
    TestRecord records[] = {
        NameRecord((type + ".local.").c_str(), kRRTypePTR, fullName.c_str()),
        SRVRecord(fullName.c_str(), 0, 0, port, host.c_str()),
        RawRecord(fullName.c_str(), kRRTypeTXT, std::string("\x05n=one", 6)),
        AddressRecord(host.c_str(), {192, 0, 2, 99}),
    };
    auto msg = std::make_unique<MDNSMessage>();
    MDNSMessage_Init(&msg->h, 0, kMDNSFlagsResponse | kMDNSFlagsAuthoritative, 0);
    uint8_t *end = msg->data;
    // Keeps the announcement within the size of a normal message, although the buffer may hold
    // more.
    const uint8_t *limit = msg->data + kMDNSNormalMessageData;
    for (TestRecord &r : records) {
      // The PTR name is shared by all instances, so it goes without the cache-flush bit; with it,
      // one instance's announcement could push the others out of a cache. The remaining records
      // belong to this instance alone and carry the bit.
      uint16_t rrclass = r->r.rrtype == kRRTypePTR ? kRRClassIN : kRRClassIN | kRRClassCacheFlush;
      // Each record is written where the last one ended and is counted in answerCount. Null means
      // it did not fit, and the ASSERT then leaves Announce before anything is sent.
      end = PutResourceRecordTTL(msg.get(), end, &msg->h.answerCount, &r->r, rrclass, 120, limit);
      ASSERT_NE(end, nullptr);
    }
    MDNSMessage_CountsToNetwork(&msg->h);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(kMDNSPort);
    memcpy(&group.sin_addr, kMDNSGroupIPv4, 4);
    // Only the part in use is sent, and the result is compared with it so that a short send is
    // noticed.
    size_t size = static_cast<size_t>(end - reinterpret_cast<uint8_t *>(msg.get()));
    EXPECT_EQ(sendto(socket_, msg.get(), size, 0, reinterpret_cast<sockaddr *>(&group), sizeof group),
              static_cast<ssize_t>(size));
  }

 private:
  int socket_;
};

TEST_F(MDNSAPI, EveryMulticastDatagramReachesBothResponders) {
  constexpr int kInstances = 12;
  ASSERT_EQ(mDNSAPI_Initialize(0, 512), kMDNSNoErr);
  mDNSAPIClient *client = NewClient();
  ASSERT_EQ(mDNSAPI_StartBrowse(client, kMDNSAPIBrowseAutoResolve, "_wdprobe._tcp", nullptr), kMDNSNoErr);
  Announcer announcer;
  // One datagram for each instance, so a datagram that reached just one of the two responders
  // would leave a gap in the other's list.
  for (int i = 0; i < kInstances; i++) announcer.Announce("Shed" + std::to_string(i), "_wdprobe._tcp", 7000);

  // A set, because an instance can be resolved more than once and WaitFor may show the same entry
  // again; only distinct names count.
  std::set<std::string> resolved;
  ASSERT_GE(log_.WaitFor(0,
                         [&](const Logged &e) {
                           if (e.from == client && e.code == kMDNSAPIEventAutoResolved)
                             resolved.insert(e.name);
                           // The match succeeds on the entry that brings the twelfth name, so the
                           // wait is for all instances and not for one event.
                           return static_cast<int>(resolved.size()) == kInstances;
                         }),
            0)
      << resolved.size();
  // The daemon's view is asked for separately, as the stack's results say nothing about what the
  // daemon received.
  std::string browsed = RunAvahiBrowse("_wdprobe._tcp");
  for (int i = 0; i < kInstances; i++) {
    // For i = 3 this looks for Shed3 with the host Shed3-host.local, then the announced address,
    // port 7000 and the quoted text, so every record of the datagram has to have arrived.
    std::string resolvedLine = ";IPv4;Shed" + std::to_string(i) + ";_wdprobe._tcp;local;Shed" +
                               std::to_string(i) + "-host.local;192.0.2.99;7000;\"n=one\"";
    EXPECT_NE(browsed.find(resolvedLine), std::string::npos) << resolvedLine << "\n" << browsed;
  }
}

}  // namespace
