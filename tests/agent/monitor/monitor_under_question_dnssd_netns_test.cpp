// The monitor inside the agent as the program runs it, on its own event
// loop, against avahi-daemon in the private test network
// (scripts/dnssd-netns): a station reporting a problem and a disk without a
// saved choice. The problem notice, due 30 s after the station is seen,
// comes while the disk's question is still open.
#include <gtest/gtest.h>

#include <string>

#include "agent/monitor/notification_throttle.h"
#include "tests/agent/monitor/monitor_network_fixture.h"
#include "tests/support/avahi_publisher.h"

namespace {

// A name and MACs no other suite publishes in the shared network.
constexpr char kStationMAC[] = "00:11:24:0D:00:21";
constexpr char kStationTXT[] = "syNm=Q9 Watched,waMA=00:11:24:0D:00:21,syFl=0x20,syWD=106,syVs=7.4.1";
constexpr char kDiskTXT[] = "sys=waMA=00-11-24-0d-0e-91,adVF=0x1";
constexpr int kRealLimitMs = 180000;
constexpr int kModalWatchdogMs = 20000;  // the test layer's own
constexpr char kMusicTXT[] = "dk0=adVN=Music,adVF=0x6,adVU=0e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e591";

class MonitorUnderQuestionTest : public MonitorInNetworkTest {};

TEST_F(MonitorUnderQuestionTest, TheProblemNoticeComesWhileADiskQuestionIsOpen) {
  SetFilter({kStationMAC});
  AvahiPublisher station({"-s", "Q9 Watched", "_wendock._tcp", "5009", kStationTXT});
  AvahiPublisher cask({"-s", "Q9 Cask", "_wdisk._tcp", "445", kDiskTXT, kMusicTXT});
  KVOwned watched;
  ASSERT_EQ(KVCreateFormatted(nullptr, watched.out(), "{waMA=%s}", kStationMAC), 0);
  Start();
  HWND question = nullptr;
  // The question stays open for 30 s of the virtual clock, which a loaded
  // machine may take long to reach: the modal watchdog waits as long as the loop.
  ui::test::SetModalWatchdog(kRealLimitMs);
  ui::test::OnNextModal([&](CDialog *dialog) { question = dialog->m_hWnd; });  // open until the notice
  bool noticedWhileAsked = false;
  // The notice first; then the question is answered.
  auto noticedThenAnswered = [&] {
    if (!question || IsNotificationDue(watched.get())) return false;
    if (!IsWindow(question)) return true;
    noticedWhileAsked = true;
    ui::test::Click(CWnd::FromHandle(question)->GetDlgItem(IDCANCEL));
    return false;
  };
  EXPECT_TRUE(ui::test::RunLoopUntil(noticedThenAnswered, kRealLimitMs, 1000));
  ui::test::SetModalWatchdog(kModalWatchdogMs);
  EXPECT_TRUE(noticedWhileAsked) << "the notice waited for the question to be answered";
  EXPECT_EQ(NextOpened().rfind("wdconfig://assist?address=", 0), 0u);
}

}  // namespace
