// CShowPasswordDlg: the passwords of the station being set up, read-only:
// the wireless password (radios on and secured by WEP or WPA Personal), the
// station's password, the disk password (shared disks with a disk
// password) and the guest network's password (guest network on and
// secured).
//
// GUI thread only; the session is borrowed.
#pragma once

#include <cstdint>
#include <string>

#include "app/layout/layout_manager.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;

constexpr UINT IDC_SHOW_PASSWORDS_FRAME = 1477;

class CShowPasswordDlg : public CDialog {
 public:
  CShowPasswordDlg(BaseStationConfigWin *session, CWnd *parent);

  WDLayoutManager layout;

 protected:
  BOOL OnInitDialog() override;

 private:
  void AddPasswordRows();
  // The password's label and its text; nothing when it cannot be read.
  void AddPasswordRow(const std::string &keyPath, uint32_t code);
  BaseStationConfigWin *session_;
};
