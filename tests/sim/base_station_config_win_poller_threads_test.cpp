// The status poller of the session controller against the simulated station,
// on virtual time: rounds at their intervals, requests made while a round
// runs, a busy idle gate and a held poller.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_errors.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/session_sim_fixture.h"
#include "core/kv/kv_owned.h"
#include "tests/support/temp_user_folders.h"
#include "tests/support/session_test_peer.h"

namespace {

class SessionPollerTest : public OpenSessionTest {
 protected:
  size_t Named(UINT message, const std::string &setting) const {
    size_t count = 0;
    for (const std::string &each : Refreshed(message)) count += each == setting ? 1 : 0;
    return count;
  }

  std::vector<uint32_t> PolledCodes() {
    return SessionTestPeer::PollCodes(*session_);
  }
};

TEST_F(SessionPollerTest, PollsEachRequestAtItsInterval) {
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    uint32_t code;
    int64_t interval;
    const char *name;
    std::function<size_t()> polls;  // what the window saw of its polls
  };
  const Case cases[] = {
      {C("bsSS"), 5, "bsSS", [&] { return Count(WM_WD_STATUS_READY); }},
      {C("logm"), 2, "logm", [&] { return Count(WM_WD_LOGS_READY); }},
      {C("waIP"), 3, "waIP", [&] { return Named(WM_WD_SETTING_REFRESHED, "waIP"); }},
      {C("raCh"), 4, "raCh", [&] { return Named(WM_WD_SETTING_REFRESHED, "raCh"); }},
  };
  for (const Case &test : cases) session_->AddPollRequest(test.code, Window(), test.interval);

  // Polled at once, then each time more than the interval has passed in
  // whole seconds; the poller wakes once a second.
  auto expected = [](const Case &test, int elapsed) {
    return static_cast<size_t>(elapsed / (test.interval + 1) + 1);
  };
  for (int elapsed = 0; elapsed <= 12; ++elapsed) {
    SCOPED_TRACE(elapsed);
    if (elapsed > 0) AdvanceWhenWaiting(1, 1000);
    ASSERT_TRUE(PumpUntil([&] {
      for (const Case &test : cases) {
        if (test.polls() < expected(test, elapsed)) return false;
      }
      return true;
    }));
    for (const Case &test : cases) EXPECT_EQ(test.polls(), expected(test, elapsed)) << test.name;
  }
  EXPECT_EQ(Requested(C("sySt")), expected(cases[0], 12));
  // The log line is new only the first time.
  std::vector<int32_t> lines;
  for (const SessionMessage &posted : sink_->Messages()) {
    if (posted.message == WM_WD_LOGS_READY) lines.push_back(posted.count);
  }
  EXPECT_EQ(lines, (std::vector<int32_t>{1, 0, 0, 0, 0}));
  EXPECT_EQ(Count(WM_WD_STATUS_FAILED) + Count(WM_WD_LOGS_FAILED) + Count(WM_WD_SETTING_REFRESH_FAILED), 0u);
}

TEST_F(SessionPollerTest, TwiceAddedRequestPollsOnceWhenTheGateFrees) {
  ASSERT_NO_FATAL_FAILURE(Open());
  session_->AddPollRequest(C("bsSS"), Window(), 5);
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_WD_STATUS_READY) == 1; }));

  // The test plays a long operation that holds the gate. The poller waits
  // for it without a time limit: once its second has passed, nothing waits
  // on the clock, and time passing does not end it.
  ASSERT_NO_FATAL_FAILURE(TakeGate());
  AdvanceWhenWaiting(1, 1000);
  EXPECT_FALSE(SyncClock_WaitForWaiters(1, 200));
  session_->AddPollRequest(C("bsSS"), Window(), 5);
  session_->AddPollRequest(C("bsSS"), Window(), 5);
  EXPECT_EQ(PolledCodes(), std::vector<uint32_t>{C("bsSS")});
  SyncClock_Advance(30000);
  PumpPending();
  EXPECT_EQ(Requested(C("sySt")), 1u);

  GiveGate();
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_WD_STATUS_READY) == 2; }));
  EXPECT_TRUE(SessionTestPeer::IsPollerRunning(*session_));
  AdvanceWhenWaiting(1, 1000);
  AdvanceWhenWaiting(1, 1000);
  PumpPending();
  EXPECT_EQ(Count(WM_WD_STATUS_READY), 2u);
  EXPECT_EQ(Requested(C("sySt")), 2u);
}

