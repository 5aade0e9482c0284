// Choosing the shown page: by page code, or by the setting to show through
// the session's page paths.
#include <cstring>

#include "core/base/four_char_code.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/problems/errors_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "manual/statistics/statistics_page.h"
#include "manual/wendock/wendock_page.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// As a sub-page code this makes SelectPage return whichever sub-page is already active instead of
// choosing one. It is negative so that it cannot match a sub-page code listed in the tables below.
constexpr int32_t kKeepSubPage = -1;

// kSelect and kSummary end in SelectPage and can yield a page. The other actions open options or
// post a command, and ApplyPagePath then returns null although the path was handled.
enum class PathAction { kSelect, kSummary, kUploadFirmware, kWirelessOptions, kSnapJoinOptions, kBaseStationOptions };

// pageCode and subCode are read only for kSelect and kSummary; entries with another action carry
// 0, 0 as filler.
struct PagePathEntry {
  const char *path;
  PathAction action;
  int32_t pageCode;
  int32_t subCode;
};

// Paths are whole strings; a path not listed shows nothing.
constexpr PagePathEntry kPagePaths[] = {
    {"Wendock", PathAction::kSummary, kPageWendock, 1},
    {"Wendock.Summary", PathAction::kSummary, kPageWendock, 1},
    {"Wendock.Summary.Version", PathAction::kUploadFirmware, 0, 0},
    {"Wendock.Wireless", PathAction::kSelect, kPageWendock, 1},
    {"Wendock.Wireless.Options", PathAction::kWirelessOptions, 0, 0},
    {"Wendock.Wireless.CorvaWiFiConnect", PathAction::kSnapJoinOptions, 0, 0},
    {"Wendock.BaseStation", PathAction::kSelect, kPageWendock, 3},
    {"Wendock.BaseStation.Options", PathAction::kBaseStationOptions, 0, 0},
    {"Wendock.WDS", PathAction::kSelect, kPageWendock, 2},
    {"Wendock.ACL", PathAction::kSelect, kPageWendock, 5},
    {"Wendock.GuNe", PathAction::kSelect, kPageWendock, 4},
    {"Internet", PathAction::kSelect, kPageInternet, 16},
    {"Internet.Main", PathAction::kSelect, kPageInternet, 16},
    {"Internet.TCPIP", PathAction::kSelect, kPageInternet, 17},
    {"Internet.Modem", PathAction::kSelect, kPageInternet, 18},
    {"Internet.DHCP", PathAction::kSelect, kPageInternet, 19},
    {"Internet.NAT", PathAction::kSelect, kPageInternet, 20},
    {"Music", PathAction::kSelect, kPageMusic, kKeepSubPage},
    {"Printers", PathAction::kSelect, kPagePrinters, kKeepSubPage},
    {"Drives", PathAction::kSelect, kPageDisks, 64},
    {"Drives.Disks", PathAction::kSelect, kPageDisks, 64},
    {"Drives.FileSharing", PathAction::kSelect, kPageDisks, 65},
    // Accounts are reached through the disks sub-page.
    {"Drives.Accounts", PathAction::kSelect, kPageDisks, 64},
    {"Advanced", PathAction::kSelect, kPageAdvanced, kKeepSubPage},
    {"Advanced.Nubimesh", PathAction::kSelect, kPageAdvanced, 80},
    {"Advanced.Firewall", PathAction::kSelect, kPageAdvanced, 82},
    {"Advanced.PortMapping", PathAction::kSelect, kPageAdvanced, 81},
    {"Advanced.Dialin", PathAction::kSelect, kPageAdvanced, 84},
    {"Advanced.IPv6", PathAction::kSelect, kPageAdvanced, 83},
    {"Advanced.Statistics", PathAction::kSelect, kPageAdvanced, 85},
    {"Statistics", PathAction::kSelect, kPageLogs, 96},
    {"Statistics.Logging", PathAction::kSelect, kPageLogs, 96},
    {"Statistics.Wireless", PathAction::kSelect, kPageLogs, 97},
    {"Statistics.DHCP", PathAction::kSelect, kPageLogs, 98},
};

// Settings the session gives no path, and the page that shows them.
struct UnmappedSetting {
  // Compared only when the session returns no path for the code. A code that has a path missing
  // from kPagePaths does not fall back to this table.
  uint32_t code;
  int32_t pageCode;
  int32_t subCode;
};
constexpr UnmappedSetting kUnmappedSettings[] = {
    {C("bsSS"), kPageErrors, kSubPageDeviceProblems},
    {C("prnI"), kPagePrinters, kKeepSubPage},
    {C("raSL"), kPageLogs, 97},
};

}  // namespace

