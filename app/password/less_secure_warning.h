// The warning shown before the less secure login is used with a station
// that offers nothing else. Its answer is the user's consent: the check box
// stores it for the session's station (login_consent.h), after which callers
// no longer ask about that station. The third way out offers a firmware update instead. GUI thread only.
#pragma once

#include "app/layout/layout_manager_dialog.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;

constexpr UINT kDontWarnLessSecureBoxId = 4177;
constexpr UINT kUpdateFirmwareButtonId = 4176;
// ShowLessSecureWCPWarning's answer for the update button.
constexpr int32_t kLessSecureUpdateChosen = 4176;

class WarnAboutLessSecureWCPDialog : public LayoutManagerDialog {
 public:
  explicit WarnAboutLessSecureWCPDialog(CWnd *parent = nullptr);

  BaseStationConfigWin *session = nullptr;  // not owned; no rows without it
  bool updateChosen = false;

  BOOL OnInitDialog() override;
  // Stores the box's state and ends with IDOK.
  void OnOK() override;

 protected:
  // Stores the box's state, chooses the update and ends as Cancel.
  void OnUpdateFirmware();
  DECLARE_MESSAGE_MAP()

 private:
  void StoreDontWarnChoice();
};

// IDOK to go on, IDCANCEL to stop, kLessSecureUpdateChosen to update the
// station's firmware instead.
int32_t ShowLessSecureWCPWarning(BaseStationConfigWin *session);
// The user's consent to the less secure login: IDOK at once while the
// preference stored for the session's station turns the warning off, else
// the warning's answer.
int32_t AskLessSecureLoginConsent(BaseStationConfigWin *session);
// After a station command failed with err: 0 once the user (or the stored
// preference) allowed the session the less secure login, so that the
// command may be sent again; kCanceledErr when the user would not; err
// itself for any other failure, or when the session had that login already.
int32_t AllowLessSecureLoginAfter(BaseStationConfigWin *session, int32_t err);
