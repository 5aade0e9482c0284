// Continue in the setup assistant to a problem's page: the shown page
// validates, and the problem page is made, added to the sheet, given its
// window and set up (its title, description and remedy, the discovery watch
// of the station and the main window's buttons). Go Back, which removes and
// frees that page again, is not counted.
#include <benchmark/benchmark.h>

#include "assistant/sheet/assistant_page_makers.h"
#include "bench/assistant_continue_timing.h"
#include "bench/main_window_fixture_session.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "platform/res/res_dialog_ids.h"

using four_char_codes::C;

namespace {

// The summary page: Continue enters the problems, whose first page follows.
class FirstPage : public AssistantConfigPage {
 public:
  FirstPage() : AssistantConfigPage(C("Reco"), IDD_ASSISTANT_PAGE) {}
  bool ValidateAndChooseNext(uint32_t *nextPageId) override {
    AssistantConfigPage::ValidateAndChooseNext(nextPageId);
    WendockAssistant *assistant = GetWendockAssistant();
    assistant->problemMode = true;
    assistant->problemIndex = -1;
    *nextPageId = assistant->NextProblemPage();
    return true;
  }

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
};

void BM_ContinueToAProblemPage(benchmark::State &state) {
  WendockAssistant::RegisterPageMaker(C("Reco"), [](WendockAssistant &, uint32_t) -> AssistantConfigPage * {
    return new FirstPage;
  });
  BenchWindowOnFixture bench;
  WendockUtilityWindow *window = bench.window;
  if (!window || !window->ShowDeviceSummary()) {
    state.SkipWithError(window ? "summary" : bench.failure);
    return;
  }
  // One open problem with a page of the generic kind.
  KVTypeRef problems = nullptr;
  if (KVCreateFormatted(nullptr, &problems, "[{code=%i,PROBLEM_RESOLUTION_KEY=%i}]",
                        static_cast<int32_t>(C("usbp")), 0) != 0) {
    state.SkipWithError("problem list");
    return;
  }
  // In place of the list the read built.
  KVRelease(window->assistant.problemList);
  window->assistant.problemList = problems;
  TimeContinueAndGoBack(
      state, window,
      [](AssistantConfigPage &page) { return page.pageId() == C("Prob") && page.layout.Registry().size() >= 2; },
      "the problem page was not shown");
  WendockAssistant::RegisterPageMaker(C("Reco"), nullptr);
}

BENCHMARK(BM_ContinueToAProblemPage)->Unit(benchmark::kMillisecond);

}  // namespace
