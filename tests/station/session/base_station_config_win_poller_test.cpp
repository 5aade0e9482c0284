// Status and setting fetches of the session controller that end before the
// station is asked: bad codes, no open station, a station that restarts.
#include <gtest/gtest.h>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "station/common/station_errors.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

TEST(SessionFetchTest, SettingsThatCannotBeFetched) {
  BaseStationConfigWin session;
  struct Case {
    const char *what;
    uint32_t code;
    int32_t error;
  };
  const Case cases[] = {
      {"no code", 0, kBadArgumentErr},
      {"not in the catalogue", C("zzzz"), kAbsentErr},
      {"settings-only code", C("bsSS"), kAbsentErr},
      {"no station open", C("waIP"), kBadArgumentErr},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(session.FetchSetting(test.code, 5000), test.error);
  }
}

TEST(SessionFetchTest, PollsWithoutStationOrWhileRestartingReportTheirError) {
  RecordingWindow window;
  BaseStationConfigWin session;
  EXPECT_EQ(session.FetchStatus(window.hwnd()), kNoStationErr);
  EXPECT_EQ(session.FetchNewLogLines(window.hwnd()), kNoStationErr);
  EXPECT_EQ(session.FetchStatus(nullptr), kNoStationErr);

  // Opening by address asks the station nothing yet.
  BaseStation discovered;
  ASSERT_EQ(discovered.AddAddress("127.0.0.1", 0), 0);
  session.SetPassword("pw");
  ASSERT_EQ(session.ConnectToAddress("127.0.0.1", discovered.AddressRecords()), 0);
  SessionTestPeer::SetRestarting(session, true);
  EXPECT_EQ(session.FetchStatus(window.hwnd()), kRestartingErr);

  PumpPending();
  std::vector<std::pair<UINT, intptr_t>> posted;
  for (const RecordedMessage &message : window.Messages()) {
    posted.emplace_back(message.message, static_cast<intptr_t>(message.wParam));
  }
  const std::vector<std::pair<UINT, intptr_t>> expected = {{WM_WD_STATUS_FAILED, kNoStationErr},
                                                           {WM_WD_LOGS_FAILED, kNoStationErr},
                                                           {WM_WD_STATUS_FAILED, kRestartingErr}};
  EXPECT_EQ(posted, expected);
}

// The entries are freed with the session (the leak check of the address
// sanitizer sees any left).
TEST(SessionFetchTest, PollRequestsAddedAfterCloseGoWithTheSession) {
  RecordingWindow window;
  BaseStationConfigWin session;
  session.Close();
  session.AddPollRequest(C("bsSS"), window.hwnd(), 60);
  session.AddPollRequest(C("waIP"), window.hwnd(), 60);
  EXPECT_EQ(SessionTestPeer::PollCodes(session).size(), 2u);
}

}  // namespace
