// Fields that show another property's current value as their hint, and
// password fields with their verification twin.
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/layout/layout_property_paths.h"
#include "core/base/four_char_code.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

constexpr bool kFillChoices = true;

}  // namespace

// This platform always has cue banners: the current value is the field's
// cue banner, never a text beside it.
CWnd *WDLayoutManager::AddPropertyWithCurrentValue(uint32_t code, uint32_t currentCode, bool load,
                                                   int32_t hoverStyle) {
  CWnd *control = AddPropertyControlByCode(code, load, kFillChoices, hoverStyle, false);
  auto *field = dynamic_cast<CEdit *>(control);
  std::string current;
  if (field && session_ && session_->GetStringAtPath(NameForCode(currentCode).c_str(), &current) == 0)
    field->SetCueBanner(CString(current.c_str()).GetString());
  return control;
}

CWnd *WDLayoutManager::AddDNSPropertyWithCurrentValue(uint32_t code, uint32_t currentCode, bool load,
                                                      int32_t hoverStyle) {
  CWnd *control = AddPropertyWithCurrentValue(code, currentCode, load, hoverStyle);
  // The second server's field sits under the first one's label.
  if (control && (code == C("waD2") || code == C("6NS2"))) {
    if (CWnd *label = FindLabel(code)) label->SetWindowText(u"");
  }
  return control;
}

int32_t WDLayoutManager::LoadTextFieldWithCurrentHint(uint32_t code, uint32_t currentCode,
                                                      const CString &hintText) {
  int32_t err = LoadTextProperty(code);
  auto *field = dynamic_cast<CEdit *>(ControlById(code));
  if (field == nullptr || session_ == nullptr) return err;
  CString hint = hintText;
  std::string current;
  if (hint.IsEmpty() && session_->GetStringAtPath(NameForCode(currentCode).c_str(), &current) == 0)
    hint = CString(current.c_str());
  field->SetCueBanner(hint.GetString());
  return err;
}

void WDLayoutManager::AddPasswordPropertyPair(const std::string &keyPath, bool load) {
  if (AddPropertyControlByName(keyPath, load, false, 0, false) == nullptr) return;
  CWnd *twin = AddPropertyControl(keyPath, 0, false, kFillChoices, 0, false, CString());
  std::string text;
  if (load && twin && session_ && session_->GetStringAtPath(keyPath.c_str(), &text) == 0)
    twin->SetWindowText(CString(text.c_str()));
}
