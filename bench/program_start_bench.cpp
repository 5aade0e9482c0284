// From the application's start-up to the main window shown (second and
// later starts of the process: the libraries are loaded), in private user
// folders, on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "utility/main_window/wendock_utility_window.h"
#include "utility/startup/admin_app.h"
#include "platform/ui/ui_test.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

void BM_StartToMainWindowShown(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  wdtest::OwnWlanService wlan;
  ui::test::Prepare();
  AdminApp app;
  for (auto _ : state) {
    if (!app.InitInstance()) {
      state.SkipWithError("the start-up failed");
      break;
    }
    ui::test::Pump();
    state.PauseTiming();
    if (WendockUtilityWindow *window = WendockUtilityWindow::GetInstance()) window->DestroyWindow();
    ui::test::Pump();
    app.ExitInstance();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToMainWindowShown)->Unit(benchmark::kMillisecond);

}  // namespace
