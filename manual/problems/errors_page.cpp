/*
 * Puts two sub-pages into one property sheet, takes them out again, and passes the section's calls
 * on to them. EnsureSubPages picks by code which one stays, and InSheet is the test that filling,
 * storing, activating and leaving rely on, so a page outside the sheet takes no part in those. The
 * session and status changes are passed on without that test.
 */
#include "manual/problems/errors_page.h"

#include "app/strings/shared_resource_wrangler.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"

bool ErrorsPage::CreateSubPages() {
  if (!ConfigPage::CreateSubPages()) return false;
  rebuilding = 1;
  CString title = GeneralText("Problems");
  // Both pages go in under the same title; EnsureSubPages later takes one out.
  AddSubPage(&errorsPage, title);
  AddSubPage(&warningsPage, title);
  bool shown = ShowSubPages(true);
  rebuilding = 0;
  return shown;
}

void ErrorsPage::EnsureSubPages(int32_t subCode) {
  if (!subPageSheet || (subCode != kSubPageValidationErrors && subCode != kSubPageDeviceProblems)) return;
  Ensure(&warningsPage, subCode == kSubPageDeviceProblems);
  Ensure(&errorsPage, subCode == kSubPageValidationErrors);
}

void ErrorsPage::Ensure(ConfigPage *page, bool wanted) {
  if (!wanted) {
    if (InSheet(page)) subPageSheet->RemovePage(page);
    return;
  }
  if (!InSheet(page)) subPageSheet->AddPage(page);
  // Before the sheet has a window, the page is added without being activated.
  if (subPageSheet->GetSafeHwnd()) subPageSheet->SetActivePage(page);
}

ConfigPage *ErrorsPage::GetSubPage(int32_t code) {
  ConfigPage *page = code == kSubPageValidationErrors ? static_cast<ConfigPage *>(&errorsPage)
                     : code == kSubPageDeviceProblems ? static_cast<ConfigPage *>(&warningsPage)
                                                      : nullptr;
  return page && InSheet(page) ? page : nullptr;
}

void ErrorsPage::SetSession(BaseStationConfigWin *newSession) {
  ConfigPage::SetSession(newSession);
  // The sub-pages not in the sheet too, for when they come back.
  errorsPage.SetSession(newSession);
  warningsPage.SetSession(newSession);
}

void ErrorsPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  // The flags are cleared for both pages, so one outside the sheet does not still count as filled
  // when it comes back.
  if (firstPopulationFlag) populated = errorsPage.populated = warningsPage.populated = 0;
  if (InSheet(&errorsPage)) errorsPage.PopulateControls(firstPopulationFlag);
  if (InSheet(&warningsPage)) warningsPage.PopulateControls(firstPopulationFlag);
}

bool ErrorsPage::StoreSettings() {
  if (InSheet(&errorsPage) && !errorsPage.StoreSettings()) return false;
  return !InSheet(&warningsPage) || warningsPage.StoreSettings();
}

BOOL ErrorsPage::OnSetActive() {
  if (InSheet(&errorsPage)) errorsPage.OnSetActive();
  if (InSheet(&warningsPage)) warningsPage.OnSetActive();
  return TRUE;
}

BOOL ErrorsPage::OnKillActive() {
  bool allow = true;
  // Both pages are asked even after a refusal, because their OnKillActive also stores what was
  // edited.
  if (InSheet(&errorsPage) && !errorsPage.OnKillActive()) allow = false;
  if (InSheet(&warningsPage) && !warningsPage.OnKillActive()) allow = false;
  if (allow) return CPropertyPage::OnKillActive();
  if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->PostPageSelected(kPageErrors);
  return FALSE;
}

void ErrorsPage::OnStatusChanged() {
  warningsPage.OnStatusChanged();
}

bool ErrorsPage::InSheet(ConfigPage *page) const {
  return subPageSheet && subPageSheet->GetPageIndex(page) >= 0;
}
