/*
 * Lets an Internet detail page make, read, check and focus its controls in the same way whether it
 * runs alone or inside a host. The constructor points the layout and the window at the page
 * itself; a host replaces both before SetUpPage, which then binds the session to whichever layout
 * is active. Helpers that take a property code search that layout, while those that take a control
 * id ask the host window.
 */
#include "assistant/pages/internet_reconfig_shim.h"

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr int32_t kConfirmationX = 20;

}  // namespace

AssistantInternetReconfigShim::AssistantInternetReconfigShim(uint32_t pageId, UINT templateId)
    : AssistantConfigPage(pageId, templateId), activeLayout(&layout), hostWindow(this) {}

// Only a page of its own gets a window, and its active layout is its own.
BOOL AssistantInternetReconfigShim::OnInitDialog() { return InitWithStandardLayout(); }

bool AssistantInternetReconfigShim::SetUpPage() {
  AssistantConfigPage::SetUpPage();
  activeLayout->SetConfigWin(session);
  return session != nullptr;
}

CWnd *AssistantInternetReconfigShim::HostItem(UINT id) const {
  // Without a live window the result is null, which IsTicked reads as not ticked and Tick ignores.
  return hostWindow && hostWindow->GetSafeHwnd() ? hostWindow->GetDlgItem(id) : nullptr;
}

bool AssistantInternetReconfigShim::IsTicked(UINT id) const {
  auto *button = dynamic_cast<CButton *>(HostItem(id));
  return button && button->GetCheck() == BST_CHECKED;
}

void AssistantInternetReconfigShim::Tick(UINT id) const {
  if (auto *button = dynamic_cast<CButton *>(HostItem(id))) button->SetCheck(BST_CHECKED);
}

CString AssistantInternetReconfigShim::FieldText(uint32_t code) const {
  CString text;
  if (CWnd *field = activeLayout->FindControlForCode(code)) field->GetWindowText(text);
  return text;
}

bool AssistantInternetReconfigShim::SelectedValue(uint32_t code, int32_t *value) const {
  auto *popup = dynamic_cast<CComboBox *>(activeLayout->FindControlForCode(code));
  // A missing popup and an empty selection both give -1, so one test covers them and *value stays
  // untouched.
  const int selected = popup ? popup->GetCurSel() : -1;
  if (selected < 0) return false;
  *value = static_cast<int32_t>(popup->GetItemData(selected));
  return true;
}

void AssistantInternetReconfigShim::FocusProperty(uint32_t code) const {
  if (CWnd *field = activeLayout->FindControlForCode(code)) field->SetFocus();
}

bool AssistantInternetReconfigShim::CheckField(uint32_t code) const {
  if (activeLayout->CheckTextField(code)) return true;
  FocusProperty(code);
  return false;
}

bool AssistantInternetReconfigShim::AddConfirmationRadio(UINT id, const char *key) const {
  WDLayoutManager &lay = *activeLayout;
  // The layout may be the host's, so its cursor and column width are put back below; otherwise the
  // controls added next would inherit x 20 and the full width.
  const int32_t savedX = lay.SetCursorX(kConfirmationX);
  const int32_t savedWidth = lay.SetFullColumnWidth();
  CButton *radio = lay.AddRadioButton(LocalizedText(kPageTitlesTable, key), nullptr, static_cast<int32_t>(id));
  lay.SetCursorX(savedX);
  lay.SetColumnWidth(savedWidth);
  return radio != nullptr;
}

void AssistantInternetReconfigShim::StartConfirmationGroup(UINT yesId) const {
  if (CWnd *yes = HostItem(yesId)) yes->ModifyStyle(0, WS_GROUP | WS_TABSTOP);
}
