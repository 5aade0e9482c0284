// ConfigFileDialog: the save dialog of a configuration file, with a check
// box under the file-type box that decides whether the station's passwords
// are stored encrypted, and a text that says what that choice means.
// GUI thread only.
#pragma once

#include <memory>

#include "platform/ui/ui.h"
#include "platform/ui/ui_file_dialog.h"

class BaseStationConfigWin;

constexpr UINT IDC_ENCRYPT_PASSWORDS_BOX = 29488;
constexpr UINT IDC_ENCRYPT_PASSWORDS_TEXT = 29489;

class ConfigFileDialog : public CFileDialog {
 public:
  ConfigFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                   CWnd *parent, DWORD size, BaseStationConfigWin *session);
  ~ConfigFileDialog() override;

  // The box's state once a name was accepted; 1 until then.
  int encryptPasswords = 1;

  BOOL OnInitDialog() override;
  BOOL OnFileNameOK() override;
  void OnOK() override;
  // The box was clicked: the text follows its state.
  void OnEncryptClicked();

 private:
  void ReadEncryptBox();
  CString DescriptionText(bool encrypted) const;

  BaseStationConfigWin *session_;
  std::unique_ptr<CButton> encryptCheckbox_;
  std::unique_ptr<CStatic> descriptionText_;
};
