/*
 * Runs a section made of several sub-pages and keeps its tabs in line with the station's
 * capabilities and network mode. CreateSubPages adds the tabs the station supports, and
 * UpdateSubPageSet then adds or removes tabs as the mode asks; PopulateControls repeats that step
 * before it fills the optional pages. Filling, validating and storing each read the mode first and
 * visit the pages that belong to it. The page objects exist with or without a tab, so
 * GuestTabShown and WDSTabShown are used to leave out those without one.
 */
#include "manual/wendock/wendock_page.h"

#include <initializer_list>
#include <string>

#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/res/res_table_ids.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// Stations of this product class show their own short name on the
// base-station tab.
constexpr int32_t kProductClassNamedTab = 6;

}  // namespace

// ---- Tabs ----

bool WendockPage::InSheet(ConfigPage *page) const {
  return subPageSheet && subPageSheet->GetPageIndex(page) >= 0;
}

CString WendockPage::TabCaption(ConfigPage *page) const {
  if (page == &summaryPage) return GeneralText("Wendock.Summary");
  if (page == &wirelessPage) return GeneralText("Wendock.Wireless");
  if (page == &wdsPage) return GeneralText("Wendock.WDS");
  if (page == &guestNetworkPage) return LocalizedText(kGuestNetworkTable, "Wendock.GuNe");
  if (page == &accessControlPage) return GeneralText("Wendock.ACL");
  int32_t productClass = 0;
  // Reached for the base-station page, the one sub-page not matched above. When bsPF cannot be
  // read, the general caption is used.
  if (session && session->GetInt(C("bsPF"), &productClass) == 0 && productClass == kProductClassNamedTab) {
    CString name;
    ProductNameForStation(session, &name, true);
    return name;
  }
  return GeneralText("Wendock.BaseStation");
}

bool WendockPage::CreateSubPages() {
  if (!ConfigPage::CreateSubPages()) return false;
  // Stays set while the tabs are put together and is cleared on both ways out from here.
  rebuilding = 1;
  hasWDS = session->HasCapability(C("WDS-"));
  hasGuestNetwork = session->HasCapability(C("GstN"));
  AddSubPage(&summaryPage, TabCaption(&summaryPage), IDD_SECTION_PAGE);
  AddSubPage(&baseStationPage, TabCaption(&baseStationPage));
  AddSubPage(&wirelessPage, TabCaption(&wirelessPage));
  if (hasWDS) AddSubPage(&wdsPage, TabCaption(&wdsPage));
  if (hasGuestNetwork) AddSubPage(&guestNetworkPage, TabCaption(&guestNetworkPage));
  AddSubPage(&accessControlPage, TabCaption(&accessControlPage));
  if (!ShowSubPages(false)) {
    rebuilding = 0;
    return false;
  }
  // The tabs so far follow the capabilities; this applies the network mode. It can leave another
  // tab active, so the summary is activated after it.
  UpdateSubPageSet();
  subPageSheet->SetActivePage(&summaryPage);
  rebuilding = 0;
  return true;
}

// A new tab goes to the end. To put one before an existing tab, the later tabs must be removed
// first and appended again, as UpdateWDSModeTabs does.
void WendockPage::AppendTab(ConfigPage *page) {
  AddSubPage(page, TabCaption(page));
  if (subPageSheet->GetSafeHwnd()) subPageSheet->SetActivePage(page);
}

// Does nothing for a page that has no tab, so callers need not test first.
void WendockPage::RemoveTab(ConfigPage *page) {
  if (InSheet(page)) subPageSheet->RemovePage(page);
}

bool WendockPage::ReadNetworkMode(int32_t *mode) {
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, C("bsNM"));
  return session && session->GetIntAtPath(path.c_str(), mode) == 0;
}

void WendockPage::UpdateSubPageSet() {
  int32_t mode = 0;
  if (!subPageSheet) return;
  // The guest tab needs both the capability and a bsGE setting in the session.
  bool guestApplies = hasGuestNetwork && session->HasSetting(C("bsGE"));
  if (!ReadNetworkMode(&mode)) {
    // No radio list: no mode to read, and no guest network to carry.
    if (hasGuestNetwork && !guestApplies) RemoveTab(&guestNetworkPage);
    return;
  }
  bool added = false;
  switch (mode) {
    case kNetworkModeCreate:
      if (hasWDS) RemoveTab(&wdsPage);
      // The InSheet tests here and below make a repeated update harmless: a page that already has
      // its tab is not added twice.
      if (hasGuestNetwork && guestApplies && !InSheet(&guestNetworkPage)) {
        AppendTab(&guestNetworkPage);
        added = true;
      } else if (hasGuestNetwork && !guestApplies) {
        RemoveTab(&guestNetworkPage);
      }
      if (!InSheet(&accessControlPage)) {
        AppendTab(&accessControlPage);
        added = true;
      }
      break;
    case kNetworkModeJoin:
    case kNetworkModeOff:
      if (hasWDS) RemoveTab(&wdsPage);
      if (hasGuestNetwork) RemoveTab(&guestNetworkPage);
      RemoveTab(&accessControlPage);
      break;
    case kNetworkModeWDS:
      added = UpdateWDSModeTabs(guestApplies);
      break;
    case kNetworkModeExtend:
      if (hasWDS) RemoveTab(&wdsPage);
      if (hasGuestNetwork) RemoveTab(&guestNetworkPage);
      break;
    default: break;
  }
  // AppendTab leaves the newest tab active. This goes back to the wireless tab, which no mode
  // removes.
  if (added && subPageSheet->GetSafeHwnd()) subPageSheet->SetActivePage(&wirelessPage);
}

