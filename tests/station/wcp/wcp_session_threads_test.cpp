#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/kv/kv_errors.h"
#include "platform/sync/sync_clock.h"
#include "station/wcp/wcp_session.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/virtual_clock.h"

namespace {

class WCPSessionThreads : public VirtualClockTest {};

TEST_F(WCPSessionThreads, CancelFromAnotherThreadEndsABlockedReceive) {
  LoopbackPeer peer;
  WCPSession *session = nullptr;
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
  ASSERT_EQ(WCPSession_Connect(session, peer.Entry().c_str()), 0);
  int station = peer.Accept();
  ASSERT_GE(station, 0);

  std::atomic<int32_t> result{1};
  std::thread worker([&] { result = WCPSession_ReceiveHeader(session, kWCPNoTimeLimit, nullptr); });
  // The worker waits on a virtual deadline that never comes; only the cancel ends it.
  EXPECT_TRUE(SyncClock_WaitForWaiters(1, 30000));
  EXPECT_EQ(WCPSession_Cancel(session), 0);
  worker.join();
  EXPECT_EQ(result, kCanceledErr);
  EXPECT_FALSE(session->connected);
  EXPECT_EQ(WCPSession_Connect(session, peer.Entry().c_str()), kCanceledErr);
  EXPECT_EQ(WCPSession_Free(session), 0);
  close(station);
}

TEST_F(WCPSessionThreads, ReceiveTimeOutDisconnects) {
  LoopbackPeer peer;
  WCPSession *session = nullptr;
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
  ASSERT_EQ(WCPSession_Connect(session, peer.Entry().c_str()), 0);
  int station = peer.Accept();
  ASSERT_GE(station, 0);

  std::atomic<int32_t> result{1};
  std::thread worker([&] { result = WCPSession_ReceiveHeader(session, 15000, nullptr); });
  AdvanceWhenWaiting(1, 15000);
  worker.join();
  EXPECT_EQ(result, kTimeoutErr);
  EXPECT_FALSE(session->connected);
  EXPECT_EQ(WCPSession_Free(session), 0);
  close(station);
}

}  // namespace
