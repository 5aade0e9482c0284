// AccessControlSubPage: sub-page 5 of the Wendock section, the wireless
// clients allowed to join, by the mode bsAT: none, a local list of MACs
// (acTa, edited with the MAC entry editor), RADIUS servers (always with an
// Enterprise security mode), or timed access (the "entries" of tACL, edited
// with the timed-access mini assistant).
//
// `entries` is the working copy of the list shown; it remembers which list
// it was copied from, so that local entries are only ever written to acTa
// and timed ones to tACL. Local entries reach the session when the Wendock
// page stores, timed ones at once after each change. The page is validated
// and stored through the Wendock page only. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kv/kv_owned.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/ui/ui_list_ctrl.h"

constexpr int32_t kAccessControlHelpTopic = 2046;
constexpr int32_t kRadiusHelpTopic = 2047;
constexpr UINT IDC_LOCAL_ACCESS_LIST = 29446;
constexpr UINT IDC_TIMED_ACCESS_LIST = 29447;
constexpr UINT IDC_LOCAL_ACCESS_ADD = 28677;
constexpr UINT IDC_LOCAL_ACCESS_REMOVE = 28678;
constexpr UINT IDC_LOCAL_ACCESS_EDIT = 28679;
constexpr UINT IDC_TIMED_LIST_ADD = 28680;
constexpr UINT IDC_TIMED_LIST_REMOVE = 28681;
constexpr UINT IDC_TIMED_LIST_EDIT = 28682;

class AccessControlSubPage : public ConfigPage {
 public:
  // bsAT.
  static constexpr int32_t kModeOff = 0;
  static constexpr int32_t kModeLocal = 1;
  static constexpr int32_t kModeRadius = 2;
  static constexpr int32_t kModeTimed = 3;
  static constexpr int32_t kDefaultMaxEntries = 25;

  // Which list `entries` was copied from.
  enum class EntriesKind { kNone, kLocal, kTimed };

  AccessControlSubPage() { pageCode = kPageWendock + 5; }

  BOOL OnInitDialog() override;
  BOOL OnKillActive() override { return CPropertyPage::OnKillActive(); }
  int32_t GetHelpTopicId() override;
  void PopulateControls(bool firstPopulation) override;
  bool Validate(bool reportErrors) override;
  // Always true: what cannot be written stays as it was.
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

  // Replaces the working copy (taking a reference; null empties it).
  void SetEntries(KVTypeRef list, EntriesKind kind);
  void LoadLocalList();
  void LoadTimedList();
  // Inserts row `row` for a timed entry: the client (or "(default)") and
  // its description.
  void SetTimedRow(int row, KVTypeRef entry);
  void AddLocalEntry();
  void RemoveLocalEntries();
  void EditLocalEntry();
  // The timed-access assistant on the entry of row (-1: a new one).
  void EditTimedEntry(int row);
  void RemoveTimedEntries();
  // The timed working copy into tACL's "entries".
  void StoreTimedAccess();
  void UpdateButtons();
  void ShowRadiusTypeText();
  // With a default of no access, asks before this computer, reaching the
  // station wirelessly, loses its access; false when the user cancels.
  bool CheckTimedAccessLockout();

  uint8_t modeChanging = 0;
  // How far the last fit lifted each RADIUS row, by RadiusRowFields().
  std::vector<int32_t> radiusRowLifts;
  int32_t maxEntries = kDefaultMaxEntries;
  CWnd *addButton = nullptr;
  CWnd *removeButton = nullptr;
  CWnd *editButton = nullptr;
  KVOwned entries;
  EntriesKind entriesKind = EntriesKind::kNone;

 private:
  // bsSM is an Enterprise mode; false when it cannot be read.
  bool ReadEnterprise(bool *enterprise) const;
  int32_t ChosenMode() const;
  // Writes the access mode where the session holds another (the mode written
  // again would rewrite every radio's flags); true when it wrote.
  bool WriteMode(int32_t mode);
  CListCtrl *List(UINT id) const;
  void AddListButtons(uint32_t code);
  void AddRadiusRows(bool enterprise);
  // Narrows the gaps between the RADIUS rows so that the explanation under
  // them ends inside the tab.
  void FitRadiusRows(CWnd *explanation);
  CRect RectInTab(CWnd *window) const;
  // The fields of the RADIUS rows, top to bottom.
  std::vector<CWnd *> RadiusRowFields() const;
  // For each child of the tab in turn, the index in rows of the row it
  // goes with; -1 above the first.
  std::vector<int32_t> RadiusRowOfChildren(const std::vector<CWnd *> &rows) const;
  // Moves each row of rows, with the controls that go with it, by its lift
  // up (direction -1) or back down (1).
  void MoveRadiusRows(const std::vector<CWnd *> &rows, const std::vector<int32_t> &lifts, int32_t direction);
  void OnModeChanged();
  // An alert 530 on the address field of code; false.
  bool RefuseAddress(uint32_t code);
  // Shows the page and focuses the field of code; false.
  bool RefuseField(uint32_t code);
  // The line under the mode spans the tab at every width.
  void OnSize(UINT type, int width, int height);

  DECLARE_MESSAGE_MAP()
};
