#include "station/base_station_config_win.h"

#include <gtest/gtest.h>

#include "platform/sync/sync_wait.h"

TEST(BaseStationConfigWinTest, ConstructedIdleWithoutStation) {
  BaseStationConfigWin session;
  EXPECT_EQ(session.handle, nullptr);
  EXPECT_EQ(WaitForSingleObject(session.idleGate, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(session.pollPermit, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(session.pollNow, 0), WAIT_TIMEOUT);
  SetEvent(session.idleGate);
}

TEST(BaseStationConfigWinTest, CloseTwiceDoesTheWorkOnce) {
  BaseStationConfigWin session;
  session.Close();
  EXPECT_TRUE(session.closed);
  // The first Close left the gate signalled; a second one must not take it.
  session.Close();
  EXPECT_EQ(WaitForSingleObject(session.idleGate, 0), WAIT_OBJECT_0);
}
