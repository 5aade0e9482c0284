// EditPortMappingDialog: one port mapping (template 151): the host number of
// a private address in the station's DHCP network (dhBg), the public and
// the private port, each typed or one of six well-known ports. OK writes
// the row dictionary given (PORT_MAP_PRIV_IP, PORT_MAP_PRIV_PORT,
// PORT_MAP_PUB_PORT) and nothing else; the caller writes its table. GUI
// thread only.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog.h"

class BaseStationConfigWin;

constexpr UINT IDC_PORT_MAP_NETWORK = 1331;
constexpr UINT IDC_PORT_MAP_HOST = 1330;
constexpr UINT IDC_PORT_MAP_BROWSE = 1278;
constexpr UINT IDC_PORT_MAP_PUBLIC_PORT = 1276;
constexpr UINT IDC_PORT_MAP_PRIVATE_PORT = 1277;

class EditPortMappingDialog : public CDialog {
 public:
  explicit EditPortMappingDialog(CWnd *parent = nullptr) : CDialog(IDD_EDIT_PORT_MAPPING, parent) {}

  // Modal, for a new row: entry is the dictionary OK fills; otherEntries
  // (may be null) the table's rows, no two of which may share a public
  // port. True on OK. Neither is owned.
  bool RunAdd(KVTypeRef entry, BaseStationConfigWin *session, KVTypeRef otherEntries);
  // The same for the row at index of otherEntries, shown first; its own
  // public port stays allowed.
  bool RunEdit(KVTypeRef entry, BaseStationConfigWin *session, KVTypeRef otherEntries, int index);

  BOOL OnInitDialog() override;
  void OnOK() override;

  uint8_t editing = 0;
  KVTypeRef entry = nullptr;
  BaseStationConfigWin *session = nullptr;
  KVTypeRef otherEntries = nullptr;
  int editIndex = -1;

 protected:
  // The browser on the public port's service; a computer it picks gives
  // the host number when it is in the station's network.
  void OnBrowse();
  DECLARE_MESSAGE_MAP()

 private:
  // The port into the combo box: its well-known item, else the number.
  void ShowPort(UINT comboId, uint16_t port);
  // dhBg as an address; false when it cannot be read or parsed.
  bool ReadNetworkStart(uint32_t *address);
  // True when another row than editIndex maps publicPort; *missing when a
  // row could not be read (the check then stops).
  bool PublicPortTaken(uint16_t publicPort, bool *missing);
};
