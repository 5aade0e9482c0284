// ChooseOtherDialog: asks for the address and the password of a base station
// that discovery does not show (Configure Other), template 147. GUI thread
// only.
#pragma once

#include <string>

#include "app/fields/filtered_edit_text.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_dialog.h"

constexpr UINT IDC_CHOOSE_OTHER_ADDRESS = 1054;
constexpr UINT IDC_CHOOSE_OTHER_PASSWORD = 1055;
// Longest password the field takes, in characters.
constexpr int32_t kChooseOtherPasswordLimit = 31;
// "No IP address was entered."
constexpr UINT IDS_NO_ADDRESS_ENTERED = 102;

class ChooseOtherDialog : public CDialog {
 public:
  explicit ChooseOtherDialog(CWnd *parent = nullptr) : CDialog(IDD_CHOOSE_OTHER, parent) {}

  // True when closed with OK; address and password are then given in UTF-8,
  // otherwise they stay untouched.
  bool Run(std::string *address, std::string *password);

  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange *dx) override;

 private:
  FilteredEditText addressField_;
  FilteredEditText passwordField_;
  std::string address_;
  std::string password_;
};
