#include "app/alerts/alerts.h"
#include "app/layout/layout_manager.h"

namespace {

int32_t AlertUnlessValid(int32_t valid, const CString &errorText) {
  if (!valid) AlertWithText(CString(), errorText, false, false);
  return valid;
}

}  // namespace

int32_t WDLayoutManager::CheckTextField(uint32_t code) {
  CString errorText;
  return AlertUnlessValid(ValidateTextField(code, &errorText), errorText);
}

int32_t WDLayoutManager::CheckPasswordPair(uint32_t code, CString *password, bool required) {
  CString errorText;
  return AlertUnlessValid(ValidatePasswordPair(code, password, &errorText, required), errorText);
}
