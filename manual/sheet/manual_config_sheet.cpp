/*
 * Owns the pages and drives them as a group: a session goes to each section, RebuildForSession
 * then has them make their sub-pages, and PopulateAllPages fills them. On the way back, pages
 * store their edits into the session, and ValidateAndCommitAll adds the session's own check before
 * a write. Two lists steer the walks: CodedPages holds every section in page-code order,
 * StoredPages just those that are always stored. The page pointers become null once the window is
 * destroyed, so no walk may run after that.
 */
#include "manual/sheet/manual_config_sheet.h"

#include "app/layout/layout_refill.h"
#include "core/base/four_char_code.h"
#include "manual/advanced/advanced_page.h"
#include "manual/disks/drives_page.h"
#include "manual/internet/internet_page.h"
#include "manual/music/audio_page.h"
#include "manual/pages/blank_config_page.h"
#include "manual/printers/printers_page.h"
#include "manual/problems/errors_page.h"
#include "manual/statistics/statistics_page.h"
#include "manual/wendock/wendock_page.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_message_payloads.h"

namespace {

using four_char_codes::C;

constexpr int kBlankPageIndex = 0;
// Page codes are multiples of this; dividing by it gives the section's place in CodedPages.
constexpr int32_t kPageCodeStep = 16;
// Statics at most this tall are the sheet frame's lines, not content.
constexpr int kThinStaticHeight = 2;

bool IsThinStatic(CWnd *child) {
  WCHAR name[16];
  if (GetClassNameW(child->GetSafeHwnd(), name, 16) == 0 || CString(name) != CString(u"STATIC")) return false;
  CRect rect;
  child->GetWindowRect(&rect);
  return rect.Height() <= kThinStaticHeight;
}

}  // namespace

int ManualPageIndex(int32_t pageCode) {
  if (pageCode < kPageWendock || pageCode > kPageErrors || pageCode % kPageCodeStep != 0) return -1;
  // The added 1 skips the blank page at index 0: code 48 gives 1 + 3 = 4 and code 112 gives 8,
  // while 50 is no multiple of 16 and gives -1.
  return 1 + pageCode / kPageCodeStep;
}

ManualConfigSheet::ManualConfigSheet()
    : ManualConfigSheet(ManualSheetPages{new WendockPage, new InternetPage, new AudioPage, new PrintersPage,
                                         new DrivesPage, new AdvancedPage, new StatisticsPage, new ErrorsPage}) {}

ManualConfigSheet::ManualConfigSheet(const ManualSheetPages &pages)
    : CPropertySheet(u""),
      blank_(new BlankConfigPage),
      wendock_(pages.wendock),
      internet_(pages.internet),
      audio_(pages.audio),
      printers_(pages.printers),
      drives_(pages.drives),
      advanced_(pages.advanced),
      statistics_(pages.statistics),
      errors_(pages.errors) {}

// The order matters: monitoring stops while the session and the window are still there, so a
// session being monitored must outlive the sheet. Destroying the window runs PostNcDestroy, which
// already deletes the pages; the last call then finds null pointers and serves a sheet that never
// had a window.
ManualConfigSheet::~ManualConfigSheet() {
  DropPasswordToRemember();
  StopStatusMonitoring();
  if (IsWindow()) DestroyWindow();
  DeletePages();
}

std::array<ConfigPage *, ManualConfigSheet::kCodedPageCount> ManualConfigSheet::CodedPages() const {
  // GetPageByCode indexes this array by page code / 16, so the order must match the codes.
  return {wendock_, internet_, audio_, printers_, drives_, advanced_, statistics_, errors_};
}

std::vector<ConfigPage *> ManualConfigSheet::StoredPages() const {
  std::vector<ConfigPage *> pages{wendock_, internet_};
  if (hasAudio_) pages.push_back(audio_);
  pages.insert(pages.end(), {printers_, drives_, advanced_});
  return pages;
}

// ---- Set-up ----

void ManualConfigSheet::AddPages() {
  // The blank page goes in first to take index 0, which ManualPageIndex counts on.
  AddPage(blank_);
  blank_->SetOwnerSheet(this);
  for (ConfigPage *page : CodedPages()) {
    AddPage(page);
    SetActivePage(page);
    page->SetOwnerSheet(this);
  }
  blank_->ShowPage();
}

BOOL ManualConfigSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  for (CWnd *child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (IsThinStatic(child)) child->ShowWindow(SW_HIDE);
  }
  for (UINT id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDHELP)}) {
    if (CWnd *button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  }
  // The sections are chosen by the window holding the sheet: no tab row.
  if (CTabCtrl *tabs = GetTabControl()) tabs->ShowWindow(SW_HIDE);
  // Messages still queued for the sheet when it goes carry payloads.
  SetMessageDropHook(m_hWnd, SessionMessage_DropPayload);
  return TRUE;
}

void ManualConfigSheet::SetSession(BaseStationConfigWin *newSession) {
  // A password waiting for a write belongs to the edits a new session drops.
  DropPasswordToRemember();
  session_ = newSession;
  for (ConfigPage *page : CodedPages()) page->SetSession(newSession);
}