// Returns the sub-page now shown, not the section page. Null can also come after the section has
// already been switched, when the section has no sub-page with subCode, so null does not mean that
// the sheet is unchanged.
ConfigPage *ManualConfigSheet::SelectPage(int32_t pageCode, int32_t subCode) {
  ConfigPage *page = GetPageByCode(pageCode);
  if (!page) return nullptr;
  // The errors page is prepared for subCode and refilled before it is shown, ahead of the sub-page
  // lookup further down.
  if (pageCode == kPageErrors) {
    errors_->EnsureSubPages(subCode);
    errors_->PopulateControls(false);
  }
  if (!page->ShowPage()) return nullptr;
  ConfigPage *subPage = nullptr;
  // For example, the path "Music" arrives with -1: the section is shown and its active sub-page is
  // returned. Without a sub-sheet, or with an active page that is not a ConfigPage, the result is
  // null.
  if (subCode == kKeepSubPage) {
    ConfigPropertySheet *subSheet = page->GetSubPageSheet();
    subPage = subSheet ? dynamic_cast<ConfigPage *>(subSheet->GetActivePage()) : nullptr;
    if (!subPage) return nullptr;
  } else {
    subPage = page->GetSubPage(subCode);
    if (!subPage) return nullptr;
    subPage->ShowPage();
  }
  // Reached only when both the section and the sub-page were found, so a failed selection is not
  // announced.
  PostPageSelected(pageCode);
  return subPage;
}

// Runs SelectPage with the summary guard raised. The result is held in a local so that the guard
// is lowered again whether or not a page was shown. wendock_ must exist by then.
ConfigPage *ManualConfigSheet::SelectFreshlyFilledPage(int32_t pageCode, int32_t subCode) {
  wendock_->SetSummaryActivationGuard(true);
  ConfigPage *shown = SelectPage(pageCode, subCode);
  wendock_->SetSummaryActivationGuard(false);
  return shown;
}

// SelectPage returns the sub-page, so the section is looked up again by its code to receive the
// focus. When nothing was shown the focus stays where it is.
ConfigPage *ManualConfigSheet::ChooseSection(int32_t pageCode, int32_t subCode) {
  ConfigPage *shown = SelectPage(pageCode, subCode);
  if (ConfigPage *section = shown ? GetPageByCode(pageCode) : nullptr) section->FocusFirstField();
  return shown;
}

// Needs both the window and a session. A path from the session takes precedence over
// kUnmappedSettings: raSL without a path leads to sub-page 97 of the logs section, but with a path
// the table is not consulted.
ConfigPage *ManualConfigSheet::SelectPageForSetting(uint32_t code) {
  if (!TopLevelWindow() || !session_) return nullptr;
  if (const char *path = session_->GetPagePathForCode(code)) return ApplyPagePath(code, path);
  for (const UnmappedSetting &setting : kUnmappedSettings) {
    if (setting.code == code) return SelectPage(setting.pageCode, setting.subCode);
  }
  return nullptr;
}

// The comparison is exact and the first match decides. "Wendock.Wireless" selects sub-page 1,
// while the longer "Wendock.Wireless.Options" matches its own entry, opens the options and returns
// null.
ConfigPage *ManualConfigSheet::ApplyPagePath(uint32_t code, const char *path) {
  for (const PagePathEntry &entry : kPagePaths) {
    if (std::strcmp(entry.path, path) != 0) continue;
    switch (entry.action) {
      case PathAction::kSummary:
        // syVs shows nothing through a summary path, whereas another setting with the same path
        // gets the summary sub-page.
        if (code == C("syVs")) return nullptr;
        return SelectPage(entry.pageCode, entry.subCode);
      case PathAction::kSelect: return SelectPage(entry.pageCode, entry.subCode);
      case PathAction::kUploadFirmware: PostToTopLevel(WM_COMMAND, ID_UPLOAD_FIRMWARE_COMMAND); return nullptr;
      case PathAction::kWirelessOptions: wendock_->OpenWirelessOptions(); return nullptr;
      case PathAction::kSnapJoinOptions: wendock_->OpenSnapJoinOptions(); return nullptr;
      case PathAction::kBaseStationOptions: wendock_->OpenBaseStationOptions(); return nullptr;
    }
  }
  return nullptr;
}

// Tries the page that belongs to the setting first and asks the other pages in turn only when no
// page came back. Null also covers paths that opened options or posted a command, so the search
// runs after those too.
bool ManualConfigSheet::FocusSetting(uint32_t code) {
  if (ConfigPage *page = SelectPageForSetting(code)) {
    page->FocusSetting(code);
    return false;
  }
  // Every section with settings, Music even without audio.
  for (ConfigPage *page : CodedPages()) {
    if (page == statistics_ || page == errors_) continue;
    if (page->FocusSetting(code)) return true;
  }
  return false;
}
