// PasswordRequestDialog: asks for a station's administration password, with
// an optional "remember this password" box. The caller sets the fields
// before DoModal and reads password and remember after IDOK. The password
// is never logged. GUI thread only.
#pragma once

#include "app/layout/layout_manager_dialog.h"
#include "platform/ui/ui.h"

constexpr UINT kPasswordFieldId = 29265;
constexpr UINT kRememberPasswordBoxId = 29264;
// Puts the focus into the field once the dialog is up.
constexpr UINT_PTR kFocusPasswordTimer = 1001;
constexpr UINT kFocusPasswordDelayMs = 200;

class PasswordRequestDialog : public LayoutManagerDialog {
 public:
  explicit PasswordRequestDialog(CWnd *parent = nullptr);

  CString prompt;  // empty: the general prompt
  CString password;
  bool showRemember = false;
  bool remember = false;  // the box's first state; its state after OK
  bool requireNonEmpty = false;

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  // OK is enabled, and the default button, only for an acceptable text.
  void OnPasswordChanged();
  void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()
};
