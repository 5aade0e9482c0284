/*
 * Joins two localized strings with a space and shows them through AlertWithText, with an empty
 * first argument and both flags false.
 */
#include "app/alerts/reread_timeout_alert.h"

#include "app/alerts/alerts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

void ShowReReadTimeoutAlert() {
  CString notFound, advice;
  GetLocalizedString(kGeneralTextsTable, "ReReadTimeout", &notFound);
  GetLocalizedString(kGeneralTextsTable, "ReReadTimeoutDescriptionWin", &advice);
  const CString message =
      FormatLocalized(u"%s %s", static_cast<LPCWSTR>(notFound), static_cast<LPCWSTR>(advice));
  AlertWithText(CString(), message, false, false);
}
