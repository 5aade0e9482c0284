// Several clients at once against one station while a test thread changes
// its properties and faults.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/wcp_golden.h"

using four_char_codes::C;

namespace {

// Uses the table, addend and password of a station built without constants. It asks for one known
// and one unknown code, so each reply mixes a value with an error element.
golden::Bytes Request(uint32_t flags) {
  golden::Scramble scramble{};
  memcpy(scramble.table, "PLACEHOLDER-WCP1", 16);
  scramble.addend = 0x5A;
  golden::Bytes body = golden::GetBody({C("raTX"), C("zzzz")});
  golden::Bytes request = golden::Header(scramble, 20, flags, static_cast<uint32_t>(body.size()), body, "walnut");
  request.insert(request.end(), body.begin(), body.end());
  return request;
}

TEST(SimStationThreads, ServesClientsConcurrently) {
  SimStation station;
  KVNumberRef zero = nullptr;
  ASSERT_EQ(KVLNumberCreate(nullptr, 0, &zero), 0);
  // raTX has to exist before the first client asks. A missing property would come back as a
  // 16-byte error element, and the replies would not have the length the clients wait for.
  ASSERT_EQ(station.SetProperty(C("raTX"), zero), 0);
  KVRelease(zero);
  ASSERT_EQ(station.Start("127.0.0.1", 0), 0);

  constexpr int kClients = 6;
  constexpr int kRounds = 20;
  std::atomic<int> good{0};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // raTX is a one-byte value, so the count goes from 255 back to 0. Whatever the writer has set,
    // the element is 13 bytes and the reply 173.
    for (int64_t value = 0; !done; value = (value + 1) % 256) {
      KVNumberRef number = nullptr;
      if (KVLNumberCreate(nullptr, value, &number) != 0) return;
      station.SetProperty(C("raTX"), number);
      KVRelease(number);
      // The result is dropped: the call is there to read the log while the connections are adding
      // to it.
      station.Requests();
    }
  });
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&] {
      golden::Client client(station.Entry());
      for (int round = 0; round < kRounds; ++round) {
        // The last request leaves flag 4 out, so the station closes the connection after that
        // reply.
        bool last = round == kRounds - 1;
        // A client that fails to send just ends. Its missing replies show up in the count after
        // the threads are joined.
        if (!client.Send(Request(last ? 0 : 0x4))) return;
        // Header, raTX (12 + 1), the error element (16), the terminator (16).
        golden::Bytes reply = client.Receive(128 + 13 + 16 + 16);
        if (reply.size() == 128 + 13 + 16 + 16 && golden::Sealed(reply) && golden::Get32(reply, 32) == 0 &&
            golden::Get32(reply, 128) == C("raTX")) {
          ++good;
        }
      }
    });
  }
  // The clients are joined before the writer is told to end, so properties keep changing for as
  // long as requests are under way.
  for (std::thread &client : clients) client.join();
  done = true;
  writer.join();
  EXPECT_EQ(good, kClients * kRounds);
  EXPECT_EQ(station.Requests().size(), static_cast<size_t>(kClients * kRounds));
  station.Stop();
}

TEST(SimStationThreads, StopWhileClientsAreConnected) {
  SimStation station;
  ASSERT_EQ(station.Start("::1", 0), 0);
  // A count of -1 does not run out, so all four connections stall and not just the first.
  station.SetFault({SimFaultKind::kStall, 0, 0, -1});
  std::vector<std::unique_ptr<golden::Client>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<golden::Client>(station.Entry()));
    ASSERT_TRUE(clients.back()->Send(Request(0x4)));
  }
  // Stop must meet four connections that already hold a request, not some that are still arriving.
  ASSERT_TRUE(station.WaitForRequests(4));
  // Stop runs on its own thread so that this one can read the closes while it is under way.
  std::thread stopper([&] { station.Stop(); });
  for (auto &client : clients) EXPECT_TRUE(client->ReceiveAll().empty());
  stopper.join();
}

// Stops from another thread while a restart closes the station, waits out
// its downtime or listens again: each Stop ends the restart and leaves the
// station closed, a second Stop does nothing, and the station starts again.
TEST(SimStationThreads, StopRacingARestartLeavesTheStationClosed) {
  golden::Scramble scramble{};
  memcpy(scramble.table, "PLACEHOLDER-WCP1", 16);
  scramble.addend = 0x5A;
  SimStation station;
  ASSERT_EQ(station.Start("127.0.0.1", 0), 0);
  // Kept from the first start, because every later round starts the station on this same port and
  // probes this same address.
  const std::string entry = station.Entry();
  const uint16_t port = station.port();
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    // The downtime goes 0, 1, 50 by turns, so over the rounds Stop meets the restart at different
    // points, and the long one makes it likely to land in the wait.
    station.SetRestartDowntime(round % 3 == 0 ? 0 : round % 3 == 1 ? 1 : 50);
    {
      golden::Client client(entry);
      ASSERT_TRUE(client.Send(golden::CommandsRequest(scramble, {C("acRB")}, "walnut")));
      // Ends once the station took the request: its restart is under way.
      ASSERT_EQ(client.ReceiveAll().size(), 128u + 16 + 16);
    }
    std::thread stopper([&] { station.Stop(); });
    stopper.join();
    station.Stop();
    // A restart that outlived Stop would be listening again at this address and let the probe in.
    golden::Client probe(entry);
    EXPECT_FALSE(probe.connected()) << "a restart opened the stopped station";
    ASSERT_EQ(station.Start("127.0.0.1", port), 0);
  }
}

}  // namespace
