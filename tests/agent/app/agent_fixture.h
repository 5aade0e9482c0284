// The agent in the test's own process, on the virtual clock and Qt's
// offscreen platform: AgentApp started as the program starts it, in private
// user folders and a private runtime folder, and disk records to hand to its
// browser callback.
#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/app/agent_app.h"
#include "agent/app/agent_app_window.h"
#include "agent/disks/disk_browser.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

// A disk record as the browser reports it: waMA 00:11:22:33:44:<macByte>,
// its name (none when null), a dnsName and one volume with adVF flags.
inline KVTypeRef NewDisk(const char *name, uint8_t macByte, int32_t flags = 0x6) {
  KVTypeRef disk = KVDictionaryCreateStandard();
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, macByte};
  KVOwned waMA(KVDataCreate(nullptr, mac, sizeof mac));
  KVDictionarySetValue(disk, KVSTR("waMA"), waMA.get());
  KVDictionarySetValue(disk, KVSTR("dnsName"), KVSTR("disk.local."));
  if (name) {
    KVOwned text(KVStringCreateWithCString(nullptr, name, kKVStringEncodingUTF8));
    KVDictionarySetValue(disk, KVSTR("name"), text.get());
  }
  KVOwned volume(KVDictionaryCreateStandard());
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &flags));
  KVDictionarySetValue(volume.get(), KVSTR("adVF"), number.get());
  KVOwned volumes(KVArrayCreateStandard());
  KVArrayAppendValue(volumes.get(), volume.get());
  KVDictionarySetValue(disk, KVSTR("volumes"), volumes.get());
  return disk;
}

// The text of a menu's item as it shows, after the mnemonic pass.
inline CString ShownMenuText(CMenu *menu, int position) {
  CString text;
  menu->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
  return CString(ui::StripMnemonics(text.Str()));
}

// One item of a menu as it shows: "-" for a separator, else
// "<id> <text>" and " (grayed)".
inline std::vector<std::string> MenuLines(CMenu *menu) {
  std::vector<std::string> lines;
  for (int i = 0; i < menu->GetMenuItemCount(); i++) {
    UINT state = menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      lines.push_back("-");
      continue;
    }
    std::string line = std::to_string(menu->GetMenuItemID(i)) + " " + ShownMenuText(menu, i).ToUtf8();
    if (state & (MF_GRAYED | MF_DISABLED)) line += " (grayed)";
    lines.push_back(line);
  }
  return lines;
}

// The command of the item that shows `text`; 0 when there is none.
inline UINT ItemNamed(CMenu *menu, const std::string &text) {
  for (int i = 0; i < menu->GetMenuItemCount(); i++) {
    if (ShownMenuText(menu, i).ToUtf8() == text) return menu->GetMenuItemID(i);
  }
  return 0;
}

class AgentTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    UsePrivateRuntimeFolder();
    folders_ = std::make_unique<TempUserFolders>();
  }
  void TearDown() override {
    if (app_->m_pMainWnd) app_->m_pMainWnd->DestroyWindow();
    app_->ExitInstance();
    app_.reset();
    UiTest::TearDown();
  }

  // Starts the agent; its window.
  AgentAppWindow *Start() {
    EXPECT_TRUE(app_->InitInstance());
    auto *window = dynamic_cast<AgentAppWindow *>(app_->m_pMainWnd);
    EXPECT_NE(window, nullptr);
    return window;
  }
  // The browser reports disk (event 0) or its loss (event 1).
  void Announce(KVTypeRef disk, int event = kDiskAdded) { DiskBrowserCallback(event, disk, app_.get()); }
  // The items of the tray menu a left click opens.
  std::vector<std::string> ClickTrayMenu(AgentAppWindow *window, const std::string &choose = "") {
    std::vector<std::string> lines;
    ui::test::OnNextPopupMenu([&](CMenu *menu) {
      lines = MenuLines(menu);
      return choose.empty() ? 0u : ItemNamed(menu, choose);
    });
    EXPECT_TRUE(ui::test::ClickTrayIcon(window->m_hWnd, kTrayIconId));
    ui::test::Pump();
    return lines;
  }

  // Serves the agent in real time (bounded, a minute) until done() holds,
  // for tests against real daemons. The agent's timers run on the virtual
  // clock: it moves a second for each second that passes here.
  static bool ServeUntil(const std::function<bool()> &done) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point advanced = start;
    while (Clock::now() - start < std::chrono::minutes(1)) {
      ui::test::Pump();
      if (done()) return true;
      usleep(10000);
      if (Clock::now() - advanced >= std::chrono::seconds(1)) {
        advanced += std::chrono::seconds(1);
        ui::test::AdvanceClock(1000);
      }
    }
    return false;
  }

  // Disk browses started so far.
  int DiskBrowseCount() const {
    int count = 0;
    for (const FakeDNSSDCall &call : dnssd_.Calls()) count += call.browse && call.name == "_wdisk._tcp";
    return count;
  }

  FakeDNSSD dnssd_;
  std::unique_ptr<TempUserFolders> folders_;
  std::unique_ptr<AgentApp> app_ = std::make_unique<AgentApp>();
};
