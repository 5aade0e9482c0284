/*
 * Runs the Advanced page as a nested sheet of sub pages whose tabs follow the station's
 * capabilities and current settings. CreateSubPages reads the capabilities into flags that the
 * other methods rely on, so a session must be set before it. PopulateControls then settles the
 * tabs before it fills the pages, and Validate, StoreSettings and OnKillActive go through the sub
 * pages and stop at the first that refuses. The pages are members, so one whose tab has been
 * removed still exists and can be added again.
 */
#include "manual/advanced/advanced_page.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/internet/internet_sub_page.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/pages/scoped_rebuilding.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

}  // namespace

// ---- Tabs ----

bool AdvancedPage::InSheet(const ConfigPage *page) const {
  return subPageSheet && subPageSheet->GetPageIndex(page) >= 0;
}

// Only one of the two mapping pages gets a tab. The choice rests on usesFirewall, so it holds only
// once CreateSubPages has read the capabilities.
ConfigPage *AdvancedPage::MappingPage() {
  if (usesFirewall) return &firewallPage;
  return &portMappingPage;
}

// A missing session or an unreadable mode counts as not sharing.
bool AdvancedPage::SharesThroughNAT() {
  int32_t mode = 0;
  return session && session->GetInt(C("bsRM"), &mode) == 0 &&
         (mode == kSharingDHCPAndNAT || mode == kSharingNATOnly);
}

CString AdvancedPage::TabCaption(ConfigPage *page) {
  if (page == &loggingPage) return GeneralText("Advanced.Statistics");
  if (page == &nubimeshPage) return GeneralText("Advanced.NubimeshTab");
  if (page == &ipv6Page) return GeneralText("Advanced.IPv6");
  if (page == &ipv6FirewallPage) return GeneralText("Advanced.IPv6Firewall");
  if (page == &dialInPage) return GeneralText("Advanced.Dialin");
  // Both mapping pages end up here, so the firewall page carries the same caption as the port
  // mapping page.
  return GeneralText("Advanced.PortMapping");
}

bool AdvancedPage::CreateSubPages() {
  if (!ConfigPage::CreateSubPages()) return false;
  // Set only after the base call has succeeded, so the early return cannot leave it raised.
  rebuilding = 1;
  if (GetSafeHwnd()) AttachSubPageLayout();
  hasIPv6 = session->HasCapability(C("ip6N"));
  hasIPv6Firewall = session->HasCapability(C("ip6F"));
  hasDialIn = session->HasCapability(C("ReDI"));
  usesFirewall = session->HasCapability(C("FrWl"));
  hasOnlineAccount = session->HasCapability(C("HrMM"));
  AddSubPage(&loggingPage, TabCaption(&loggingPage));
  // Added whatever the sharing mode is; UpdateTabs takes it out later if the station does not
  // share through NAT.
  AddSubPage(MappingPage(), TabCaption(MappingPage()));
  if (hasOnlineAccount) AddSubPage(&nubimeshPage, TabCaption(&nubimeshPage));
  if (hasIPv6) {
    AddSubPage(&ipv6Page, TabCaption(&ipv6Page));
    if (hasIPv6Firewall) AddSubPage(&ipv6FirewallPage, TabCaption(&ipv6FirewallPage));
  }
  if (hasDialIn) AddSubPage(&dialInPage, TabCaption(&dialInPage));
  bool shown = ShowSubPages(false);
  rebuilding = 0;
  return shown;
}

void AdvancedPage::AppendTab(ConfigPage *page) {
  AddSubPage(page, TabCaption(page));
  // Cleared so that the page counts as unfilled after it is added again.
  page->populated = 0;
  // MFC creates a property page's window when the page is first activated, and ShowsTabs and later
  // filling depend on that window. Callers put the user's own tab back afterwards.
  if (subPageSheet->GetSafeHwnd()) subPageSheet->SetActivePage(page);
}

void AdvancedPage::RemoveTab(ConfigPage *page) {
  if (InSheet(page)) subPageSheet->RemovePage(page);
}

// The wanted tabs in display order. The IPv6 firewall tab is left out because it depends on other
// settings and is placed by UpdateIPv6FirewallTab.
std::vector<ConfigPage *> AdvancedPage::TabsAfterLogging() {
  std::vector<ConfigPage *> tabs;
  if (SharesThroughNAT()) tabs.push_back(MappingPage());
  if (hasOnlineAccount) tabs.push_back(&nubimeshPage);
  if (hasIPv6) tabs.push_back(&ipv6Page);
  if (hasDialIn) tabs.push_back(&dialInPage);
  return tabs;
}

