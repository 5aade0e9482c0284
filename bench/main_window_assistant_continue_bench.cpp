// Continue in the setup assistant: the shown page validates, and the next
// page, of 30 controls, is made, added to the sheet, given its window and
// set up (the main window's buttons included). Go Back, which removes and
// frees that page again, is not counted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/main_window/main_window_ids.h"
#include "app/main_window/wendock_utility_window.h"
#include "app/prefs/program_preferences.h"
#include "assistant/sheet/assistant_page_makers.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/stores/prefs.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_test.h"
#include "station/handle/prepare_upload.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_user_folders.h"

using four_char_codes::C;

namespace {

constexpr int kControls = 30;

// The summary page: Continue goes to the page of 30 controls.
class FirstPage : public AssistantConfigPage {
 public:
  FirstPage() : AssistantConfigPage(C("Reco"), IDD_ASSISTANT_PAGE) {}
  bool ValidateAndChooseNext(uint32_t *nextPageId) override {
    AssistantConfigPage::ValidateAndChooseNext(nextPageId);
    *nextPageId = C("BaPW");
    return true;
  }

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
};

// Half labelled texts, half check boxes.
class ThirtyControlsPage : public AssistantConfigPage {
 public:
  ThirtyControlsPage() : AssistantConfigPage(C("BaPW"), IDD_ASSISTANT_PAGE) {}
  bool SetUpPage() override {
    AssistantConfigPage::SetUpPage();
    layout.Reset();
    for (int i = 0; i < kControls / 2; ++i) {
      const std::string name = "setting" + std::to_string(i);
      layout.AddTextBlockWithText(name, CString(("Setting " + std::to_string(i)).c_str()), false, false, false);
      layout.AddCheckbox(name + ".box", CString(("Option " + std::to_string(i)).c_str()), nullptr, -1, false);
    }
    return true;
  }

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
};

void BM_ContinueToAPageOf30Controls(benchmark::State &state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("AVAHI_COMPAT_NOWARN", "1", 1);
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  ui::test::Prepare();
  Prefs_SetAppValue(kPrefConfirmedAutoupdates, kKVBooleanTrue, kProgramPrefsDomain);
  Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain);
  WendockAssistant::RegisterPageMaker(C("Reco"), [](WendockAssistant &, uint32_t) -> AssistantConfigPage * {
    return new FirstPage;
  });
  WendockAssistant::RegisterPageMaker(C("BaPW"), [](WendockAssistant &, uint32_t) -> AssistantConfigPage * {
    return new ThirtyControlsPage;
  });
  auto *window = new WendockUtilityWindow();
  if (!window->Create(IDD_MAIN_WINDOW, nullptr)) {
    state.SkipWithError("window");
    return;
  }
  window->ShowWindow(SW_SHOW);
  std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
  KVOwned exported;
  if (!station || station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice) != 0 ||
      station->ExportConfiguration(exported.out(), kModeCurrent, false, UploadTime_At(1700000000, 0)) != 0 ||
      window->session.OpenWithSettings(exported.get()) != 0 || !window->ShowDeviceSummary()) {
    state.SkipWithError("summary");
    window->DestroyWindow();
    return;
  }
  CWnd *continueButton = window->GetDlgItem(IDC_CONTINUE);
  CWnd *goBackButton = window->GetDlgItem(IDC_GO_BACK);
  for (auto _ : state) {
    window->SendMessage(WM_COMMAND, IDC_CONTINUE, reinterpret_cast<LPARAM>(continueButton->GetSafeHwnd()));
    ui::test::Pump();
    AssistantConfigPage *page = window->assistant.ActiveAssistantPage();
    if (!page || page->pageId() != C("BaPW") || page->layout.Registry().size() < kControls) {
      state.SkipWithError("the page of 30 controls was not shown");
      break;
    }
    state.PauseTiming();
    window->SendMessage(WM_COMMAND, IDC_GO_BACK, reinterpret_cast<LPARAM>(goBackButton->GetSafeHwnd()));
    ui::test::Pump();
    state.ResumeTiming();
  }
  window->DestroyWindow();
  ui::test::Pump();
  WendockAssistant::RegisterPageMaker(C("Reco"), nullptr);
  WendockAssistant::RegisterPageMaker(C("BaPW"), nullptr);
}

BENCHMARK(BM_ContinueToAPageOf30Controls)->Unit(benchmark::kMillisecond);

}  // namespace
