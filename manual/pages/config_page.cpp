/*
 * Passes each operation on a page down to the pages in its sub-page sheet: validating, storing,
 * populating, focusing and taking a session are walks over that sheet, and validating and storing
 * stop at the first refusal. Requests that concern the whole configuration go the other way,
 * through FindManualConfigSheet, and do without the sheet when it is not found. CreateSubPages
 * must run before AddSubPage and ShowSubPages, which use subPageSheet without a null check. The
 * page owns that sheet and deletes it when its window or the page itself goes.
 */
#include "manual/pages/config_page.h"

#include <cwctype>

#include "app/controls/control_access.h"
#include "app/controls/sheet_helpers.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

// The placeholder static of the section template that the sub-page sheet fills.
constexpr UINT kSubPageSheetPlaceholder = 1428;
// Characters of a window class name read for the Enter check.
constexpr int kClassNameBuffer = 256;

// The comparison ignores case and must reach the end of both strings: "Button" matches, while
// "ButtonEx" fails at the last line because characters remain.
bool IsButtonClass(HWND hwnd) {
  WCHAR name[kClassNameBuffer];
  if (GetClassNameW(hwnd, name, kClassNameBuffer) == 0) return false;
  const char16_t *expected = u"button";
  int i = 0;
  for (; name[i] && expected[i]; ++i) {
    if (std::towlower(static_cast<wint_t>(name[i])) != static_cast<wint_t>(expected[i])) return false;
  }
  return name[i] == 0 && expected[i] == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(ConfigPage, CPropertyPage)
  ON_WM_SIZE()
END_MESSAGE_MAP()

ConfigPage::ConfigPage(UINT templateId) : CPropertyPage(templateId) {}

ConfigPage::~ConfigPage() {
  // This covers a page whose window was never made; otherwise PostNcDestroy has already deleted
  // the sheet and left null here, which delete ignores.
  delete subPageSheet;
}

// ---- Showing ----

bool ConfigPage::ShowPage() {
  // Before its window a sheet's active page is its start page.
  if (!ownerSheet || !ownerSheet->GetActivePage()) return false;
  // This test comes before the parent is asked, so a true result says only that the page is active
  // in its own sheet, not that its section is in front.
  if (ownerSheet->GetActivePage() == this) return true;
  if (parentPage && !parentPage->ShowPage()) return false;
  bool shown = ownerSheet->SetActivePage(this) != FALSE;
  // The selection is announced only once the owning sheet has a window.
  if (shown && ownerSheet->GetSafeHwnd()) {
    if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->PostPageSelectedFor(this);
  }
  return shown;
}

bool ConfigPage::FocusSetting(uint32_t code) {
  // Controls exist only with the window, so a page not yet created is passed over and only its
  // sub-pages, if it has them, are asked.
  if (GetSafeHwnd()) {
    if (CWnd *control = GetDlgItem(code)) {
      // A sub-page that is already its sheet's active one does not show its
      // section by itself.
      if (parentPage) parentPage->ShowPage();
      ShowPage();
      GotoDlgCtrl(control);
      return false;
    }
  }
  if (!subPageSheet) return false;
  for (int i = 0; i < subPageSheet->GetPageCount(); ++i) {
    if (auto *page = dynamic_cast<ConfigPage *>(subPageSheet->GetPage(i))) page->FocusSetting(code);
  }
  return false;
}

ConfigPage *ConfigPage::GetSubPage(int32_t code) {
  if (!subPageSheet) return nullptr;
  for (int i = 0; i < subPageSheet->GetPageCount(); ++i) {
    auto *page = dynamic_cast<ConfigPage *>(subPageSheet->GetPage(i));
    if (page && page->pageCode == code) return page;
  }
  return nullptr;
}

int32_t ConfigPage::GetHelpTopicId() {
  auto *active = subPageSheet ? dynamic_cast<ConfigPage *>(subPageSheet->GetActivePage()) : nullptr;
  return active ? active->GetHelpTopicId() : 0;
}

// ---- Sub-pages ----

bool ConfigPage::CreateSubPages() {
  // The sheet object survives later calls. Removing index 0 until the count is zero is needed
  // because the remaining pages move down after each removal.
  if (!subPageSheet) {
    subPageSheet = new ConfigPropertySheet;
  } else {
    while (subPageSheet->GetPageCount() > 0) subPageSheet->RemovePage(0);
  }
  // The sheet is ready in either case; the result tells the section only whether there is a
  // session to build sub-pages for.
  return session != nullptr;
}

void ConfigPage::AddSubPage(ConfigPage *page, const CString &title, UINT templateId) {
  // A sub-page is constructed with template 0, so it must get its real template and its caption
  // before AddPage takes it. The two links set afterwards are what ShowPage and
  // FindManualConfigSheet climb by.
  page->Construct(templateId);
  page->SetPageTitle(title);
  subPageSheet->AddPage(page);
  page->SetOwnerSheet(subPageSheet);
  page->SetParentPage(this);
}

bool ConfigPage::ShowSubPages(bool stackedTabs) {
  // The tab style and the embedding apply only to the first call; on later calls stackedTabs has
  // no effect, and the sheet is just fitted again and put back on its first page.
  if (!subPageSheet->GetSafeHwnd()) {
    subPageSheet->EnableStackedTabs(stackedTabs);
    if (CreateEmbeddedSheet(this, subPageSheet, false, WS_CHILD | WS_VISIBLE, 0) != 0) return false;
  }
  FitSheetToControl(this, subPageSheet, kSubPageSheetPlaceholder);
  if (subPageSheet->GetPageCount() > 0) subPageSheet->SetActivePage(0);
  return true;
}

void ConfigPage::OnSize(UINT type, int width, int height) {
  CPropertyPage::OnSize(type, width, height);
  CWnd *placeholder = GetDlgItem(kSubPageSheetPlaceholder);
  if (!placeholder) return;
  const CRect area = ControlRectInParent(placeholder);
  // The top left corner stays and the rest of the page is filled: with the placeholder at 10, 20
  // on a page of 600 by 400, it becomes 590 by 380.
  placeholder->MoveWindow(area.left, area.top, width - area.left, height - area.top);
  if (subPageSheet && subPageSheet->GetSafeHwnd()) MoveSheetToRect(subPageSheet, area.left, area.top, width, height);
}

bool ConfigPage::InitLists() { return true; }

// ---- The walks, applied to the page and then its sub-pages ----

bool ConfigPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  if (!subPageSheet) return true;
  for (int i = 0; i < subPageSheet->GetPageCount(); ++i) {
    auto *page = dynamic_cast<ConfigPage *>(subPageSheet->GetPage(i));
    if (page && !page->Validate(reportErrorsFlag)) return false;
  }
  return true;
}