TEST_F(SessionPollerTest, ChangesMadeWhileARoundHoldsTheListAreApplied) {
  ASSERT_NO_FATAL_FAILURE(Open());
  station_.SetFault({SimFaultKind::kStall, 0, kWCPCommandGetProperties, 1});
  session_->AddPollRequest(C("bsSS"), Window(), 60);
  // The round's status request is stalled at the station: the round holds
  // the list until it is released.
  for (size_t logged = 1; Requested(C("sySt")) == 0; ++logged) ASSERT_TRUE(station_.WaitForRequests(logged));
  session_->AddPollRequest(C("raCh"), Window(), 60);
  session_->RemovePollRequest(C("bsSS"), Window());
  EXPECT_EQ(session_->PollDueRequests(), kPollListBusyErr);

  station_.ReleaseStall();
  ASSERT_TRUE(PumpUntil(
      [&] { return Count(WM_WD_STATUS_READY) == 1 && !Refreshed(WM_WD_SETTING_REFRESHED).empty(); }));
  EXPECT_EQ(Refreshed(WM_WD_SETTING_REFRESHED), std::vector<std::string>{"raCh"});
  EXPECT_EQ(PolledCodes(), std::vector<uint32_t>{C("raCh")});
}

// An operation that changes the station holds the poller until the next
// successful read; operations that only read, or ask the station for a
// service, in between neither release the hold nor take one.
class PollerHoldTest;
struct HoldCase {
  const char *name;
  void (PollerHoldTest::*change)();
};

void PrintTo(const HoldCase &c, std::ostream *out) { *out << c.name; }

class PollerHoldTest : public SessionPollerTest, public ::testing::WithParamInterface<HoldCase> {
 public:
  void Write() {
    ASSERT_EQ(session_->SetString(C("syNm"), "Den"), 0);
    ASSERT_EQ(session_->WriteConfigurationAsync(Window(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_WRITE_DONE));
  }
  void Restart() { ASSERT_EQ(session_->RestartDevice(), 0); }
  void RestartCommand() {
    ASSERT_EQ(session_->SendCommandAsync(Window(), C("acRB")), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_COMMAND_DONE));
  }
  void UploadFirmware() {
    std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductSRP);
    ASSERT_EQ(session_->UploadFirmwareDataAsync(Window(), image.data(), image.size()), 0);
    ASSERT_TRUE(AdvanceUntil([&] { return Count(WM_WD_FIRMWARE_UPLOAD_DONE) == 1; }));
  }
};

TEST_P(PollerHoldTest, LastsUntilTheNextRead) {
  TempUserFolders folders;  // a write leaves an archive copy there
  ASSERT_NO_FATAL_FAILURE(Open());
  station_.Script().SetFunction("dhcp.client.lease.action", SimFunctionKnobs{});
  station_.Script().SetFunction("diskd.disconnectAll", SimFunctionKnobs{});
  session_->AddPollRequest(C("bsSS"), Window(), 1);
  session_->AddPollRequest(C("raCh"), Window(), 1);
  ASSERT_TRUE(PumpUntil(
      [&] { return Count(WM_WD_STATUS_READY) == 1 && Named(WM_WD_SETTING_REFRESHED, "raCh") == 1; }));

  ASSERT_NO_FATAL_FAILURE((this->*GetParam().change)());
  ASSERT_TRUE(station_.WaitForRestarts(1));
  KVOwned codes;
  ASSERT_EQ(KVCreateFormatted(nullptr, codes.out(), "[%C]", C("syNm")), 0);
  ASSERT_EQ(session_->RefreshSettingsAsync(codes.get(), Window()), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESHED, 1));
  ASSERT_EQ(session_->FetchSettingAsync(Window(), C("syNm")), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESHED, 2));
  ASSERT_EQ(session_->RenewDHCPAsync(Window()), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_DHCP_RENEW_DONE));
  ASSERT_EQ(session_->DisconnectDiskUsersAsync(KVSTR("Closing shares"), Window()), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_DISK_DISCONNECT_DONE));
  EXPECT_EQ(station_.Script().Calls().size(), 2u);

  // Asking for a poll and letting time pass change nothing: the held poller
  // waits for its permit, not for the clock as a poller let go does.
  size_t requested = Requested(C("sySt")) + Requested(C("raCh"));
  session_->PollNow();
  EXPECT_FALSE(SyncClock_WaitForWaiters(1, 1000));
  for (int second = 1; second <= 5; ++second) {
    SyncClock_Advance(1000);
    PumpPending();
  }
  EXPECT_EQ(Requested(C("sySt")) + Requested(C("raCh")), requested);
  EXPECT_EQ(Count(WM_WD_STATUS_READY) + Count(WM_WD_STATUS_FAILED), 1u);
  EXPECT_EQ(Named(WM_WD_SETTING_REFRESHED, "raCh") + Named(WM_WD_SETTING_REFRESH_FAILED, "raCh"), 1u);

  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  ASSERT_TRUE(PumpUntil(
      [&] { return Count(WM_WD_STATUS_READY) == 2 && Named(WM_WD_SETTING_REFRESHED, "raCh") == 2; }));
}

INSTANTIATE_TEST_SUITE_P(Changes, PollerHoldTest,
                         ::testing::Values(HoldCase{"Write", &PollerHoldTest::Write},
                                           HoldCase{"Restart", &PollerHoldTest::Restart},
                                           HoldCase{"RestartCommand", &PollerHoldTest::RestartCommand},
                                           HoldCase{"Firmware", &PollerHoldTest::UploadFirmware}),
                         [](const ::testing::TestParamInfo<HoldCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
