// PrintersSubPage: what a station shares through its USB port (sub-page
// 48). With full USB sharing (FUSB) the attached USB devices and their
// access, edited in the EditUSBDeviceDialog; otherwise the plugged-in USB
// printers, renamed in the EditPrinterNameDialog. Below the list the boxes
// that share them over the WAN port and announce them for wide-area
// discovery (shown, but not to be changed, on a station without RePr, which
// takes no edits of them). Renames and device edits become pending prnR and
// RUdv values at once. GUI thread only.
#pragma once

#include <cstdint>

#include "core/kv/kv_owned.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kPrintersHelpTopic = 2078;
constexpr UINT IDC_USB_DEVICE_LIST = 2160;
constexpr UINT IDC_EDIT_USB_DEVICE = 2161;
constexpr UINT IDC_PRINTER_LIST = 2171;
constexpr UINT IDC_EDIT_PRINTER_BUTTON = 2172;

class PrintersSubPage : public ConfigPage {
 public:
  PrintersSubPage() { pageCode = kPagePrinters; }

  BOOL OnInitDialog() override;
  void PopulateControls(bool firstPopulation) override;
  // The check boxes there are; true.
  bool StoreSettings() override;
  int32_t GetHelpTopicId() override { return kPrintersHelpTopic; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

  void ApplyPrinterSharing();
  void ApplyUSBSharing();
  void EditPrinter();
  void EditDevice();

  int wideAreaPrintersChecked = 0;
  int wideAreaUSBChecked = 0;

 private:
  void PopulateUSBForm();
  void PopulatePrinterForm();
  bool IsChecked(uint32_t code) const;
  CListCtrl *List(UINT id) const;
  void OnUSBSharingClicked();

  // The unique id of each printer row, in row order.
  KVOwned printerIds_;
};
