/*
 * Serves pages that hold a set of options, finding their controls by four-character code instead
 * of dialog id. A derived page builds its controls, calls EndLayout last, and has StoreOptions run
 * on Finish. EnterWideColumn keeps a single saved column, so it must be paired with
 * LeaveWideColumn and not nested.
 */
#include "assistant/mini/options_page.h"

#include "assistant/mini/mini_assistant.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr int32_t kWideColumn = 450;
constexpr int32_t kWideColumnRightMargin = 20;

}  // namespace

MiniAssistantOptionsPage::MiniAssistantOptionsPage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_MINI_PAGE) {}

BOOL MiniAssistantOptionsPage::OnWizardFinish() {
  result = 1;
  StoreOptions();
  // Read after StoreOptions, so it is 1 unless that call changes result.
  return result;
}

void MiniAssistantOptionsPage::EndLayout() {
  if (owner) owner->FitToLayout(&layout);
  SetWizardButtons(PSWIZB_FINISH);
}

bool MiniAssistantOptionsPage::IsFromControl(uint32_t code, LPARAM source) const {
  CWnd *control = layout.FindControlForCode(code);
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(source);
}

bool MiniAssistantOptionsPage::IsChecked(uint32_t code) const {
  auto *box = dynamic_cast<CButton *>(layout.FindControlForCode(code));
  return box && box->GetCheck() == BST_CHECKED;
}

bool MiniAssistantOptionsPage::LoadCheckBox(uint32_t code) {
  bool checked = false;
  if (!session || session->GetBool(code, checked) != 0) return false;
  auto *box = dynamic_cast<CButton *>(layout.FindControlForCode(code));
  if (box) box->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
  // True means the session's value was read, even if the page has no such box.
  return true;
}

void MiniAssistantOptionsPage::EnterWideColumn() {
  savedColumnX_ = layout.ColumnX();
  savedColumnWidth_ = layout.ColumnWidth();
  CRect client;
  GetClientRect(&client);
  // On a page 700 wide the column starts at 700 - 450 - 20 = 230 and ends at 680.
  layout.SetCursorX(client.Width() - kWideColumn - kWideColumnRightMargin);
  layout.SetColumnWidth(kWideColumn);
}

void MiniAssistantOptionsPage::LeaveWideColumn() {
  layout.SetCursorX(savedColumnX_);
  layout.SetColumnWidth(savedColumnWidth_);
}