bool WendockPage::UpdateWDSModeTabs(bool guestApplies) {
  // The WDS tab belongs before the guest and access-control tabs, so those two are taken out and
  // appended after it. Wireless, guest, access control becomes wireless, WDS, guest, access
  // control.
  if (hasWDS && !InSheet(&wdsPage)) {
    if (hasGuestNetwork) RemoveTab(&guestNetworkPage);
    RemoveTab(&accessControlPage);
    AppendTab(&wdsPage);
    if (hasGuestNetwork && guestApplies) AppendTab(&guestNetworkPage);
    AppendTab(&accessControlPage);
    return true;
  }
  // Reached when the WDS tab is already there or the station cannot have one. Removing the guest
  // tab adds nothing, so the result is false and the active tab is not moved to wireless.
  if (!guestApplies) {
    if (hasGuestNetwork) RemoveTab(&guestNetworkPage);
    return false;
  }
  if (InSheet(&guestNetworkPage)) return false;
  // Access control is removed and appended again so that it stays behind the guest tab.
  RemoveTab(&accessControlPage);
  if (hasGuestNetwork) AppendTab(&guestNetworkPage);
  AppendTab(&accessControlPage);
  return true;
}

// ---- Showing and leaving ----

BOOL WendockPage::OnSetActive() {
  // Coming back to the section does not change the active tab of the inner sheet, so the summary
  // has to be told here that it is on show.
  if (subPageSheet && subPageSheet->GetActivePage() == &summaryPage && summaryPage.GetSafeHwnd()) {
    summaryPage.OnSetActive();
  }
  return CPropertyPage::OnSetActive();
}

BOOL WendockPage::OnKillActive() {
  for (ConfigPage *page : {static_cast<ConfigPage *>(&summaryPage), static_cast<ConfigPage *>(&wirelessPage),
                           static_cast<ConfigPage *>(&wdsPage), static_cast<ConfigPage *>(&guestNetworkPage),
                           static_cast<ConfigPage *>(&baseStationPage),
                           static_cast<ConfigPage *>(&accessControlPage)}) {
    if ((page == &wdsPage && !hasWDS) || (page == &guestNetworkPage && !hasGuestNetwork)) continue;
    // A page without a tab or without a window has nothing to leave and is not asked. The first
    // refusal ends the walk and keeps the section active.
    if (InSheet(page) && page->GetSafeHwnd() && !page->OnKillActive()) {
      if (auto *sheet = dynamic_cast<ManualConfigSheet *>(ownerSheet)) sheet->PostPageSelected(kPageWendock);
      return FALSE;
    }
  }
  return CPropertyPage::OnKillActive();
}

// ---- The walks, ordered by network mode ----

void WendockPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  // A first filling clears the mark on all six sub-pages, including those without a tab, and does
  // so even if the mode then cannot be read.
  if (firstPopulationFlag) {
    populated = 0;
    for (ConfigPage *page : {static_cast<ConfigPage *>(&summaryPage), static_cast<ConfigPage *>(&wirelessPage),
                             static_cast<ConfigPage *>(&wdsPage), static_cast<ConfigPage *>(&baseStationPage),
                             static_cast<ConfigPage *>(&accessControlPage),
                             static_cast<ConfigPage *>(&guestNetworkPage)}) {
      page->populated = 0;
    }
  }
  int32_t mode = 0;
  if (!ReadNetworkMode(&mode)) return;
  summaryPage.PopulateControls(firstPopulationFlag);
  wirelessPage.PopulateControls(firstPopulationFlag);
  // Must come before the branches below, because GuestTabShown and WDSTabShown look at the tabs
  // this call sets up. In join and off modes just the summary, wireless and base-station pages are
  // filled.
  UpdateSubPageSet();
  if (mode == kNetworkModeCreate) {
    accessControlPage.PopulateControls(firstPopulationFlag);
    if (GuestTabShown()) guestNetworkPage.PopulateControls(firstPopulationFlag);
  } else if (mode == kNetworkModeWDS) {
    if (GuestTabShown()) guestNetworkPage.PopulateControls(firstPopulationFlag);
    if (WDSTabShown()) wdsPage.PopulateControls(firstPopulationFlag);
    accessControlPage.PopulateControls(firstPopulationFlag);
  } else if (mode == kNetworkModeExtend) {
    accessControlPage.PopulateControls(firstPopulationFlag);
  }
  baseStationPage.PopulateControls(firstPopulationFlag);
}