// Compares order as well as membership, passing over the logging and IPv6 firewall tabs. A wanted
// page that has no window yet also gives false, which makes UpdateTabs add it again and so create
// the window.
bool AdvancedPage::ShowsTabs(const std::vector<ConfigPage *> &tabs) const {
  if (!subPageSheet->GetSafeHwnd() || !subPageSheet->GetActivePage()) return false;
  std::vector<ConfigPage *> shown;
  for (int i = 0; i < subPageSheet->GetPageCount(); ++i) {
    auto *page = static_cast<ConfigPage *>(subPageSheet->GetPage(i));
    if (page != &loggingPage && page != &ipv6FirewallPage) shown.push_back(page);
  }
  return shown == tabs &&
         std::all_of(tabs.begin(), tabs.end(), [](ConfigPage *page) { return page->GetSafeHwnd(); });
}

void AdvancedPage::UpdateTabs() {
  if (!subPageSheet || !InSheet(&loggingPage)) return;
  // Taken before any tab is removed or appended, since both can change the active page.
  CPropertyPage *active = subPageSheet->GetActivePage();
  int32_t mode = 0;
  // With the mode unreadable the tabs stay as they are, rather than losing the mapping tab.
  if (!session || session->GetInt(C("bsRM"), &mode) != 0) return;
  // Tabs that are already the ones wanted, with their windows, are kept.
  const std::vector<ConfigPage *> tabs = TabsAfterLogging();
  if (ShowsTabs(tabs)) return;
  // Covers the tab changes and activations below, which do not come from the user.
  ScopedRebuilding guard(this);
  for (ConfigPage *page : {static_cast<ConfigPage *>(&dialInPage), static_cast<ConfigPage *>(&nubimeshPage),
                           static_cast<ConfigPage *>(&ipv6Page), MappingPage()}) {
    RemoveTab(page);
  }
  // These land behind an IPv6 firewall tab that is still in the sheet, which is why
  // UpdateIPv6FirewallTab has to run after this method.
  for (ConfigPage *page : tabs) AppendTab(page);
  if (!subPageSheet->GetSafeHwnd()) return;
  auto *remembered = dynamic_cast<ConfigPage *>(active);
  if (remembered && InSheet(remembered)) {
    subPageSheet->SetActivePage(remembered);
  } else {
    // The remembered tab is gone, for example the mapping tab after a switch away from NAT, so the
    // first one is shown.
    subPageSheet->SetActivePage(0);
  }
}

void AdvancedPage::UpdateIPv6FirewallTab(bool firstPopulationFlag) {
  if (!hasIPv6 || !hasIPv6Firewall || !session || !subPageSheet) return;
  int32_t mode = 0;
  bool blocking = false;
  if (session->GetInt(C("6cfg"), &mode) != 0 || session->GetBool(C("6sfw"), blocking) != 0) return;
  // The tab needs both a tunnel or router mode and the blocking setting; turning either off
  // removes it.
  const bool wanted = (mode == IPv6SubPage::kModeTunnel || mode == IPv6SubPage::kModeRouter) && blocking;
  const int count = subPageSheet->GetPageCount();
  // Being in the sheet is not enough: after CreateSubPages the dial-in tab may follow it, and
  // UpdateTabs may have appended others. In those cases it is removed and added again at the end.
  if (wanted && count > 0 && subPageSheet->GetPage(count - 1) == &ipv6FirewallPage &&
      ipv6FirewallPage.GetSafeHwnd()) {
    // Already the last tab: kept, and filled again.
    ipv6FirewallPage.populated = 0;
    ipv6FirewallPage.PopulateControls(firstPopulationFlag);
    return;
  }
  ScopedRebuilding guard(this);
  CPropertyPage *active = subPageSheet->GetActivePage();
  RemoveTab(&ipv6FirewallPage);
  if (wanted) {
    AppendTab(&ipv6FirewallPage);
    // Filled after AppendTab, which has given the page its window.
    ipv6FirewallPage.PopulateControls(firstPopulationFlag);
  }
  // The tab shown stays shown while it is a tab, else the first one.
  if (!active || !subPageSheet->GetSafeHwnd() || subPageSheet->GetActivePage() == active) return;
  if (subPageSheet->GetPageIndex(active) >= 0) {
    subPageSheet->SetActivePage(active);
  } else {
    subPageSheet->SetActivePage(0);
  }
}

// ---- The walks ----

void AdvancedPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (firstPopulationFlag) {
    populated = 0;
    // Both mapping pages and pages without a tab are reset too, so none keeps its old state if it
    // is shown later.
    for (ConfigPage *page :
         {static_cast<ConfigPage *>(&ipv6Page), static_cast<ConfigPage *>(&ipv6FirewallPage),
          static_cast<ConfigPage *>(&portMappingPage), static_cast<ConfigPage *>(&firewallPage),
          static_cast<ConfigPage *>(&dialInPage), static_cast<ConfigPage *>(&nubimeshPage),
          static_cast<ConfigPage *>(&loggingPage)}) {
      page->populated = 0;
    }
  }
  loggingPage.PopulateControls(firstPopulationFlag);
  // The tabs must be settled before the InSheet tests below. The IPv6 firewall page is missing
  // from those because UpdateIPv6FirewallTab fills it itself.
  UpdateTabs();
  UpdateIPv6FirewallTab(firstPopulationFlag);
  if (hasIPv6 && InSheet(&ipv6Page)) ipv6Page.PopulateControls(firstPopulationFlag);
  if (hasOnlineAccount && InSheet(&nubimeshPage)) nubimeshPage.PopulateControls(firstPopulationFlag);
  if (InSheet(MappingPage())) MappingPage()->PopulateControls(firstPopulationFlag);
  if (hasDialIn && InSheet(&dialInPage)) dialInPage.PopulateControls(firstPopulationFlag);
}

