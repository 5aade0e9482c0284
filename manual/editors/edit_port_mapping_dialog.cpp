/*
 * Edits one port mapping row: a host number within the station's network plus a public and a
 * private port. RunAdd and RunEdit store the borrowed row, session and sibling rows, and differ in
 * editIndex and editing, which decide whether old values are shown and which row the duplicate
 * check passes over. OnBrowse can fill the host number from a discovered computer. OnOK checks
 * host, network, ports and duplicates in that order, and writes the row only when all of them
 * pass.
 */
#include "manual/editors/edit_port_mapping_dialog.h"

#include <iterator>
#include <string>

#include "app/alerts/alerts.h"
#include "app/controls/control_access.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/text/ip_text.h"
#include "manual/editors/service_browser_dialog.h"
#include "station/model/table_records.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_BLANK_OR_INVALID_FIELDS = 125;
constexpr UINT IDS_PUBLIC_PORT_IN_USE = 323;
constexpr UINT IDS_INVALID_IP_ADDRESS = 530;

constexpr int32_t kFirstHost = 1;
constexpr int32_t kLastHost = 254;
constexpr int32_t kLastPort = 65535;
constexpr uint32_t kHostMask = 0xFF;

struct WellKnownPort {
  uint16_t port;
  UINT textId;
};

// The item index is also the browser's service type.
constexpr WellKnownPort kWellKnownPorts[] = {{548, 590}, {21, 591}, {3031, 593}, {22, 594}, {69, 595}, {80, 596}};
// OnBrowse hands the combo box index straight to the browser as its type, so both tables need the
// same length and the same order. The assertion checks only the length; a new port must also be
// put at the matching position in the browser's table.
static_assert(std::size(kWellKnownPorts) == kServiceTypeCount);

bool ValidPort(int32_t port) {
  return port >= 1 && port <= kLastPort;
}

