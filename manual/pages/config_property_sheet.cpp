/*
 * Offers key-down messages to a top-level dialog first; the sheet handles those the dialog does
 * not take.
 */
#include "manual/pages/config_property_sheet.h"

BOOL ConfigPropertySheet::PreTranslateMessage(MSG *msg) {
  if (msg->message == WM_KEYDOWN) {
    auto *topLevel = dynamic_cast<CDialog *>(GetTopLevelParent());
    if (topLevel && topLevel != this && topLevel->PreTranslateMessage(msg)) return TRUE;
  }
  return CPropertySheet::PreTranslateMessage(msg);
}