// Stops at the first page that fails, so at most one page reports its errors in a pass.
bool AdvancedPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  if (hasIPv6 && InSheet(&ipv6Page) && !ipv6Page.Validate(reportErrorsFlag)) return false;
  if (hasIPv6Firewall && InSheet(&ipv6FirewallPage) && !ipv6FirewallPage.Validate(reportErrorsFlag))
    return false;
  if (hasOnlineAccount && InSheet(&nubimeshPage) && !nubimeshPage.Validate(reportErrorsFlag)) return false;
  // The firewall page is checked in every sharing mode, the port mapping page only while sharing
  // through NAT.
  if (InSheet(MappingPage()) && (usesFirewall || SharesThroughNAT()) &&
      !MappingPage()->Validate(reportErrorsFlag))
    return false;
  if (hasDialIn && !dialInPage.Validate(reportErrorsFlag)) return false;
  return loggingPage.Validate(reportErrorsFlag);
}

bool AdvancedPage::StoreSettings() {
  int32_t mode = 0;
  // With no session or no readable mode nothing is stored, and that counts as success.
  if (!session || session->GetInt(C("bsRM"), &mode) != 0) return true;
  // Stored even without a tab, unlike the IPv6 firewall page. When a later page fails, the pages
  // before it have already stored their settings.
  if (hasIPv6 && !ipv6Page.StoreSettings()) return false;
  if (hasIPv6Firewall && InSheet(&ipv6FirewallPage) && !ipv6FirewallPage.StoreSettings()) return false;
  if (hasOnlineAccount && InSheet(&nubimeshPage) && !nubimeshPage.StoreSettings()) return false;
  if (SharesThroughNAT() && InSheet(MappingPage()) && !MappingPage()->StoreSettings()) return false;
  if (hasDialIn && !dialInPage.StoreSettings()) return false;
  return loggingPage.StoreSettings();
}

void AdvancedPage::SetSession(BaseStationConfigWin *newSession) {
  ConfigPage::SetSession(newSession);
  // Goes to both mapping pages, since the capability that picks one is read only later, in
  // CreateSubPages.
  for (ConfigPage *page :
       {static_cast<ConfigPage *>(&ipv6Page), static_cast<ConfigPage *>(&ipv6FirewallPage),
        static_cast<ConfigPage *>(&portMappingPage), static_cast<ConfigPage *>(&firewallPage),
        static_cast<ConfigPage *>(&dialInPage), static_cast<ConfigPage *>(&nubimeshPage),
        static_cast<ConfigPage *>(&loggingPage)}) {
    page->SetSession(newSession);
  }
}

BOOL AdvancedPage::OnKillActive() {
  if (!subPageSheet) return CPropertyPage::OnKillActive();
  // MFC asks only the active page of a sheet, so leaving this page has to ask each sub page here.
  // Those without a window were never shown and are passed over.
  for (ConfigPage *page : {static_cast<ConfigPage *>(&ipv6Page), static_cast<ConfigPage *>(&ipv6FirewallPage),
                           static_cast<ConfigPage *>(&nubimeshPage), MappingPage(),
                           static_cast<ConfigPage *>(&dialInPage), static_cast<ConfigPage *>(&loggingPage)}) {
    if (InSheet(page) && page->GetSafeHwnd() && !page->OnKillActive()) {
      if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->PostPageSelected(kPageAdvanced);
      // FALSE keeps this page active in MFC.
      return FALSE;
    }
  }
  return CPropertyPage::OnKillActive();
}

// Codes are offsets from kPageAdvanced, and both mapping codes lead to whichever mapping page is
// in use. A page is returned even when it has no tab, so a caller must not take a non-null result
// to mean that it is shown.
ConfigPage *AdvancedPage::GetSubPage(int32_t code) {
  switch (code) {
    case kPageAdvanced + 0: return &nubimeshPage;
    case kPageAdvanced + 1:
    case kPageAdvanced + 2: return MappingPage();
    case kPageAdvanced + 3: return &ipv6Page;
    case kPageAdvanced + 4: return &dialInPage;
    case kPageAdvanced + 5: return &loggingPage;
    case kPageAdvanced + 6: return &ipv6FirewallPage;
    default: return nullptr;
  }
}
