// WDDiskPrefs, on Qt's offscreen platform in private user folders: from
// its start to the dialog shown with 100 remembered disks listed, then
// closed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "agent/diskprefs/disk_prefs_app.h"
#include "agent/diskprefs/disk_prefs_dialog.h"
#include "agent/disks/disk_records.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/ui/ui_test.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Writes the disk settings once into temporary user folders, then runs the whole application
// object again and again. The dialog is modal, so a hook set before each start counts the listed
// rows and closes it; without the hook the run would wait for a user. The count is checked after
// the application has exited.
constexpr int kDisks = 100;

// diskSettings with kDisks entries "Disk <n>", each of two volumes.
bool RememberDisks() {
  KVOwned settings(KVDictionaryCreateStandard());
  for (int n = 0; n < kDisks; ++n) {
    char mac[] = "00:11:22:33:00:00";
    // Overwrites the last two digits, at offset 15; disk 99 gets 00:11:22:33:00:63. The size 3 is
    // two digits and the terminator, enough for n up to 255.
    snprintf(mac + 15, 3, "%02X", n);
    std::string name = "Disk " + std::to_string(n);
    KVOwned entry;
    if (KVCreateFormatted(nullptr, entry.out(), "{name=%svolumes=[{adVF=%iaction=%i}{adVF=%iaction=%i}]}", name.c_str(),
                          0x6, 2, 0x6, 2) != 0) {
      return false;
    }
    KVOwned key(KVStringCreateWithCString(nullptr, mac, kKVStringEncodingUTF8));
    KVDictionarySetValue(settings.get(), key.get(), entry.get());
  }
  return Prefs_SetAppValue(kDiskSettingsKey, settings.get(), kDiskAgentPrefsDomain) == 0;
}

void BM_StartToDialogShown(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  UsePrivateRuntimeFolder();
  ui::test::Prepare();
  // Must exist before RememberDisks, so that the settings go to the temporary folders.
  TempUserFolders folders;
  if (!RememberDisks()) {
    state.SkipWithError("diskSettings could not be written");
    return;
  }
  for (auto _ : state) {
    int listed = 0;
    ui::test::OnNextModal([&](CDialog *dialog) {
      // A missing control or one of another type gives null, which counts as 0 rows and is
      // reported below.
      auto *list = dynamic_cast<CListCtrl *>(dialog->GetDlgItem(IDC_PREFS_DISK_LIST));
      listed = list ? list->GetItemCount() : 0;
      dialog->EndDialog(IDCANCEL);
    });
    WDDiskPrefsApp app;
    app.InitInstance();
    app.ExitInstance();
    if (listed != kDisks) state.SkipWithError("the disks were not listed");
    // Messages left over from the closed dialog are handled with the clock stopped, so they do not
    // slow the next start.
    state.PauseTiming();
    ui::test::Pump();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToDialogShown)->Unit(benchmark::kMillisecond);

}  // namespace
