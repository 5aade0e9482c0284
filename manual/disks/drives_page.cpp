/*
 * Hosts the disk list, file sharing and accounts as tabs of one section and passes the section's
 * calls on to them. CreateSubPages reads the station's capabilities into flags, and the later
 * calls use these to decide which sub-pages take part. The accounts tab also comes and goes with
 * the current settings, so having accounts and having the tab in the sheet are tested separately.
 * SetSession must come before CreateSubPages, which asks the session for its capabilities.
 */
#include "manual/disks/drives_page.h"

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

}  // namespace

bool DrivesPage::CreateSubPages() {
  if (!ConfigPage::CreateSubPages()) {
    rebuilding = 0;
    return false;
  }
  rebuilding = 1;
  hasStorage = session->HasCapability(C("MSto"));
  // Those of a station read before must not outlive it.
  hasFileSharingSwitch = 0;
  hasAccounts = 0;
  if (hasStorage) {
    hasFileSharingSwitch = session->HasCapability(C("DisF"));
    hasAccounts = session->HasCapability(C("UsDb"));
    // Marks the disk list as under construction while the tabs are added and shown; cleared once
    // ShowSubPages returns.
    disksSubPage.rebuilding = 1;
    AddSubPage(&disksSubPage, GeneralText("Drives.Disks"), IDD_STORAGE_SUB_PAGE);
    AddSubPage(&fileSharingSubPage, GeneralText("Drives.FileSharing"));
    if (hasAccounts) AddSubPage(&accountsSubPage, GeneralText("Drives.Accounts"));
    ShowSubPages(true);
    disksSubPage.rebuilding = 0;
  }
  rebuilding = 0;
  return true;
}

void DrivesPage::SetSession(BaseStationConfigWin *newSession) {
  ConfigPage::SetSession(newSession);
  disksSubPage.SetSession(newSession);
  fileSharingSubPage.SetSession(newSession);
  accountsSubPage.SetSession(newSession);
}

// False also while no sheet exists, so callers need no test of their own.
bool DrivesPage::InSheet(ConfigPage *page) const {
  return subPageSheet && subPageSheet->GetPageIndex(page) >= 0;
}

bool DrivesPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  if (!hasStorage) return true;
  if (!disksSubPage.Validate(reportErrorsFlag) || !fileSharingSubPage.Validate(reportErrorsFlag))
    return false;
  return !hasAccounts || accountsSubPage.Validate(reportErrorsFlag);
}

bool DrivesPage::StoreSettings() {
  if (!hasStorage) return true;
  if (!disksSubPage.StoreSettings() || !fileSharingSubPage.StoreSettings()) return false;
  // The accounts are stored only while their tab is in the sheet; with the tab removed, the store
  // succeeds without them.
  return !hasAccounts || !InSheet(&accountsSubPage) || accountsSubPage.StoreSettings();
}

void DrivesPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (firstPopulationFlag) {
    populated = 0;
    // On a first population the marks are cleared before UpdateAccountsTab, which may activate a
    // tab, and before the sub-pages are filled.
    disksSubPage.populated = 0;
    fileSharingSubPage.populated = 0;
    accountsSubPage.populated = 0;
  }
  // Comes before the sub-pages are filled, because whether the accounts are populated below
  // depends on the tab being in the sheet.
  UpdateAccountsTab();
  if (!hasStorage) return;
  disksSubPage.PopulateControls(firstPopulationFlag);
  fileSharingSubPage.PopulateControls(firstPopulationFlag);
  if (hasAccounts && InSheet(&accountsSubPage)) accountsSubPage.PopulateControls(firstPopulationFlag);
}

void DrivesPage::UpdateAccountsTab() {
  if (!hasAccounts || !session || !subPageSheet) return;
  int32_t mode = 0;
  // A setting that cannot be read leaves the tab as it is, neither added nor removed.
  if (session->GetInt(C("bsFM"), &mode) != 0) return;
  // A station without the file sharing switch counts as sharing, so the security mode alone
  // decides.
  bool sharing = true;
  if (hasFileSharingSwitch && session->GetBool(C("bsFS"), sharing) != 0) return;
  bool belongs = mode == kFileSharingWithAccounts && sharing;
  bool present = InSheet(&accountsSubPage);
  if (belongs && !present) {
    // Remembered because the new tab is activated for a moment below and the user's tab must come
    // back.
    CPropertyPage *active = subPageSheet->GetActivePage();
    AddSubPage(&accountsSubPage, GeneralText("Drives.Accounts"));
    // Activating the new tab once makes its window.
    subPageSheet->SetActivePage(&accountsSubPage);
    if (active) subPageSheet->SetActivePage(active);
  } else if (!belongs && present) {
    subPageSheet->RemovePage(&accountsSubPage);
  }
}

BOOL DrivesPage::OnSetActive() {
  BOOL shown = ConfigPage::OnSetActive();
  // Only a list that was already populated is refreshed here; the first filling is left to
  // PopulateControls.
  if (InSheet(&accountsSubPage) && subPageSheet->GetActivePage() == &accountsSubPage && accountsSubPage.populated)
    accountsSubPage.PopulateControls(false);
  return shown;
}

BOOL DrivesPage::OnKillActive() {
  for (ConfigPage *page :
       {static_cast<ConfigPage *>(&disksSubPage), static_cast<ConfigPage *>(&fileSharingSubPage),
        static_cast<ConfigPage *>(&accountsSubPage)}) {
    // The first sub-page to refuse ends the loop, so later ones are not asked. The sheet is then
    // told to select the Disks section again, as this page stays active.
    if (InSheet(page) && !page->OnKillActive()) {
      if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->PostPageSelected(kPageDisks);
      return FALSE;
    }
  }
  return CPropertyPage::OnKillActive();
}

void DrivesPage::OnSettingUpdated(uint32_t code, intptr_t extra) {
  if (hasStorage) disksSubPage.OnSettingUpdated(code, extra);
}

void DrivesPage::OnSettingUpdateFailed(uint32_t code, int32_t error, intptr_t extra) {
  if (hasStorage) disksSubPage.OnSettingUpdateFailed(code, error, extra);
}

void DrivesPage::OnPropertyFetched(KVTypeRef event) {
  disksSubPage.OnPropertyFetched(event);
}
