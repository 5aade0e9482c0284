/*
 * Runs the Internet section's sheet of five sub-pages and passes filling, checking, storing and
 * leaving on to them. Two session values decide which sub-pages are tabs: bsIC for the modem tab,
 * bsRM for DHCP and NAT. PopulateControls brings the tabs in line with both before it fills them,
 * and the connection sub-page calls the same two update methods when the user changes a popup. A
 * new tab goes to the end of the sheet, so one that belongs further left is placed by removing
 * those behind it and appending them again.
 */
#include "manual/internet/internet_page.h"

#include <initializer_list>

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/pages/scoped_rebuilding.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

}  // namespace

// ---- Tabs ----

bool InternetPage::InSheet(const ConfigPage *page) const {
  // GetPageIndex gives -1 for a page the sheet does not hold; without a sheet the answer is false
  // too.
  return subPageSheet && subPageSheet->GetPageIndex(page) >= 0;
}

CString InternetPage::TabCaption(ConfigPage *page) const {
  if (page == &tcpipPage) return GeneralText("Internet.TCPIP");
  if (page == &modemPage) return GeneralText("Internet.Modem");
  if (page == &dhcpPage) return GeneralText("Internet.DHCP");
  if (page == &natPage) return GeneralText("Internet.NAT");
  return GeneralText("Internet.Main");
}

// The five go in whatever the session says; the next PopulateControls removes those that the
// connection type and the sharing mode do not call for.
bool InternetPage::CreateSubPages() {
  if (!ConfigPage::CreateSubPages()) return false;
  rebuilding = 1;
  if (GetSafeHwnd()) AttachSubPageLayout();
  for (ConfigPage *page : {static_cast<ConfigPage *>(&connectionPage), static_cast<ConfigPage *>(&tcpipPage),
                           static_cast<ConfigPage *>(&modemPage), static_cast<ConfigPage *>(&dhcpPage),
                           static_cast<ConfigPage *>(&natPage)}) {
    AddSubPage(page, TabCaption(page));
  }
  bool shown = ShowSubPages(false);
  rebuilding = 0;
  return shown;
}

// Callers check HasOwnTabs first, which also shows that subPageSheet is not null. The new tab is
// left in front, so they finish with ActivateConnectionTab.
void InternetPage::AppendTab(ConfigPage *page) {
  AddSubPage(page, TabCaption(page));
  page->populated = 0;
  if (subPageSheet->GetSafeHwnd()) subPageSheet->SetActivePage(page);
}

void InternetPage::RemoveTab(ConfigPage *page) {
  if (InSheet(page)) subPageSheet->RemovePage(page);
}

void InternetPage::ActivateConnectionTab() {
  if (subPageSheet->GetSafeHwnd()) subPageSheet->SetActivePage(&connectionPage);
}

void InternetPage::UpdateTabsForConnectionType() {
  int32_t type = 0;
  if (!HasOwnTabs() || !session || session->GetInt(C("bsIC"), &type) != 0 || type <= 0) return;
  ScopedRebuilding guard(this);
  switch (type) {
    case kConnectEthernet:
    case kConnectPPPoE:
    case kConnectWDS:
    case kConnectWireless: RemoveTab(&modemPage); break;
    case kConnectModem:
      modemPage.populated = 0;
      // With sharing mode 0 the tabs connection, TCP/IP, DHCP, NAT become connection, TCP/IP,
      // modem, and the sharing update then appends DHCP and NAT again.
      if (!InSheet(&modemPage)) {
        // The modem tab goes before DHCP and NAT, which come back behind it.
        RemoveTab(&dhcpPage);
        RemoveTab(&natPage);
        AppendTab(&modemPage);
        UpdateTabsForSharingMode(false);
        // Needed although the sharing update may have done it: with sharing off that update adds
        // no tab, and the modem tab would stay in front.
        ActivateConnectionTab();
      }
      SetTabCaption(subPageSheet, &modemPage, TabCaption(&modemPage));
      break;
    default: break;
  }
}

int32_t InternetPage::UpdateTabsForSharingMode(bool fillDHCP) {
  int32_t mode = 0;
  if (!session) return 0;
  int32_t err = session->GetInt(C("bsRM"), &mode);
  // A sheet without this section's tabs is no error: the result is then the 0 of the successful
  // read.
  if (err != 0 || !HasOwnTabs()) return err;
  ScopedRebuilding guard(this);
  bool added = false;
  auto append = [this, &added](ConfigPage *page) {
    if (InSheet(page)) return;
    AppendTab(page);
    added = true;
  };
  switch (mode) {
    case kSharingDHCPAndNAT:
      // Coming from NAT only, NAT has to go first, or DHCP would be appended behind it.
      if (!InSheet(&dhcpPage)) {
        RemoveTab(&natPage);
        append(&dhcpPage);
      }
      if (fillDHCP) dhcpPage.PopulateControls(false);
      append(&natPage);
      break;
    case kSharingDHCPOnly:
      append(&dhcpPage);
      if (fillDHCP) dhcpPage.PopulateControls(false);
      RemoveTab(&natPage);
      break;
    case kSharingNATOnly:
      RemoveTab(&dhcpPage);
      append(&natPage);
      break;
    case kSharingOff:
      RemoveTab(&dhcpPage);
      RemoveTab(&natPage);
      break;
    default: break;
  }
  // A change that only removes tabs does not touch the selection here.
  if (added) ActivateConnectionTab();
  return 0;
}

