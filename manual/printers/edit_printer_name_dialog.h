// EditPrinterNameDialog: the shared name of one USB printer. The record is
// the caller's copy of a prnR element (not owned), changed in place by OK.
// A record whose isPrinter is false, or that has no name, shows only the
// title; one whose renameable is false shows no field. GUI thread only.
#pragma once

#include "app/layout/layout_manager_dialog.h"
#include "core/kv/kv_object.h"

class BaseStationConfigWin;

constexpr UINT IDC_PRINTER_NAME = 2172;
// The name field of a packed printer record, its NUL excluded.
constexpr int32_t kPrinterNameBytes = 63;

class EditPrinterNameDialog : public LayoutManagerDialog {
 public:
  EditPrinterNameDialog(BaseStationConfigWin *session, KVTypeRef printer, CWnd *parent = nullptr)
      : LayoutManagerDialog(parent), session(session), printer(printer) {}

  BOOL OnInitDialog() override;

  BaseStationConfigWin *session;
  KVTypeRef printer;

 protected:
  // OK while the name has 1 to kPrinterNameBytes UTF-8 bytes, as the
  // station's record holds it.
  void OnNameChanged();
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
};
