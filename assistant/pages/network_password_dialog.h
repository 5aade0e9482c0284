// CNetworkPasswordDlg: asks the password of a wireless network this computer
// is about to join. OK is enabled only for an acceptable password: not
// empty, and of at least 8 characters for a WPA security mode (4 to 8); the
// edit takes at most 64 characters.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

constexpr UINT IDC_NETWORK_PASSWORD_TEXT = 2124;
constexpr UINT IDC_NETWORK_PASSWORD_EDIT = 2134;
constexpr int kNetworkPasswordMaxLength = 64;

class CNetworkPasswordDlg : public CDialog {
 public:
  // securityMode: a bsSM value.
  CNetworkPasswordDlg(const CString &networkName, int32_t securityMode, CWnd *parent);

  CString networkName;
  CString password;  // after OK, the text entered
  int32_t securityMode;

  static bool IsAcceptable(const CString &password, int32_t securityMode);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPasswordChanged();
  DECLARE_MESSAGE_MAP()

 private:
  CString TypeText() const;
  void EnableOK();
  CEdit edit_;
};