bool ConfigPage::StoreSettings() {
  if (!subPageSheet) return true;
  for (int i = 0; i < subPageSheet->GetPageCount(); ++i) {
    auto *page = dynamic_cast<ConfigPage *>(subPageSheet->GetPage(i));
    if (page && !page->StoreSettings()) return false;
  }
  return true;
}

void ConfigPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!subPageSheet) return;
  if (firstPopulationFlag) populated = 0;
  for (int i = 0; i < subPageSheet->GetPageCount(); ++i) {
    auto *page = dynamic_cast<ConfigPage *>(subPageSheet->GetPage(i));
    if (!page) continue;
    // The flag is cleared here because a sub-page without a sheet of its own returns from
    // PopulateControls before its own reset. While it is zero, StoreOnKillActive neither validates
    // nor stores the page.
    if (firstPopulationFlag) page->populated = 0;
    page->PopulateControls(firstPopulationFlag);
  }
}

void ConfigPage::SetSession(BaseStationConfigWin *newSession) {
  session = newSession;
  // A null session is allowed and leaves this flag at 0.
  fromConfigurationFile = newSession && newSession->IsFromConfigurationFile();
  layoutManager.SetConfigWin(newSession);
  if (!subPageSheet) return;
  for (int i = 0; i < subPageSheet->GetPageCount(); ++i) {
    if (auto *page = dynamic_cast<ConfigPage *>(subPageSheet->GetPage(i))) page->SetSession(newSession);
  }
}

// ---- Through the owning sheet ----

void ConfigPage::StoreAndRefreshAll() {
  // Storing must come first: the refill reads the session, so a value still only in a control
  // would be lost.
  StoreSettings();
  ManualConfigSheet *sheet = FindManualConfigSheet();
  if (!sheet) return;
  sheet->CommitAllPages();
  sheet->PopulateAllPages(false);
}

