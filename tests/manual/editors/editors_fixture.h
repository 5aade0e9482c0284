// Helpers of the entry editors' suites: the fields' texts, the alerts the
// editors show, and a fixture on a session read from the simulated station
// (dhBg 10.0.1.2).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"

inline std::string FieldText(CWnd *dialog, UINT id) {
  std::string text;
  GetControlTextUTF8(dialog, id, &text);
  return text;
}

// Clicks OK on dialog and answers the alert it must show: the alert's
// message. (An alert nobody expects fails the test by itself.)
inline std::string ClickOKAlerting(CDialog *dialog) {
  std::string message = "(no alert)";
  ui::test::OnNextModal([&message](CDialog *alert) {
    message = FieldText(alert, IDC_ERROR_MESSAGE);
    alert->EndDialog(IDOK);
  });
  ui::test::Click(dialog->GetDlgItem(IDOK));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert came";
  return message;
}

inline std::string StringResource(UINT id) {
  CString text;
  text.LoadString(id);
  return text.ToUtf8();
}
