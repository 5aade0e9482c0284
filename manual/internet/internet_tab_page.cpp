/*
 * Shows the Internet tabs' shared note, with its title and message both loaded from string
 * resources.
 */
#include "manual/internet/internet_tab_page.h"

#include "app/alerts/alerts.h"

namespace {

constexpr UINT IDS_NOTE = 156;

CString String(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

void InternetTabPage::ShowNote(UINT messageId) { AlertWithText(String(IDS_NOTE), String(messageId), false, false); }
