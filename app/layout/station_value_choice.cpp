#include "app/layout/station_value_choice.h"

#include <string>

#include "app/display/property_texts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"

int AddStationValueChoice(CComboBox *popup, uint32_t code, uint32_t value) {
  CString text;
  if (LocalizedPropertyValueText(code, value, &text) != 0 || text.IsEmpty())
    text = CString(std::to_string(value).c_str());
  const int index = popup->AddString(FormatLocalized(GeneralText("StationValueChoice"), text.GetString()));
  if (index >= 0) popup->SetItemData(index, value);
  return index;
}
