// Times Continue in the main window's setup assistant, from the shown page to
// the one that follows; Go Back, which removes and frees that page again, is
// not counted.
#pragma once

#include <benchmark/benchmark.h>

#include "app/host/main_window_ids.h"
#include "utility/main_window/wendock_utility_window.h"
#include "platform/ui/ui_test.h"

// followed: whether the page Continue showed is the expected one; the run
// ends with notShown as its error otherwise.
template <typename Followed>
void TimeContinueAndGoBack(benchmark::State &state, WendockUtilityWindow *window, Followed followed,
                           const char *notShown) {
  CWnd *continueButton = window->GetDlgItem(IDC_CONTINUE);
  CWnd *goBackButton = window->GetDlgItem(IDC_GO_BACK);
  for (auto _ : state) {
    window->SendMessage(WM_COMMAND, IDC_CONTINUE, reinterpret_cast<LPARAM>(continueButton->GetSafeHwnd()));
    ui::test::Pump();
    AssistantConfigPage *page = window->assistant.ActiveAssistantPage();
    if (!page || !followed(*page)) {
      state.SkipWithError(notShown);
      break;
    }
    state.PauseTiming();
    window->SendMessage(WM_COMMAND, IDC_GO_BACK, reinterpret_cast<LPARAM>(goBackButton->GetSafeHwnd()));
    ui::test::Pump();
    state.ResumeTiming();
  }
}
