// WCPSession_Cancel from another thread ends a login the station stalls.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/kv/kv_errors.h"
#include "station/wcp/wcp_login.h"
#include "tests/sim/station/sim_station.h"

namespace {

TEST(WCPLoginThreads, CancelEndsAStalledLogin) {
  SimStation station;
  ASSERT_EQ(station.Start("127.0.0.1", 0), 0);
  SimFault stall;
  stall.kind = SimFaultKind::kStall;
  stall.command = 26;
  station.SetFault(stall);
  WCPSession *session = nullptr;
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
  std::string entry = station.Entry();
  int32_t result = 0;
  // The opener thread writes result without a lock, so it may be read only after the join.
  std::thread opener([&] { result = WCPSession_Open(session, entry.c_str(), "walnut", 0); });
  // Waits for the login request to reach the station, so that the cancel meets a login in
  // progress.
  ASSERT_TRUE(station.WaitForRequests(1));
  EXPECT_EQ(WCPSession_Cancel(session), 0);
  opener.join();
  EXPECT_EQ(result, kCanceledErr);
  // The cancel stays in force on the session: a second open fails the same way, and the request
  // count of one shows that it sent nothing.
  EXPECT_EQ(WCPSession_Open(session, entry.c_str(), "walnut", 0), kCanceledErr);
  ASSERT_EQ(station.Requests().size(), 1u);
  EXPECT_EQ(station.Requests()[0].command, 26u);
  station.ReleaseStall();
  WCPSession_Free(session);
}

}  // namespace
