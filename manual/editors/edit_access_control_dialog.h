// EditAccessControlDialog: one wireless client's MAC address and
// description (template 152), for the access-control list and the WDS peer
// list. OK only with a MAC address that scans; the caller writes its table
// from the record handed back. GUI thread only.
#pragma once

#include <cstdint>

#include "app/fields/filtered_edit_text.h"
#include "app/fields/mac_address_edit.h"
#include "manual/editors/mac_entry_input.h"
#include "platform/ui/ui_dialog.h"

constexpr UINT IDC_MAC_ENTRY_PROMPT = 1202;
constexpr UINT IDC_MAC_ENTRY_LABEL = 1332;
constexpr UINT IDC_MAC_ENTRY_ADDRESS = 1136;
constexpr UINT IDC_MAC_ENTRY_DESCRIPTION = 1135;
constexpr UINT IDC_MAC_ENTRY_THIS_COMPUTER = 3;

class EditAccessControlDialog : public CDialog {
 public:
  explicit EditAccessControlDialog(CWnd *parent = nullptr);

  // Modal, with "This Computer"; entry (may be null) fills the fields. On OK
  // *out gets the MAC and the description and the result is true; Cancel
  // leaves *out as it was.
  bool RunForAccessControl(const MACEntryInput *entry, MACEntryInput *out);
  // The same for a WDS peer: no "This Computer", the field labelled as a
  // Wendock ID.
  bool RunForWDS(const MACEntryInput *entry, MACEntryInput *out);

  BOOL OnInitDialog() override;
  void OnOK() override;

  uint8_t hasInitialMAC = 0;
  uint8_t showThisComputer = 1;
  uint8_t mac[6] = {};
  CString promptText;
  CString labelText;
  MACAddressEdit macField;
  FilteredEditText descriptionField;
  CString description;

 protected:
  void DoDataExchange(CDataExchange *dx) override;
  // This computer's wireless MAC and its name, as the assistant knows them.
  void OnThisComputer();
  DECLARE_MESSAGE_MAP()

 private:
  bool Run(const MACEntryInput *entry, MACEntryInput *out);
};
