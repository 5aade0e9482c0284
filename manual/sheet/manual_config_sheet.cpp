#include "manual/sheet/manual_config_sheet.h"

#include "core/base/four_char_code.h"
#include "platform/res/res.h"
#include "station/session/base_station_config_win.h"
#include "platform/res/res_dialog_ids.h"

namespace {

using four_char_codes::C;

constexpr int kBlankPage = 0;
constexpr int32_t kPageCodeStep = 16;
constexpr UINT kFirstPageHelpTopic = 2000;

// The pages' tab titles, blank page first.
constexpr const char16_t *kPageTitles[ManualConfigSheet::kPageCount] = {
    u"", u"Wendock", u"Internet", u"Music", u"Printers", u"Disks", u"Advanced", u"Logs and Statistics", u"Errors"};

}  // namespace

int ManualPageIndex(int32_t pageCode) {
  if (pageCode < kPageWendock || pageCode > kPageErrors || pageCode % kPageCodeStep != 0) return -1;
  return 1 + pageCode / kPageCodeStep;
}

ManualConfigSheet::ManualConfigSheet() {
  const res::DialogTemplate *page = res::FindDialogTemplate(IDD_SECTION_PAGE);
  for (int i = 0; i < kPageCount; ++i) pages_[i].ConstructIndirect(page, kPageTitles[i]);
}

ManualConfigSheet::~ManualConfigSheet() { StopStatusMonitoring(); }

void ManualConfigSheet::AddPages() {
  for (CPropertyPage &page : pages_) AddPage(&page);
  if (!GetSafeHwnd()) return;
  for (int i = 0; i < kPageCount; ++i) SetActivePage(i);
  SetActivePage(kBlankPage);
}

void ManualConfigSheet::SetSession(BaseStationConfigWin *session) { session_ = session; }

void ManualConfigSheet::RebuildForSession(BaseStationConfigWin *session) {
  SetSession(session);
  PostToTopLevel(WM_WD_SECTIONS_ENABLE, 0);
  maintenanceRunning_ = false;
  runningTask_ = 0;
  bool audio = false;
  hasAudio_ = session && session->GetBool(C("auPr"), audio) == 0 && audio;
  SelectPage(kPageWendock, kPageWendock);
}

void ManualConfigSheet::PopulateAllPages(bool) {}

bool ManualConfigSheet::CommitAllPages() { return true; }

bool ManualConfigSheet::ValidateAndCommitAll() {
  if (!CommitAllPages()) return false;
  if (session_ && !session_->ValidateSettings()) {
    SelectPage(kPageErrors, -1);
    return false;
  }
  return true;
}

CPropertyPage *ManualConfigSheet::SelectPage(int32_t pageCode, int32_t) {
  int index = ManualPageIndex(pageCode);
  if (index < 0) return nullptr;
  if (GetSafeHwnd()) SetActivePage(index);
  PostToTopLevel(WM_WD_SECTION_SELECTED, static_cast<WPARAM>(pageCode));
  return nullptr;
}

void ManualConfigSheet::FocusSetting(uint32_t) {}

UINT ManualConfigSheet::GetHelpTopicId() const {
  int active = GetSafeHwnd() ? GetActiveIndex() : -1;
  return active <= kBlankPage ? 0 : kFirstPageHelpTopic + static_cast<UINT>(active);
}

void ManualConfigSheet::BeginMaintenanceTask(uint32_t taskCode) {
  if (maintenanceRunning_ && runningTask_ == taskCode) return;
  maintenanceRunning_ = true;
  runningTask_ = taskCode;
  PostToTopLevel(WM_WD_SECTIONS_DISABLE, 0);
  SelectPage(kPageDisks, kPageDisks);
}

void ManualConfigSheet::StartStatusMonitoring() {
  if (session_ && session_->IsMonitoring()) return;
  if (!session_ || session_->IsFromConfigurationFile() || !session_->HasCapability(C("AMon"))) return;
  session_->StartMonitoring(GetSafeHwnd());
}

void ManualConfigSheet::StopStatusMonitoring() {
  if (session_ && session_->IsMonitoring()) session_->StopMonitoring();
}

void ManualConfigSheet::PostToTopLevel(UINT message, WPARAM wParam) const {
  CWnd *top = GetSafeHwnd() ? GetTopLevelParent() : nullptr;
  if (top) top->PostMessage(message, wParam, 0);
}
