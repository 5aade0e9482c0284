// ImportDialog: when a configuration file is imported into the open station
// and some of its tables need the user's decision, lets the user take the
// whole configuration or choose setting by setting; OK fills the chosen
// settings (setting code text -> value), which the caller applies as pending
// edits. Cancel fills nothing. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/layout/layout_manager.h"
#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;

constexpr UINT IDC_IMPORT_PROMPT = 1444;
constexpr UINT IDC_IMPORT_LABEL = 1451;
constexpr UINT IDC_IMPORT_ALL = 8961;
constexpr UINT IDC_IMPORT_ALL_OTHER = 8962;

class ImportDialog : public CDialog {
 public:
  // decisionCodes: an array of setting code texts; chosenSettings: a mutable
  // dictionary (null: OK fills nothing). Neither is owned.
  ImportDialog(CWnd *parent, BaseStationConfigWin *target, BaseStationConfigWin *source,
               KVTypeRef decisionCodes, KVTypeRef chosenSettings);

  BOOL OnInitDialog() override;
  // A click on any check box keeps the full-configuration box consistent.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

  WDLayoutManager layoutManager;
  BaseStationConfigWin *sourceSession;
  BaseStationConfigWin *targetSession;
  KVTypeRef chosenSettings;
  KVTypeRef decisionCodes;

 private:
  CButton *Box(uint32_t id) const;
  // The decision codes that have a box, in order.
  std::vector<uint32_t> DecisionBoxCodes() const;
  void OnFullConfigurationClicked();
  void OnSettingBoxClicked();
  void ChooseAll(const std::vector<uint32_t> &unchecked);
  void ChooseChecked(const std::vector<uint32_t> &checked);
  bool IsChecked(uint32_t id) const;
};
