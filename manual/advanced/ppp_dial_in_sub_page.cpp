#include "manual/advanced/ppp_dial_in_sub_page.h"

#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kAccountCodes[] = {C("pdUN"), C("pdPW"), C("pdAR"), C("pdID"), C("pdMC")};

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
  for (uint32_t code : {C("pdAR"), C("pdID"), C("pdMC")})
    layoutManager.AddPropertyControlByCode(code, true, true, 0, false);
  EnableAccount();
  userEdited = 0;
  populated = 1;
}

bool PPPDialInSubPage::DialInChecked() const {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("bsDI")));
  return box && box->GetCheck() == BST_CHECKED;
}

void PPPDialInSubPage::EnableAccount() {
  for (uint32_t code : kAccountCodes) layoutManager.EnableProperty(code, DialInChecked());
}

bool PPPDialInSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  if (!GetSafeHwnd() || !DialInChecked()) return true;
  CString password, error;
  const bool matching = reportErrors ? layoutManager.CheckPasswordPair(C("pdPW"), &password, false)
                                     : layoutManager.ValidatePasswordPair(C("pdPW"), &password, &error, false);
  if (matching) return true;
  if (reportErrors) {
    ShowPage();
    if (CWnd *field = layoutManager.FindControlForCode(C("pdPW"))) GotoDlgCtrl(field);
  }
  return false;
}

bool PPPDialInSubPage::StoreSettings() {
  if (!session || !userEdited || !layoutManager.FindControlForCode(C("bsDI"))) return true;
  if (layoutManager.StoreProperty(C("bsDI")) != 0) return true;
  for (uint32_t code : kAccountCodes) layoutManager.StoreProperty(code);
  return true;
}

BOOL PPPDialInSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT notification = HIWORD(wParam);
  NoteUserEdit(wParam, lParam);
  if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsDI")), lParam))
    EnableAccount();
  return InternetTabPage::OnCommand(wParam, lParam);
}