// ---- The walks ----

void InternetPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (firstPopulationFlag) {
    populated = 0;
    for (ConfigPage *page : {static_cast<ConfigPage *>(&connectionPage), static_cast<ConfigPage *>(&tcpipPage),
                             static_cast<ConfigPage *>(&modemPage), static_cast<ConfigPage *>(&dhcpPage),
                             static_cast<ConfigPage *>(&natPage)}) {
      // Cleared for sub-pages that are not tabs as well, so none counts as filled from an earlier
      // session when it comes back.
      page->populated = 0;
    }
  }
  // The DHCP tab is filled below with the others, not twice.
  UpdateTabsForConnectionType();
  UpdateTabsForSharingMode(false);
  connectionPage.PopulateControls(firstPopulationFlag);
  tcpipPage.PopulateControls(firstPopulationFlag);
  for (ConfigPage *page : {static_cast<ConfigPage *>(&modemPage), static_cast<ConfigPage *>(&dhcpPage),
                           static_cast<ConfigPage *>(&natPage)}) {
    if (InSheet(page)) page->PopulateControls(firstPopulationFlag);
  }
}

// The first sub-page that refuses ends the walk, so the user sees one complaint at a time.
bool InternetPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  for (ConfigPage *page : {static_cast<ConfigPage *>(&connectionPage), static_cast<ConfigPage *>(&tcpipPage),
                           static_cast<ConfigPage *>(&modemPage), static_cast<ConfigPage *>(&dhcpPage),
                           static_cast<ConfigPage *>(&natPage)}) {
    if (!page->Validate(reportErrorsFlag)) return false;
  }
  return true;
}

bool InternetPage::StoreSettings() {
  if (!connectionPage.StoreSettings()) return false;
  for (ConfigPage *page : {static_cast<ConfigPage *>(&modemPage), static_cast<ConfigPage *>(&tcpipPage),
                           static_cast<ConfigPage *>(&dhcpPage), static_cast<ConfigPage *>(&natPage)}) {
    if (InSheet(page) && !page->StoreSettings()) return false;
  }
  return true;
}

// Sub-pages that are not tabs get the session too, and so have it when a later change of type or
// mode brings them in.
void InternetPage::SetSession(BaseStationConfigWin *newSession) {
  ConfigPage::SetSession(newSession);
  for (ConfigPage *page : {static_cast<ConfigPage *>(&connectionPage), static_cast<ConfigPage *>(&tcpipPage),
                           static_cast<ConfigPage *>(&modemPage), static_cast<ConfigPage *>(&dhcpPage),
                           static_cast<ConfigPage *>(&natPage)}) {
    page->SetSession(newSession);
  }
}

void InternetPage::OnPropertyFetched(KVTypeRef event) { tcpipPage.OnPropertyFetched(event); }

void InternetPage::OnSettingUpdated(uint32_t code, intptr_t extra) { tcpipPage.OnSettingUpdated(code, extra); }

BOOL InternetPage::OnKillActive() {
  if (!subPageSheet) return CPropertyPage::OnKillActive();
  for (ConfigPage *page : {static_cast<ConfigPage *>(&connectionPage), static_cast<ConfigPage *>(&modemPage),
                           static_cast<ConfigPage *>(&dhcpPage), static_cast<ConfigPage *>(&natPage)}) {
    // Only a tab with a window is asked. In MFC, FALSE from OnKillActive keeps the page active.
    if (InSheet(page) && page->GetSafeHwnd() && !page->OnKillActive()) {
      if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->PostPageSelected(kPageInternet);
      return FALSE;
    }
  }
  return CPropertyPage::OnKillActive();
}

// The offsets must match the pageCode that the sub-pages give themselves, as DHCPOptionsSubPage
// does with kPageInternet + 3.
ConfigPage *InternetPage::GetSubPage(int32_t code) {
  switch (code) {
    case kPageInternet + 0: return &connectionPage;
    case kPageInternet + 1: return &tcpipPage;
    case kPageInternet + 2: return &modemPage;
    case kPageInternet + 3: return &dhcpPage;
    case kPageInternet + 4: return &natPage;
    default: return nullptr;
  }
}