bool ConfigPage::CommitAllPages() {
  ManualConfigSheet *sheet = FindManualConfigSheet();
  // Outside the manual sheet there is nothing to commit, which counts as success.
  return sheet ? sheet->CommitAllPages() : true;
}

void ConfigPage::PopulateAllPages() {
  if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->PopulateAllPages(false);
}

void ConfigPage::StoreSection() {
  if (parentPage) {
    parentPage->StoreSettings();
  } else {
    StoreSettings();
  }
}

void ConfigPage::StoreParentAndRefreshAll() {
  // The section's walk also reaches this page, so its own values are in the session before the
  // refill.
  if (parentPage) parentPage->StoreSettings();
  if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->PopulateAllPages(false);
}

// A section page finds the sheet directly as its owner. A sub-page is owned by the embedded sheet,
// so the search climbs the parent windows from there and gives null while that sheet has no
// window.
ManualConfigSheet *ConfigPage::FindManualConfigSheet() const {
  if (auto *sheet = dynamic_cast<ManualConfigSheet *>(ownerSheet)) return sheet;
  for (CWnd *window = ownerSheet && ownerSheet->GetSafeHwnd() ? ownerSheet->GetParent() : nullptr; window;
       window = window->GetParent()) {
    if (auto *sheet = dynamic_cast<ManualConfigSheet *>(window)) return sheet;
  }
  return nullptr;
}

// ---- Results of the session's work: nothing in the base ----

void ConfigPage::OnPropertyFetched(KVTypeRef) {}
void ConfigPage::OnSettingUpdated(uint32_t, intptr_t) {}
void ConfigPage::OnSettingUpdateFailed(uint32_t, int32_t, intptr_t) {}
void ConfigPage::OnStatusChanged() {}

// ---- Window ----

BOOL ConfigPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The controls of a new window are empty; storing them before a fill would overwrite the
  // session's values.
  populated = 0;
  return TRUE;
}

BOOL ConfigPage::PreTranslateMessage(MSG *msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    // The click is posted, so the button's handler runs after this message is done with, and TRUE
    // keeps the key from going any further.
    HWND focus = ::GetFocus();
    if (focus && IsButtonClass(focus)) {
      ::PostMessageW(focus, BM_CLICK, 0, 0);
      return TRUE;
    }
  }
  return CPropertyPage::PreTranslateMessage(msg);
}

BOOL ConfigPage::OnKillActive() {
  // With a sub-page sheet the base handler is not called for the section itself: the active
  // sub-page's answer decides, and a sheet without an active page lets the section be left.
  if (!subPageSheet) return CPropertyPage::OnKillActive();
  CPropertyPage *active = subPageSheet->GetActivePage();
  return active ? active->OnKillActive() : TRUE;
}

BOOL ConfigPage::StoreOnKillActive() {
  // Storing is tried only after validation has passed; a page not yet populated skips both.
  if (populated && (!Validate(false) || !StoreSettings())) return FALSE;
  return CPropertyPage::OnKillActive();
}

void ConfigPage::AttachSubPageLayout() {
  constexpr int32_t kLabelColumn = 250;
  constexpr int32_t kTopMargin = 20;
  constexpr int32_t kColumnWidth = 250;
  layoutManager.Attach(this, kLabelColumn, kTopMargin);
  layoutManager.SetColumnWidth(kColumnWidth);
}

void ConfigPage::PostNcDestroy() {
  delete subPageSheet;
  // The null keeps the destructor from deleting the sheet again and makes later walks see a page
  // without sub-pages.
  subPageSheet = nullptr;
  CPropertyPage::PostNcDestroy();
}

// ---- Tab captions ----

void ConfigPage::SetPageTitle(const CString &text) {
  pageTitle_ = text;
  // m_psp keeps only a pointer to the characters, so the text must live in pageTitle_ as long as
  // the page does.
  m_psp.dwFlags |= PSP_USETITLE;
  m_psp.pszTitle = pageTitle_.GetString();
}

void ConfigPage::SetTabCaption(CPropertySheet *sheet, CPropertyPage *page, const CString &text) {
  int index = sheet ? sheet->GetPageIndex(page) : -1;
  if (index >= 0) SetSheetPageTitle(sheet, index, text);
}