// "10.0.1." of 10.0.1.2: the three octets in front of the host number.
CString NetworkPartText(const std::string &start) {
  // Text without a point is returned whole.
  const size_t lastPoint = start.rfind('.');
  return CString(lastPoint == std::string::npos ? start.c_str() : start.substr(0, lastPoint + 1).c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(EditPortMappingDialog, CDialog)
  ON_BN_CLICKED(IDC_PORT_MAP_BROWSE, OnBrowse)
END_MESSAGE_MAP()

bool EditPortMappingDialog::RunAdd(KVTypeRef row, BaseStationConfigWin *config, KVTypeRef others) {
  entry = row;
  session = config;
  otherEntries = others;
  // No row has index -1, so the duplicate check covers every row of the table.
  editIndex = -1;
  editing = 0;
  return DoModal() == IDOK;
}

bool EditPortMappingDialog::RunEdit(KVTypeRef row, BaseStationConfigWin *config, KVTypeRef others, int index) {
  entry = row;
  session = config;
  otherEntries = others;
  editIndex = index;
  editing = 1;
  return DoModal() == IDOK;
}

BOOL EditPortMappingDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  std::string start;
  // Without a readable dhBg there is no network to show, and the combo boxes and old values are
  // left alone as well.
  if (!session || session->GetString(C("dhBg"), start) != 0) return TRUE;
  SetControlText(this, IDC_PORT_MAP_NETWORK, NetworkPartText(start));
  for (UINT id : {IDC_PORT_MAP_PUBLIC_PORT, IDC_PORT_MAP_PRIVATE_PORT}) {
    auto *combo = static_cast<CComboBox *>(GetDlgItem(id));
    if (!combo) continue;
    combo->ResetContent();
    for (const WellKnownPort &known : kWellKnownPorts) {
      CString text;
      text.LoadString(known.textId);
      combo->AddString(text.GetString());
    }
    // Empty until a port is chosen or typed.
    combo->SetCurSel(-1);
  }
  PortMapRecord record{};
  if (editing && Settings_RowToPortMapRecord(entry, &record)) {
    SetControlInt(this, IDC_PORT_MAP_HOST, static_cast<int32_t>(record.privateAddress & kHostMask));
    ShowPort(IDC_PORT_MAP_PUBLIC_PORT, record.publicPort);
    ShowPort(IDC_PORT_MAP_PRIVATE_PORT, record.privatePort);
  }
  return TRUE;
}

void EditPortMappingDialog::ShowPort(UINT comboId, uint16_t port) {
  auto *combo = static_cast<CComboBox *>(GetDlgItem(comboId));
  if (!combo) return;
  for (size_t i = 0; i < std::size(kWellKnownPorts); ++i) {
    // The table position doubles as the combo box item index, which holds because OnInitDialog
    // adds the items in table order. Port 22 is at position 3, so item 3 is selected; a port such
    // as 8080 matches nothing and is shown as a number.
    if (kWellKnownPorts[i].port == port) {
      combo->SetCurSel(static_cast<int>(i));
      return;
    }
  }
  SetControlInt(this, comboId, port);
}

bool EditPortMappingDialog::ReadNetworkStart(uint32_t *address) {
  std::string start;
  // The parse runs only after a successful read; both calls report success as 0.
  return session && session->GetString(C("dhBg"), start) == 0 &&
         TextToIPv4Address(start.c_str(), 0, address, nullptr, nullptr, nullptr, nullptr) == 0;
}

void EditPortMappingDialog::OnBrowse() {
  auto *publicPort = static_cast<CComboBox *>(GetDlgItem(IDC_PORT_MAP_PUBLIC_PORT));
  // With no item selected, as after typing a port by hand, this is -1, which the browser replaces
  // with its first type.
  int type = publicPort ? publicPort->GetCurSel() : -1;
  uint32_t address = 0;
  TrystwoodPortMappingDialog browser(this);
  if (!browser.Run(type, address)) return;
  uint32_t start = 0;
  if (!ReadNetworkStart(&start)) return;
  // A computer outside the station's network cannot be a private host.
  if ((address & ~kHostMask) != (start & ~kHostMask)) {
    AlertById(IDS_INVALID_IP_ADDRESS, 0, false);
    return;
  }
  // A host number of 0 or 255 can still arrive here; OnOK is what rejects it.
  SetControlInt(this, IDC_PORT_MAP_HOST, static_cast<int32_t>(address & kHostMask));
}

bool EditPortMappingDialog::PublicPortTaken(uint16_t publicPort, bool *missing) {
  *missing = false;
  // Anything that is not an array, null included, counts as having no other rows.
  const int32_t count = KVIsArray(otherEntries) ? KVArrayGetCount(otherEntries) : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (i == editIndex) continue;
    KVTypeRef row = KVArrayGetValueAtIndex(otherEntries, i);
    if (!row) {
      *missing = true;
      return false;
    }
    PortMapRecord other{};
    // A row that is present but does not convert to a record is passed over, unlike a null row,
    // which ends the check.
    if (Settings_RowToPortMapRecord(row, &other) && other.publicPort == publicPort) return true;
  }
  return false;
}

void EditPortMappingDialog::OnOK() {
  const int32_t host = GetControlInt(this, IDC_PORT_MAP_HOST);
  // The limits leave out 0 and 255, the network and broadcast numbers of a 256-address network.
  if (host < kFirstHost || host > kLastHost) {
    AlertById(IDS_BLANK_OR_INVALID_FIELDS, 0, false);
    return;
  }
  uint32_t start = 0;
  if (!ReadNetworkStart(&start)) return;
  const int32_t publicPort = GetControlInt(this, IDC_PORT_MAP_PUBLIC_PORT);
  const int32_t privatePort = GetControlInt(this, IDC_PORT_MAP_PRIVATE_PORT);
  // The range check has to come before the casts to 16 bits: 65616 would otherwise wrap to 80 and
  // be stored as a different port.
  if (!ValidPort(publicPort) || !ValidPort(privatePort)) {
    AlertById(IDS_BLANK_OR_INVALID_FIELDS, 0, false);
    return;
  }
  bool missing = false;
  if (PublicPortTaken(static_cast<uint16_t>(publicPort), &missing)) {
    AlertById(IDS_PUBLIC_PORT_IN_USE, 0, false);
    return;
  }
  // An unreadable row means uniqueness could not be established, so the dialog stays open and
  // nothing is written.
  if (missing) return;
  const PortMapRecord record{(start & ~kHostMask) | static_cast<uint32_t>(host),
                             static_cast<uint16_t>(privatePort), static_cast<uint16_t>(publicPort)};
  if (!Settings_PortMapRecordToRow(record, entry)) return;
  CDialog::OnOK();
}
