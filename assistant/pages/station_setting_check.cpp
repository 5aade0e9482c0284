#include "assistant/pages/station_setting_check.h"

#include <string>

#include "app/alerts/alerts.h"
#include "app/layout/layout_manager.h"

bool CheckStoredSetting(const WDLayoutManager &layout, uint32_t code) {
  std::string text;
  if (layout.GetValidationError(code, &text, nullptr, nullptr) != 0) return true;
  AlertWithText(CString(), CString(text.c_str()), false, false);
  return false;
}
