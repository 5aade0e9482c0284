#include "assistant/pages/station_setting_check.h"

#include <string>

#include "app/alerts/alerts.h"
#include "app/layout/layout_manager.h"

bool CheckStoredSetting(const WDLayoutManager &layout, uint32_t code) {
  std::string text;
  uint32_t problem = 0;
  // A problem with a description of its own is one the user may keep.
  if (layout.GetValidationError(code, &text, nullptr, &problem) != 0 || problem != 0) return true;
  AlertWithText(CString(), CString(text.c_str()), false, false);
  return false;
}
