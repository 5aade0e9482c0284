/*
 * Each maker allocates one assistant page with new and hands the raw pointer to the caller,
 * keeping no reference to it.
 */
#include "assistant/pages/problem_page_makers.h"

#include "assistant/pages/confirm_page.h"
#include "assistant/pages/congrats_page.h"
#include "assistant/pages/problem_page.h"
#include "assistant/pages/problem_summary_page.h"
#include "core/base/four_char_code.h"

using four_char_codes::C;

AssistantConfigPage *MakeProblemPage(WendockAssistant &, uint32_t pageId) {
  if (pageId == C("waNI")) return new AssistantNoInternetProblemPage();
  if (pageId == C("waNL")) return new AssistantWANNoLinkProblemPage();
  // Every other id gets the general page under its default id 'Prob', so a further special page
  // needs its own test above this line.
  return new AssistantProblemPage();
}

AssistantConfigPage *MakeProblemSummaryPage(WendockAssistant &, uint32_t) { return new AssistantProblemSummaryPage(); }

AssistantConfigPage *MakeConfirmPage(WendockAssistant &, uint32_t) { return new AssistantConfirmEntireConfig(); }

AssistantConfigPage *MakeCongratsPage(WendockAssistant &, uint32_t pageId) {
  auto *page = new AssistantCongratsPage(pageId);
  page->failed = pageId == C("CngF");
  return page;
}
