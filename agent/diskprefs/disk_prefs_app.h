// WDDiskPrefs: one instance per user, whose only window is the modal disk
// preferences dialog; the program ends when it closes.
#pragma once

#include "platform/ui/ui.h"

inline constexpr char16_t kDiskPrefsInstanceMutexName[] =
    u"com.corva.wendock.diskutility-9A4E62F1-07BC-4d58-93E2-6B1F5C8A0D27";

class WDDiskPrefsApp : public CWinApp {
 public:
  WDDiskPrefsApp();

  // Runs the dialog unless another instance holds the mutex; FALSE always.
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  HANDLE instanceMutex_ = nullptr;
};