bool WendockPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  int32_t mode = 0;
  // Without a readable mode the pages are checked as in create mode, and StoreSettings makes the
  // same choice. Each condition stops at the first page that fails, so later pages are not asked.
  if (!ReadNetworkMode(&mode)) mode = kNetworkModeCreate;
  auto valid = [reportErrorsFlag](ConfigPage &page) { return page.Validate(reportErrorsFlag); };
  switch (mode) {
    case kNetworkModeCreate:
      if (!valid(wirelessPage) || (GuestTabShown() && !valid(guestNetworkPage)) || !valid(accessControlPage))
        return false;
      break;
    case kNetworkModeJoin:
      if (!valid(wirelessPage)) return false;
      break;
    case kNetworkModeWDS:
      // The WDS page is asked by capability, not by tab. It passes at once when its main MAC field
      // is not laid out.
      if (!valid(wirelessPage) || (GuestTabShown() && !valid(guestNetworkPage)) || !valid(accessControlPage) ||
          (hasWDS && !valid(wdsPage)))
        return false;
      break;
    case kNetworkModeExtend:
      if (!valid(accessControlPage) || !valid(wirelessPage)) return false;
      break;
    default: break;
  }
  // Checked last and in every mode; in off mode it is the one page checked.
  return valid(baseStationPage);
}

bool WendockPage::StoreSettings() {
  int32_t mode = 0;
  // Read before any page stores, so the whole walk follows the mode in force at its start.
  if (!ReadNetworkMode(&mode)) mode = kNetworkModeCreate;
  if (!wirelessPage.StoreSettings() || !baseStationPage.StoreSettings()) return false;
  if (mode != kNetworkModeCreate && mode != kNetworkModeWDS && mode != kNetworkModeExtend) return true;
  if (!accessControlPage.StoreSettings()) return false;
  // Extend ends here; the guest network and WDS pages are stored in create and WDS modes alone.
  if (mode == kNetworkModeExtend) return true;
  if (GuestTabShown() && !guestNetworkPage.StoreSettings()) return false;
  // True for create mode and for a WDS mode without its tab; otherwise the WDS page's own result
  // decides.
  return mode != kNetworkModeWDS || !WDSTabShown() || wdsPage.StoreSettings();
}

// ---- Focus, lookup, session and results ----

bool WendockPage::FocusSetting(uint32_t code) {
  if (code == C("syVs")) {
    // The command goes to the top-level dialog, and SendMessage returns after it was handled.
    // Without a window or a dialog above it the result is false.
    auto *dialog = GetSafeHwnd() ? dynamic_cast<CDialog *>(GetTopLevelParent()) : nullptr;
    if (!dialog) return false;
    dialog->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE_COMMAND, 0);
    return true;
  }
  // The first page that accepts the code ends the search, and pages without a tab are passed over
  // because they could not show the field.
  if (wirelessPage.FocusSetting(code)) return true;
  if (GuestTabShown() && guestNetworkPage.FocusSetting(code)) return true;
  if (WDSTabShown() && wdsPage.FocusSetting(code)) return true;
  if (baseStationPage.FocusSetting(code)) return true;
  return InSheet(&accessControlPage) && accessControlPage.FocusSetting(code);
}

// The codes do not follow the tab order: the base-station page is the second tab but has code 3.
ConfigPage *WendockPage::GetSubPage(int32_t code) {
  switch (code) {
    case kPageWendock + 0: return &summaryPage;
    case kPageWendock + 1: return &wirelessPage;
    case kPageWendock + 2: return &wdsPage;
    case kPageWendock + 3: return &baseStationPage;
    case kPageWendock + 4: return &guestNetworkPage;
    case kPageWendock + 5: return &accessControlPage;
    default: return nullptr;
  }
}

void WendockPage::SetSession(BaseStationConfigWin *newSession) {
  session = newSession;
  fromConfigurationFile = newSession && newSession->IsFromConfigurationFile();
  layoutManager.SetConfigWin(newSession);
  // Pages without a tab get the session too, because a later change of mode can give them one. A
  // null session is passed on as it is.
  for (ConfigPage *page : {static_cast<ConfigPage *>(&summaryPage), static_cast<ConfigPage *>(&wirelessPage),
                           static_cast<ConfigPage *>(&wdsPage), static_cast<ConfigPage *>(&guestNetworkPage),
                           static_cast<ConfigPage *>(&baseStationPage),
                           static_cast<ConfigPage *>(&accessControlPage)}) {
    page->SetSession(newSession);
  }
}

// Fetched properties and single updates go to the summary alone.
void WendockPage::OnPropertyFetched(KVTypeRef event) { summaryPage.OnPropertyFetched(event); }

void WendockPage::OnSettingUpdated(uint32_t code, intptr_t extra) { summaryPage.OnSettingUpdated(code, extra); }

void WendockPage::OpenBaseStationOptions() { baseStationPage.OpenOptions(); }

// This and OpenSnapJoinOptions use the same wireless sub-page call and differ in the code passed,
// woMA or ecMA.
void WendockPage::OpenWirelessOptions() { wirelessPage.OpenOptions(C("woMA")); }

void WendockPage::OpenSnapJoinOptions() { wirelessPage.OpenOptions(C("ecMA")); }
