/*
 * Lays out the dial-in check box and its account fields, keeps the fields enabled only while the
 * box is checked, and writes them to the session if userEdited is set. The ring popup is filled by
 * hand: its items carry their number as item data, which ChosenAnswerRing reads back for the
 * store. Validation and enabling both go by the box on screen through DialInChecked, not by the
 * session's value.
 */
#include "manual/advanced/ppp_dial_in_sub_page.h"

#include <string>

#include "app/layout/station_value_choice.h"
#include "core/base/four_char_code.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kAccountCodes[] = {C("pdUN"), C("pdPW"), C("pdAR"), C("pdID"), C("pdMC")};
constexpr int32_t kFirstAnswerRing = 1;
constexpr int32_t kLastAnswerRing = 7;

void AddNumberItem(CComboBox *popup, int32_t number) {
  const int index = popup->AddString(CString(std::to_string(number).c_str()));
  // The number is kept as item data because the index is not the number, and an added station
  // value has an index unrelated to it. A negative index means the item was not added.
  if (index >= 0) popup->SetItemData(index, static_cast<DWORD_PTR>(static_cast<uint32_t>(number)));
}

}  // namespace

BOOL PPPDialInSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

void PPPDialInSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  layoutManager.AddPropertyControlByCode(C("bsDI"), true, false, 0, false);
  layoutManager.AddPropertyControlByCode(C("pdUN"), true, false, 0, false);
  layoutManager.AddPasswordPropertyPair("pdPW", true);
  AddAnswerRingPopup();
  for (uint32_t code : {C("pdID"), C("pdMC")}) layoutManager.AddPropertyControlByCode(code, true, true, 0, false);
  EnableAccount();
  // Cleared after the last control is filled, as filling can send change notifications that must
  // not count as user edits.
  userEdited = 0;
  populated = 1;
}

void PPPDialInSubPage::AddAnswerRingPopup() {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.AddPropertyControlByCodeEx(
      C("pdAR"), static_cast<int32_t>(EditorKind::PopupList), false, false, 0, false, CString()));
  if (!popup) return;
  for (int32_t rings = kFirstAnswerRing; rings <= kLastAnswerRing; ++rings) AddNumberItem(popup, rings);
  int32_t stored = 0;
  // If the number cannot be read, no item is chosen here; without a choice, StoreSettings leaves
  // pdAR alone.
  if (session->GetInt(C("pdAR"), &stored) != 0) return;
  // Items 1 to 7 sit at indexes 0 to 6, so a stored 4 selects index 3. A stored 9 is out of range
  // and gets an item of its own, whose index is then selected.
  if (stored >= kFirstAnswerRing && stored <= kLastAnswerRing)
    popup->SetCurSel(stored - kFirstAnswerRing);
  else
    popup->SetCurSel(AddStationValueChoice(popup, C("pdAR"), static_cast<uint32_t>(stored)));
}

int32_t PPPDialInSubPage::ChosenAnswerRing() const {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("pdAR")));
  const int selected = popup ? popup->GetCurSel() : -1;
  return selected < 0 ? -1 : static_cast<int32_t>(popup->GetItemData(selected));
}

bool PPPDialInSubPage::DialInChecked() const {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("bsDI")));
  return box && box->GetCheck() == BST_CHECKED;
}

// Needed after filling and after each click on bsDI. If the bsDI control is missing, DialInChecked
// gives false and the account is disabled.
void PPPDialInSubPage::EnableAccount() {
  for (uint32_t code : kAccountCodes) layoutManager.EnableProperty(code, DialInChecked());
}

bool PPPDialInSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  // With dial-in off the password pair is not compared, so a mismatch in the disabled fields does
  // not hold the user on the page.
  if (!GetSafeHwnd() || !DialInChecked()) return true;
  CString password, error;
  const bool matching = reportErrors ? layoutManager.CheckPasswordPair(C("pdPW"), &password, false)
                                     : layoutManager.ValidatePasswordPair(C("pdPW"), &password, &error, false);
  if (matching) return true;
  if (reportErrors) {
    // The page is shown before the focus moves, so that the user sees the field to correct.
    ShowPage();
    if (CWnd *field = layoutManager.FindControlForCode(C("pdPW"))) GotoDlgCtrl(field);
  }
  return false;
}

bool PPPDialInSubPage::StoreSettings() {
  if (!session || !userEdited || !layoutManager.FindControlForCode(C("bsDI"))) return true;
  // The switch goes first: if it cannot be stored, none of the account values are tried. The
  // result is true in that case too, so a caller cannot take it as proof of a write.
  if (layoutManager.StoreProperty(C("bsDI")) != 0) return true;
  for (uint32_t code : {C("pdUN"), C("pdPW")}) layoutManager.StoreProperty(code);
  if (ChosenAnswerRing() >= 0) session->SetInt(C("pdAR"), ChosenAnswerRing());
  for (uint32_t code : {C("pdID"), C("pdMC")}) layoutManager.StoreProperty(code);
  return true;
}

BOOL PPPDialInSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT notification = HIWORD(wParam);
  NoteUserEdit(wParam, lParam);
  if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsDI")), lParam))
    EnableAccount();
  return InternetTabPage::OnCommand(wParam, lParam);
}
