/*
 * Runs the layout's validators and shows an alert with their error text when a field fails; the
 * verdict is passed on.
 */
#include "app/alerts/alerts.h"
#include "app/layout/layout_manager.h"

namespace {

// errorText is bound by reference, so it is read after the validator filled it.
bool AlertUnlessValid(bool valid, const CString &errorText) {
  if (!valid) AlertWithText(CString(), errorText, false, false);
  return valid;
}

}  // namespace

bool WDLayoutManager::CheckTextField(uint32_t code) {
  CString errorText;
  return AlertUnlessValid(ValidateTextField(code, &errorText), errorText);
}

bool WDLayoutManager::CheckPasswordPair(uint32_t code, CString *password, bool required) {
  CString errorText;
  return AlertUnlessValid(ValidatePasswordPair(code, password, &errorText, required), errorText);
}
