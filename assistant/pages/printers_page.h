// AssistantPrintersPage ('Prnt'): the Printer category of reconfigure mode.
// The names under which the station shares its USB printers (edited in the
// list) and printer sharing over the WAN (bsRP, bsWP).
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"
#include "core/kv/kv_owned.h"

constexpr UINT IDC_PRINTER_NAMES = 4160;
// The bsRP box.
constexpr UINT IDC_SHARE_PRINTERS_OVER_WAN = 21072;

class AssistantPrintersPage : public AssistantConfigPage {
 public:
  AssistantPrintersPage();

  // Needs a session. The printers are a copy of the station's list, which
  // the names are edited in until Next stores it.
  bool SetUpPage() override;
  // While changing: stores prnR, bsRP and bsWP. Keeping stores nothing.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  void OnChangeChoiceChanged(bool change) override;
  int GetFlowCategory() const override { return kFlowCategoryPrinter; }

  // The longest printer name, in UTF-8 bytes.
  static constexpr size_t kNameLimit = 63;
  // A copy of prnR, replaced each time the page is set up.
  KVOwned printers;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
  void OnPrinterDoubleClick(NMHDR *header, LRESULT *result);
  // Refuses an edit of another column and a name over kNameLimit; a
  // cancelled edit changes nothing.
  void OnPrinterNameEdited(NMHDR *header, LRESULT *result);
  // bsWP only while bsRP is ticked and the settings are being changed.
  void OnShareOverWANClicked();

 private:
  // The list of the printers; false when bsRP cannot be read.
  bool AddPrinterList();
};
