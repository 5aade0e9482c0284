// InternetTabPage: the base of the Internet section's sub-pages. Leaving a
// filled tab validates (without alerts) and stores it, except while the
// section itself switches tabs to rebuild them. GUI thread only.
#pragma once

#include "manual/pages/config_page.h"

class InternetTabPage : public ConfigPage {
 public:
  BOOL OnKillActive() override {
    if (parentPage && parentPage->rebuilding) return CPropertyPage::OnKillActive();
    return StoreOnKillActive();
  }

 protected:
  // Whether a notification's lParam is this control's window.
  static bool IsFrom(CWnd *control, LPARAM lParam) {
    return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
  }
  // The alert titled "Note" (string 156) with the message string.
  static void ShowNote(UINT messageId);
};
