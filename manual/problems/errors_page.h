// ErrorsPage: the problems section of the manual configuration (code 112),
// with the validation-errors (112) and device-problems (113) sub-pages. The
// sub-pages are not built yet.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

constexpr int32_t kSubPageValidationErrors = 112;
constexpr int32_t kSubPageDeviceProblems = 113;

class ErrorsPage : public ConfigPage {
 public:
  ErrorsPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageErrors; }

  // Makes sure the sub-page of that code is present before it is shown.
  virtual void EnsureSubPages(int32_t subCode) { (void)subCode; }
};