void ManualConfigSheet::RebuildForSession(BaseStationConfigWin *newSession) {
  SetSession(newSession);
  // The guard covers both the making of the sub-pages and the showing of the summary, and is
  // lifted at the end.
  wendock_->SetSummaryActivationGuard(true);
  PostToTopLevel(WM_WD_SECTIONS_ENABLE, 0);
  bool audio = false;
  // Read into a local first: with no session or a failed read, hasAudio_ keeps its earlier value.
  if (newSession && newSession->GetBool(C("auPr"), audio) == 0) hasAudio_ = audio;
  for (ConfigPage *page : CodedPages()) page->CreateSubPages();
  if (ConfigPage *summary = wendock_->GetSubPage(kPageWendock)) summary->ShowPage();
  wendock_->SetSummaryActivationGuard(false);
}

void ManualConfigSheet::PostNcDestroy() {
  DeletePages();
  CPropertySheet::PostNcDestroy();
}

void ManualConfigSheet::DeletePages() {
  delete blank_;
  // CodedPages copies the member pointers, so they are cleared after this loop. Deleting null does
  // nothing, which lets the destructor call this a second time.
  for (ConfigPage *page : CodedPages()) delete page;
  blank_ = nullptr;
  wendock_ = nullptr;
  internet_ = nullptr;
  audio_ = nullptr;
  printers_ = nullptr;
  drives_ = nullptr;
  advanced_ = nullptr;
  statistics_ = nullptr;
  errors_ = nullptr;
}

// ---- Walks ----

bool ManualConfigSheet::CommitAllPages() {
  for (ConfigPage *page : StoredPages()) {
    // The first refusal ends the walk; pages before it have already stored their edits in the
    // session and are not rolled back.
    if (!page->StoreSettings()) return false;
  }
  return GetActivePage() != errors_ || errors_->StoreSettings();
}

bool ManualConfigSheet::HoldsEdits() {
  // The commit comes first so that edits still held in the controls count as changes of the
  // session. Asking therefore stores the pages as a side effect.
  return !CommitAllPages() || (session_ != nullptr && session_->HasUnsavedChanges());
}

void ManualConfigSheet::CommitEveryPageThatCan() {
  for (ConfigPage *page : StoredPages()) page->StoreSettings();
  if (GetActivePage() == errors_) errors_->StoreSettings();
}

void ManualConfigSheet::PopulateAllPages(bool firstPopulation) {
  // The pages keep their windows where they make the same controls again.
  ScopedLayoutRefill refill;
  for (ConfigPage *page : CodedPages()) {
    // Unlike the storing walks, this one includes Logs and Statistics and Errors, whichever page
    // is active.
    if (page != audio_ || hasAudio_) page->PopulateControls(firstPopulation);
  }
}

bool ManualConfigSheet::ValidateAndCommitAll() {
  for (ConfigPage *page : StoredPages()) {
    // Every page is validated before any is stored, so a refusal here leaves the session untouched
    // and the user on the current page.
    if (!page->Validate(true)) return false;
  }
  bool committed = CommitAllPages();
  // Errors is missing from StoredPages, so the loop above did not validate it; that happens here,
  // and just while it is shown.
  if (committed && GetActivePage() == errors_) committed = errors_->Validate(true) && errors_->StoreSettings();
  // A missing session counts as a failed check and also leads to the validation errors.
  if (committed && session_ && session_->ValidateSettings()) return true;
  SelectPage(kPageErrors, kSubPageValidationErrors);
  return false;
}

ConfigPage *ManualConfigSheet::GetPageByCode(int32_t pageCode) {
  int index = ManualPageIndex(pageCode);
  // The array has no blank page, hence the minus 1: code 32 has sheet index 3 and slot 2, the
  // audio page.
  return index < 0 ? nullptr : CodedPages()[static_cast<size_t>(index - 1)];
}

int32_t ManualConfigSheet::GetHelpTopicId() {
  // The cast gives null both for no active page and for one that is not a ConfigPage.
  auto *active = GetSafeHwnd() ? dynamic_cast<ConfigPage *>(GetActivePage()) : nullptr;
  return active ? active->GetHelpTopicId() : 0;
}

// ---- The top-level window ----

CWnd *ManualConfigSheet::TopLevelWindow() const {
  return GetSafeHwnd() ? GetTopLevelParent() : nullptr;
}

void ManualConfigSheet::PostToTopLevel(UINT message, WPARAM wParam) const {
  // Posted, not sent: the window handles it after the current work returns. Without a window the
  // message is dropped.
  if (CWnd *top = TopLevelWindow()) top->PostMessage(message, wParam, 0);
}

void ManualConfigSheet::PostPageSelected(int32_t pageCode) {
  // Widening through intptr_t keeps the sign, so a receiver that casts back to int32_t gets the
  // same code.
  PostToTopLevel(WM_WD_SECTION_SELECTED, static_cast<WPARAM>(static_cast<intptr_t>(pageCode)));
}

void ManualConfigSheet::PostPageSelectedFor(ConfigPage *page) {
  // A sub-page reports the code of its section; a page without a parent reports its own.
  int32_t code = page->parentPage ? page->parentPage->pageCode : page->pageCode;
  if (code != kNoPageCode) PostPageSelected(code);
}
