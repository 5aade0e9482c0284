// The agent as the program runs it, on its own event loop, against the real
// daemons of the private test network (scripts/dnssd-netns): disks published
// with avahi-publish, smbd of the test's own on the network's addresses and
// GVfs on a private session bus. What the daemons do behind the agent's
// back: a share unmounted by another program, avahi-daemon restarting; a
// host taking a disk's name and MAC while the disk is away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agent/disks/connect_dialog.h"
#include "app/controls/control_access.h"
#include "core/dnssd/dns_sd_calls.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/wnet/wnet_backend.h"
#include "tests/agent/app/agent_fixture.h"
#include "tests/agent/disks/smb_services.h"
#include "tests/support/avahi_daemon.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/avahi_resolve.h"

namespace {

// Names and MACs no other suite publishes in the shared network.
constexpr char kCask[] = "Q8 Cask";
constexpr char kCaskTXT[] = "sys=waMA=00-11-24-0d-0e-81,adVF=0x1";
constexpr char kKeg[] = "Q8 Keg";
constexpr char kKegTXT[] = "sys=waMA=00-11-24-0d-0e-82,adVF=0x1";
constexpr char kVat[] = "Q8 Vat";
constexpr char kVatTXT[] = "sys=waMA=00-11-24-0d-0e-83,adVF=0x1";
constexpr char kVatHost[] = "q8-vat.local";
constexpr char kMusicTXT[] = "dk0=adVN=Music,adVF=0x6,adVU=0e3c5a1f-2b4d-4c6e-8f90-a1b2c3d4e581";

using Lines = std::vector<std::string>;

// "avahi-publish" of a disk with one volume, Music, on the host of the daemon.
std::vector<std::string> DiskService(const char *name, const char *sysTXT) {
  return {"-s", name, "_wdisk._tcp", "445", sysTXT, kMusicTXT};
}

// The disk Q8 Vat on a host of its own name at address, which smbd serves:
// the name's address record and the service.
struct VatHost {
  explicit VatHost(const char *address)
      : name({"-a", "-R", kVatHost, address}),
        service({"-s", "-H", kVatHost, kVat, "_wdisk._tcp", "445", kVatTXT, kMusicTXT}) {}
  AvahiPublisher name;
  AvahiPublisher service;
};

// Connect as Guest and OK, as the user answers the question.
void AnswerGuest(CDialog *dialog) {
  SetCheckState(dialog, IDC_CONNECT_USER, BST_UNCHECKED);
  SetCheckState(dialog, IDC_CONNECT_GUEST, BST_CHECKED);
  ui::test::Click(dialog->GetDlgItem(IDOK));
}

// Cancel: the disk is not asked about again while the agent runs.
void AnswerCancel(CDialog *dialog) {
  ui::test::Click(dialog->GetDlgItem(IDCANCEL));
}

// The user anna with password, and OK.
void AnswerUser(CDialog *dialog, const char *password) {
  SetControlTextUTF8(dialog, IDC_CONNECT_NAME, kSmbUser);
  SetControlTextUTF8(dialog, IDC_CONNECT_PASSWORD, password);
  ui::test::Click(dialog->GetDlgItem(IDOK));
}

// Logons smbd refused for a wrong password, one line each.
size_t RefusedLogons() {
  return CountOf(TheSmbServices().server.Log(), "status [NT_STATUS_WRONG_PASSWORD]");
}

bool MusicMounted() {
  return ListedSmbMounts().find("/music/") != std::string::npos;
}

// Ends every SMB mount as another program (a file manager's eject) does.
void UnmountElsewhere() {
  std::string mounts = ListedSmbMounts();
  for (size_t start = 0, end; (end = mounts.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string command = "GVFS_REMOTE_VOLUME_MONITOR_IGNORE=1 /usr/bin/gio mount -u '" +
                          mounts.substr(start, end - start) + "' 2>/dev/null";
    EXPECT_EQ(system(command.c_str()), 0) << command;
  }
}

class AgentDaemonsTest : public AgentTest {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    std::string reason;
    ASSERT_TRUE(EnterPrivateNetwork(&reason)) << reason;
    ASSERT_TRUE(TheSmbServices().ok) << TheSmbServices().reason;
    AgentTest::SetUp();
    setUp_ = true;
    TallyhoDNSSD_Install(nullptr);  // the daemon's, not the fixture's script
    WNet_SetBackend(nullptr);       // GIO's
    UnmountAllSmbShares();
    ASSERT_EQ(ListedSmbMounts(), "");
    // The station monitor watches nothing here.
    ASSERT_EQ(Prefs_SetAppValue(kPrefMonitorProblems, kKVBooleanFalse, kAgentPrefsDomain), 0);
  }
  void TearDown() override {
    if (setUp_) AgentTest::TearDown();
  }

  bool setUp_ = false;

  int VisibleDiskCount() const { return KVDictionaryGetCount(app_->VisibleDisks()); }
  // The title of the next question, answered with Cancel; empty when none
  // came.
  static std::string NextQuestionTitle() {
    std::string asked;
    ui::test::OnNextModal([&](CDialog *dialog) {
      CString title;
      dialog->GetWindowText(title);
      asked = title.ToUtf8();
      AnswerCancel(dialog);
    });
    ServeUntil([&] { return !asked.empty(); });
    return asked;
  }
  // The addresses of the one visible disk; 0 without one.
  int VisibleAddressCount() const { return VisibleCount("sockaddrs"); }
  // Its announcements resolved (one per interface); 0 without one.
  int VisibleAnnouncementCount() const { return VisibleCount("interfaces"); }
  int VisibleCount(const char *key) const {
    if (VisibleDiskCount() != 1) return 0;
    KVTypeRef disk = nullptr;
    KVDictionaryGetKeysAndValues(app_->VisibleDisks(), nullptr, &disk);
    KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
    KVTypeRef values = KVDictionaryGetValue(disk, name.get());
    return KVIsArray(values) ? KVArrayGetCount(values) : 0;
  }
};

// GIO keeps a mount it has looked at until its connection to the mount
// closes: a share unmounted by another program still looked mounted, so the
// agent never mounted it again, and OK on the dialog reported success with
// nothing mounted.
TEST_F(AgentDaemonsTest, AShareUnmountedElsewhereIsMountedAgain) {
  auto cask = std::make_unique<AvahiPublisher>(DiskService(kCask, kCaskTXT));
  // The disk withdrawn and published again; once it is visible again the
  // agent has decided on it (and looked at its mounts).
  auto announceAgain = [&] {
    cask.reset();
    ASSERT_TRUE(ServeUntil([&] { return VisibleDiskCount() == 0; }));
    cask = std::make_unique<AvahiPublisher>(DiskService(kCask, kCaskTXT));
    ASSERT_TRUE(ServeUntil([&] { return VisibleDiskCount() == 1; }));
  };
  AgentAppWindow *window = Start();
  ui::test::OnNextModal(AnswerGuest);
  ASSERT_TRUE(ServeUntil(MusicMounted)) << "the first answer mounted nothing";
  announceAgain();

  // Announced again after the eject: the saved choice mounts it again.
  UnmountElsewhere();
  ASSERT_FALSE(MusicMounted());
  cask.reset();
  ASSERT_TRUE(ServeUntil([&] { return VisibleDiskCount() == 0; }));
  cask = std::make_unique<AvahiPublisher>(DiskService(kCask, kCaskTXT));
  EXPECT_TRUE(ServeUntil(MusicMounted)) << "not mounted again at the next announcement";

  // Chosen from the menu after another eject: OK mounts it.
  announceAgain();
  UnmountElsewhere();
  ASSERT_FALSE(MusicMounted());
  ui::test::OnNextModal(AnswerGuest);
  ClickTrayMenu(window, kCask);
  EXPECT_TRUE(MusicMounted()) << "OK closed the dialog with nothing mounted";
}

// avahi-daemon restarting (a package upgrade does this): the disks it
// announced leave the menu when it goes, and once it is back the agent
// browses again by itself and asks about a disk published then.
TEST_F(AgentDaemonsTest, AfterTheDaemonRestartsTheMenuFollowsWhatIsPublished) {
  AvahiPublisher cask(DiskService(kCask, kCaskTXT));
  AgentAppWindow *window = Start();
  ui::test::OnNextModal(AnswerCancel);
  ASSERT_TRUE(ServeUntil([&] { return VisibleDiskCount() == 1 && ui::test::PendingModalHandlers() == 0; }));
  ASSERT_EQ(ClickTrayMenu(window).size(), 4u);

  ASSERT_TRUE(AvahiDaemon_Stop());
  cask.Withdraw();
  EXPECT_TRUE(ServeUntil([&] { return VisibleDiskCount() == 0; })) << "the disks stayed in the menu";
  EXPECT_EQ(ClickTrayMenu(window), (Lines{"1793 Open Wendock Disk Preferences..."}));

  ASSERT_TRUE(AvahiDaemon_Start());
  AvahiPublisher keg(DiskService(kKeg, kKegTXT));
  EXPECT_EQ(NextQuestionTitle(), std::string("Wendock Disk \"") + kKeg + "\"")
      << "the disk published after the restart was never asked about";
  ASSERT_TRUE(ServeUntil([&] { return VisibleDiskCount() == 1; }));

  Lines shown;
  bool pictured = false;
  ASSERT_TRUE(ui::test::OpenTrayIconMenu(window->m_hWnd, kTrayIconId, [&](CMenu *menu) {
    shown = MenuLines(menu);
    pictured = ui::test::SavePopupMenuPicture(menu, window,
                                              ScreenshotFile("agent_tray_menu_after_daemon_restart.png"));
    return 0u;
  }));
  EXPECT_EQ(shown, (Lines{"1792 Disks (grayed)", std::string("1793 ") + kKeg, "-",
                          "1795 Open Wendock Disk Preferences..."}));
  EXPECT_TRUE(pictured);
}

// A user on a disk the host announces from both its addresses: a wrong
// password is refused once for one OK; the right one mounts the home share
// and the volume once, and announcements again, whichever address comes
// first, mount nothing more.
TEST_F(AgentDaemonsTest, AUserOnATwoAddressDiskIsRefusedOnceAndMountsEachShareOnce) {
  auto cask = std::make_unique<AvahiPublisher>(DiskService(kCask, kCaskTXT));
  Start();
  size_t refusedBefore = RefusedLogons();
  size_t refused = 0;
  int addresses = 0;
  std::string shown;
  ui::test::OnNextModal([&](CDialog *dialog) {
    addresses = VisibleAddressCount();
    ui::test::OnNextModal([&](CDialog *box) {
      shown = ui::test::Dump(box);
      box->EndDialog(IDOK);
    });
    AnswerUser(dialog, "wrong");
    refused = RefusedLogons() - refusedBefore;
    AnswerUser(dialog, kSmbPassword);
  });
  ASSERT_TRUE(ServeUntil([&] { return ui::test::PendingModalHandlers() == 0 && MusicMounted(); }));
  EXPECT_EQ(addresses, 2);
  EXPECT_NE(shown.find("(1326)"), std::string::npos) << shown;
  EXPECT_EQ(refused, 1u);
  std::string mounts = ListedSmbMounts();
  EXPECT_EQ(CountOf(mounts, "/anna/"), 1u) << mounts;
  EXPECT_EQ(CountOf(mounts, "/music/"), 1u) << mounts;

  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    cask.reset();
    ASSERT_TRUE(ServeUntil([&] { return VisibleDiskCount() == 0; }));
    cask = std::make_unique<AvahiPublisher>(DiskService(kCask, kCaskTXT));
    ASSERT_TRUE(ServeUntil([&] { return VisibleAddressCount() == 2; }));
    EXPECT_EQ(ListedSmbMounts(), mounts);
  }
}

