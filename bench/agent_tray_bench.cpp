// The agent, on Qt's offscreen platform in private user folders: from its
// start-up to the icon added, and the tray menu opened with 50 disks
// visible (built, the header greyed, closed without a choice).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agent/app/agent_app.h"
#include "agent/app/agent_app_window.h"
#include "agent/disks/disk_records.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Runs the real agent application in-process and measures two things: a whole start until the tray
// icon exists, and one opening of the tray menu with kDisks disks listed. Both prepare the
// environment and temporary user folders before the application is made. The menu benchmark feeds
// its disks straight into the browser's callback, so no network browsing is needed to list them.
constexpr int kDisks = 50;

void PrepareAgent() {
  // The last argument 0 keeps a platform the caller has already chosen; the Avahi setting below is
  // forced with 1.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  UsePrivateRuntimeFolder();
  ui::test::Prepare();
}

void BM_StartToIconAdded(benchmark::State &state) {
  PrepareAgent();
  TempUserFolders folders;
  for (auto _ : state) {
    auto app = std::make_unique<AgentApp>();
    if (!app->InitInstance() || !app->m_pMainWnd) {
      state.SkipWithError("the start-up failed");
      break;
    }
    auto *window = static_cast<AgentAppWindow *>(app->m_pMainWnd);
    if (!ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, nullptr)) state.SkipWithError("no icon");
    // Taking the agent down is not part of a start. The window goes first and its pending messages
    // are pumped before ExitInstance, and Prepare then readies the next start.
    state.PauseTiming();
    window->DestroyWindow();
    ui::test::Pump();
    app->ExitInstance();
    app.reset();
    ui::test::Prepare();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToIconAdded)->Unit(benchmark::kMillisecond);

// A disk named "Disk <n>" with MAC 00:11:22:33:00:<n> and a DNS name, as the
// browser reports it, and a saved setting for it, so that announcing it asks
// nothing.
KVTypeRef NewDisk(int n, KVTypeRef settings) {
  KVTypeRef disk = KVDictionaryCreateStandard();
  // The last byte holds n, so disks stay distinct for n from 0 to 255; disk 49 ends in 0x31.
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x00, static_cast<uint8_t>(n)};
  KVOwned waMA(KVDataCreate(nullptr, mac, sizeof mac));
  KVDictionarySetValue(disk, KVSTR("waMA"), waMA.get());
  KVDictionarySetValue(disk, KVSTR("dnsName"), KVSTR("disk.local."));
  std::string name = "Disk " + std::to_string(n);
  KVOwned text(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
  KVDictionarySetValue(disk, KVSTR("name"), text.get());
  std::string key;
  // Reads the address from the record, so waMA must be set by now. The settings entry is filed
  // under this text.
  DiskMACText(disk, &key);
  KVOwned keyText(KVStringCreateWithCString(nullptr, key.c_str(), kKVStringEncodingUTF8));
  KVOwned entry(KVDictionaryCreateStandard());
  KVDictionarySetValue(settings, keyText.get(), entry.get());
  // The caller owns this reference and releases it.
  return disk;
}

void BM_TrayMenuOf50Disks(benchmark::State &state) {
  PrepareAgent();
  // Declared before the application, so the folders outlive it.
  TempUserFolders folders;
  AgentApp app;
  if (!app.InitInstance() || !app.m_pMainWnd) {
    state.SkipWithError("the start-up failed");
    return;
  }
  auto *window = static_cast<AgentAppWindow *>(app.m_pMainWnd);
  KVOwned settings(KVDictionaryCreateStandard());
  std::vector<KVTypeRef> disks;
  for (int n = 0; n < kDisks; n++) disks.push_back(NewDisk(n, settings.get()));
  // Stored before the disks are announced, since a disk without a saved setting could make the
  // agent ask.
  Prefs_SetAppValue(KVSTR("diskSettings"), settings.get(), kDiskAgentPrefsDomain);
  for (KVTypeRef disk : disks) DiskBrowserCallback(kDiskAdded, disk, &app);
  for (auto _ : state) {
    // Zero again in each round, so a menu that did not open fails the count below instead of
    // passing on the last round's number.
    int items = 0;
    // Serves the next menu only, so it is set anew before each click. Returning 0 closes the menu
    // without a choice.
    ui::test::OnNextPopupMenu([&items](CMenu *menu) {
      items = menu->GetMenuItemCount();
      return 0u;
    });
    ui::test::ClickTrayIcon(window->m_hWnd, kTrayIconId);
    ui::test::Pump();
    // The menu holds three entries besides the disks: 50 disks make 53 items.
    if (items != kDisks + 3) state.SkipWithError("the menu does not list every disk");
  }
  for (KVTypeRef disk : disks) KVRelease(disk);
  window->DestroyWindow();
  ui::test::Pump();
  app.ExitInstance();
}
BENCHMARK(BM_TrayMenuOf50Disks)->Unit(benchmark::kMicrosecond);

}  // namespace
