/*
 * Makes an item for a stored value and later recognises it without keeping a mark: the check words
 * the item's data again with the same helper and compares the result with the item's text.
 */
#include "app/layout/station_value_choice.h"

#include <string>

#include "app/display/property_texts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"

namespace {

CString StationValueChoiceText(uint32_t code, int64_t value) {
  CString text;
  // A value without a text of its own shows its digits, so 7 becomes "7" before the wording is
  // applied.
  if (LocalizedPropertyValueText(code, value, &text) != 0 || text.IsEmpty())
    text = CString(std::to_string(value).c_str());
  return FormatLocalized(GeneralText("StationValueChoice"), text.GetString());
}

}  // namespace

int AddStationValueChoice(CComboBox *popup, uint32_t code, int64_t value) {
  const int index = popup->AddString(StationValueChoiceText(code, value));
  if (index >= 0) popup->SetItemData(index, static_cast<DWORD_PTR>(value));
  return index;
}

// Relies on the item data still holding the value.
bool IsStationValueChoice(CComboBox *popup, uint32_t code, int index) {
  if (index < 0 || index >= popup->GetCount()) return false;
  CString text;
  popup->GetLBText(index, text);
  return text == StationValueChoiceText(code, static_cast<int64_t>(popup->GetItemData(index)));
}
