// Continue in the setup assistant: the shown page validates, and the next
// page, of 30 controls, is made, added to the sheet, given its window and
// set up (the main window's buttons included). Go Back, which removes and
// frees that page again, is not counted.
#include <benchmark/benchmark.h>

#include <string>

#include "assistant/sheet/assistant_page_makers.h"
#include "bench/assistant_continue_timing.h"
#include "bench/main_window_fixture_session.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"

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
  WendockAssistant::RegisterPageMaker(C("Reco"), [](WendockAssistant &, uint32_t) -> AssistantConfigPage * {
    return new FirstPage;
  });
  WendockAssistant::RegisterPageMaker(C("BaPW"), [](WendockAssistant &, uint32_t) -> AssistantConfigPage * {
    return new ThirtyControlsPage;
  });
  BenchWindowOnFixture bench;
  WendockUtilityWindow *window = bench.window;
  if (!window || !window->ShowDeviceSummary()) {
    state.SkipWithError(window ? "summary" : bench.failure);
    return;
  }
  TimeContinueAndGoBack(
      state, window,
      [](AssistantConfigPage &page) {
        return page.pageId() == C("BaPW") && page.layout.Registry().size() >= kControls;
      },
      "the page of 30 controls was not shown");
  WendockAssistant::RegisterPageMaker(C("Reco"), nullptr);
  WendockAssistant::RegisterPageMaker(C("BaPW"), nullptr);
}

BENCHMARK(BM_ContinueToAPageOf30Controls)->Unit(benchmark::kMillisecond);

}  // namespace