// avahi-daemon restarting while the question is open, and twice in a row
// after: the disk published then is asked about.
TEST_F(AgentDaemonsTest, TheDaemonRestartingDuringAQuestionAndTwiceAfterIsFollowed) {
  AvahiPublisher cask(DiskService(kCask, kCaskTXT));
  Start();
  bool restarted = false;
  ui::test::OnNextModal([&](CDialog *dialog) {
    restarted = AvahiDaemon_Stop() && AvahiDaemon_Start();
    AnswerCancel(dialog);
  });
  ASSERT_TRUE(ServeUntil([&] { return ui::test::PendingModalHandlers() == 0; }));
  ASSERT_TRUE(restarted);
  cask.Withdraw();  // its registration went with the daemon
  for (int restart = 0; restart < 2; restart++) {
    ASSERT_TRUE(AvahiDaemon_Stop());
    ASSERT_TRUE(AvahiDaemon_Start());
  }
  AvahiPublisher keg(DiskService(kKeg, kKegTXT));
  EXPECT_EQ(NextQuestionTitle(), std::string("Wendock Disk \"") + kKeg + "\"")
      << "the disk published after the restarts was never asked about";
}

// A host that takes the disk's MAC and its host name (free while the disk
// is away) from another address: the saved password does not go there by
// itself. The question says the disk answers from a different address
// (text 120) with no password in it, and smbd has seen no logon meanwhile;
// the password the user types then goes. The disk at its saved address
// still mounts by itself.
TEST_F(AgentDaemonsTest, AHostTakingTheDisksNameAndMACElsewhereGetsNoSavedPassword) {
  auto vat = std::make_unique<VatHost>("192.0.2.1");
  Start();
  ui::test::OnNextModal([](CDialog *dialog) { AnswerUser(dialog, kSmbPassword); });  // remembered
  ASSERT_TRUE(ServeUntil([&] { return ui::test::PendingModalHandlers() == 0 && MusicMounted(); }));
  ASSERT_EQ(ListedSmbMounts().find("192.0.2.2"), std::string::npos) << ListedSmbMounts();
  // The disk gone, its name with it: the host name no longer resolves.
  // Both announcements are in first, so that no resolve still running
  // brings the disk back after.
  auto away = [&] {
    ASSERT_TRUE(ServeUntil([&] { return VisibleAnnouncementCount() == 2; }));
    vat.reset();
    ASSERT_TRUE(ServeUntil([&] { return VisibleDiskCount() == 0; }));
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!AvahiResolveName(kVatHost, std::chrono::seconds(0)).empty()) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the name stayed";
    }
  };

  // Back at its saved address: mounted again with the saved password. (Gone
  // before its shares are unmounted, so that no late announcement of it
  // mounts them again.)
  ASSERT_NO_FATAL_FAILURE(away());
  UnmountAllSmbShares();
  vat = std::make_unique<VatHost>("192.0.2.1");
  EXPECT_TRUE(ServeUntil(MusicMounted)) << "the disk at its saved address was not mounted by itself";

  ASSERT_NO_FATAL_FAILURE(away());
  UnmountAllSmbShares();
  const size_t sessions = SmbUserSessions();
  std::string message, offered, mountsAsked;
  size_t sessionsAsked = 0;
  ui::test::OnNextModal([&](CDialog *dialog) {
    GetControlTextUTF8(dialog, IDC_CONNECT_DISK_MESSAGE, &message);
    GetControlTextUTF8(dialog, IDC_CONNECT_PASSWORD, &offered);
    sessionsAsked = SmbUserSessions();
    mountsAsked = ListedSmbMounts();
    AnswerUser(dialog, kSmbPassword);
  });
  VatHost impostor("192.0.2.2");
  ASSERT_TRUE(ServeUntil([&] { return ui::test::PendingModalHandlers() == 0; }))
      << "no question came for the host at another address";
  EXPECT_NE(message.find("now answers from a different address"), std::string::npos) << message;
  EXPECT_EQ(offered, "");
  EXPECT_EQ(sessionsAsked, sessions) << "the saved password reached the host before the question";
  EXPECT_EQ(mountsAsked, "");
  EXPECT_TRUE(ServeUntil(MusicMounted)) << "the password typed in the dialog did not go";
  EXPECT_GT(SmbUserSessions(), sessions);
  EXPECT_NE(ListedSmbMounts().find("192.0.2.2"), std::string::npos) << ListedSmbMounts();
}

}  // namespace
