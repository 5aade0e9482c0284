/*
 * Lets the user enter or change one MAC address with a description, for either of two lists. Both
 * public entry points set the texts and the button visibility, then go through Run, which copies
 * the caller's entry into members, shows the dialog modally and copies the members back out.
 * OnInitDialog puts those members on screen, and OnOK refuses to close until the address field
 * scans. The caller's output record is written only after an accepted dialog.
 */
#include "manual/editors/edit_access_control_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/alerts/alerts.h"
#include "app/controls/control_access.h"
#include "app/display/text_forms.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/text/text_hex.h"
#include "manual/editors/mac_entry_input.h"
#include "platform/locale/locale_time.h"
#include "platform/res/res_dialog_ids.h"
#include "station/model/table_records.h"

namespace {

constexpr UINT IDS_BLANK_OR_INVALID_FIELDS = 125;
constexpr UINT IDS_INVALID_WENDOCK_ID = 127;
constexpr UINT IDS_ACCESS_CONTROL_PROMPT = 531;
constexpr UINT IDS_WDS_PEER_PROMPT = 194;
constexpr UINT IDS_WENDOCK_ID_LABEL = 283;

bool IsAllZero(const uint8_t mac[6]) {
  return std::all_of(mac, mac + 6, [](uint8_t byte) { return byte == 0; });
}

CString MACText(const uint8_t mac[6]) {
  return CString(MACEntryText(mac).c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(EditAccessControlDialog, CDialog)
  ON_BN_CLICKED(IDC_MAC_ENTRY_THIS_COMPUTER, OnThisComputer)
END_MESSAGE_MAP()

EditAccessControlDialog::EditAccessControlDialog(CWnd *parent) : CDialog(IDD_EDIT_ACCESS_CONTROL, parent) {
  // The limit counts bytes, not characters, so a name with accented letters reaches it sooner than
  // a plain ASCII one.
  descriptionField.lengthLimit = static_cast<int32_t>(kMACDescriptionLength);
  descriptionField.limitInBytes = true;
}

bool EditAccessControlDialog::RunForAccessControl(const MACEntryInput *entry, MACEntryInput *out) {
  showThisComputer = 1;
  promptText.LoadString(IDS_ACCESS_CONTROL_PROMPT);
  return Run(entry, out);
}

bool EditAccessControlDialog::RunForWDS(const MACEntryInput *entry, MACEntryInput *out) {
  showThisComputer = 0;
  promptText.LoadString(IDS_WDS_PEER_PROMPT);
  labelText.LoadString(IDS_WENDOCK_ID_LABEL);
  return Run(entry, out);
}

bool EditAccessControlDialog::Run(const MACEntryInput *entry, MACEntryInput *out) {
  if (entry) {
    std::memcpy(mac, entry->mac, sizeof mac);
    MACEntryInput copy{};
    // strnlen bounds the read to the array, so a description without a NUL is still copied safely
    // within its size. Going through a scratch entry applies the same cut as the output path.
    SetMACEntryDescription(&copy, std::string(entry->description, strnlen(entry->description, sizeof entry->description)).c_str());
    description = CString(copy.description);
    hasInitialMAC = 1;
  }
  // A null out makes the result false even after OK, because there is nowhere to put the record.
  if (DoModal() != IDOK || !out) return false;
  std::memcpy(out->mac, mac, sizeof mac);
  SetMACEntryDescription(out, description.ToUtf8().c_str());
  return true;
}

void EditAccessControlDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_MAC_ENTRY_ADDRESS, macField);
  DDX_Control(dx, IDC_MAC_ENTRY_DESCRIPTION, descriptionField);
  DDX_Text(dx, IDC_MAC_ENTRY_DESCRIPTION, description);
}

BOOL EditAccessControlDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Only the description goes through the data exchange, so the address has to be set as text
  // here. A new entry keeps the field blank instead of showing six zero bytes.
  if (hasInitialMAC) SetControlText(this, IDC_MAC_ENTRY_ADDRESS, MACText(mac));
  if (!promptText.IsEmpty()) SetControlText(this, IDC_MAC_ENTRY_PROMPT, promptText);
  if (!labelText.IsEmpty()) SetControlText(this, IDC_MAC_ENTRY_LABEL, labelText);
  ShowControl(this, IDC_MAC_ENTRY_THIS_COMPUTER, showThisComputer != 0);
  return TRUE;
}

void EditAccessControlDialog::OnThisComputer() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant) return;
  uint8_t computerMAC[6] = {};
  // An all-zero address counts as none: the address field then keeps what it held, while the name
  // below is still filled in.
  if (assistant->GetComputerWirelessMAC(computerMAC) == 0 && !IsAllZero(computerMAC))
    SetControlText(this, IDC_MAC_ENTRY_ADDRESS, MACText(computerMAC));
  std::string name = GetComputerNameW();
  TruncateUTF8(&name, kMACDescriptionLength);
  SetControlTextUTF8(this, IDC_MAC_ENTRY_DESCRIPTION, name);
}

void EditAccessControlDialog::OnOK() {
  std::string text;
  GetControlTextUTF8(this, IDC_MAC_ENTRY_ADDRESS, &text);
  if (text.empty()) {
    AlertById(IDS_BLANK_OR_INVALID_FIELDS, 0, false);
    return;
  }
  uint8_t scanned[6] = {};
  const char *rest = nullptr;
  size_t restLength = 0;
  const bool scans = ScanMACAddress(text.data(), text.size(), scanned, &rest, &restLength);
  // The scan may stop before the end of the text, and what is left must be blank: a rest of "\r\n"
  // passes, a rest of " x" does not. Testing scans first keeps the null rest from being used after
  // a failed scan.
  const bool onlyBlanksAfter =
      scans && std::all_of(rest, rest + restLength, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  if (!onlyBlanksAfter) {
    AlertById(IDS_INVALID_WENDOCK_ID, 0, false);
    return;
  }
  // The member changes only once the whole text is accepted, and before the dialog closes, since
  // Run reads it as soon as DoModal returns.
  std::memcpy(mac, scanned, sizeof mac);
  CDialog::OnOK();
}
