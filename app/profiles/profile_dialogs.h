// The dialogs of the station's profiles: ProfilesDialog duplicates, renames
// and deletes them; ResetOptionsDialog asks, after a hard reset, what to do
// with the settings and profiles the station kept. Both change only pending
// edits of the model, which reach the station with the next write.
// GUI thread only.
#pragma once

#include <string>

#include "app/layout/layout_manager_dialog.h"
#include "platform/ui/ui.h"

class BaseStation;
class BaseStationConfigWin;

constexpr UINT IDC_PROFILE_LIST = 1308;
constexpr UINT IDC_DUPLICATE_PROFILE = 4;
constexpr UINT IDC_RENAME_PROFILE = 5;
constexpr UINT IDC_DELETE_PROFILE = 6;

// The longest profile name, in UTF-8 bytes.
constexpr int32_t kMaxProfileNameBytes = 32;

class ProfilesDialog : public CDialog {
 public:
  explicit ProfilesDialog(BaseStation *station) : CDialog(IDD_PROFILES, nullptr), station_(station) {}

  BOOL OnInitDialog() override;
  virtual void UpdateButtons();
  virtual void FillProfileList();

 protected:
  void DoDataExchange(CDataExchange *dx) override;
  void OnDuplicateProfile();
  void OnRenameProfile();
  void OnDeleteProfile();
  void OnItemChanged(NMHDR *header, LRESULT *result);
  void OnDoubleClick(NMHDR *header, LRESULT *result);
  DECLARE_MESSAGE_MAP()

 private:
  // The first selected row, -1 for none.
  int SelectedRow() const;

  BaseStation *station_;
  CListCtrl list_;
};

// The reset options' controls.
constexpr UINT IDC_RESET_RESTORE = 29312;
constexpr UINT IDC_RESET_REPLACE = 29313;
constexpr UINT IDC_RESET_SAVE_PREVIOUS = 29314;
constexpr UINT IDC_RESET_NEW_PROFILE = 29315;
constexpr UINT IDC_RESET_PROFILE_LIST = 29316;
constexpr UINT IDC_RESET_PROFILE_NAME = 29317;

class ResetOptionsDialog : public LayoutManagerDialog {
 public:
  explicit ResetOptionsDialog(BaseStationConfigWin *session) : session_(session) {}

  BOOL OnInitDialog() override;

 protected:
  void OnRestoreOption();
  void OnReplaceOption();
  void OnNewProfileOption();
  void OnNameChanged();
  void OnOK() override;
  DECLARE_MESSAGE_MAP()

 private:
  // What the dialog offers follows from these; false when bsPU or bsPP
  // cannot be read.
  struct Facts {
    int32_t profileCount = 0;
    bool recovered = false;
  };
  bool ReadFacts(Facts *facts);
  // text made unique among the profile names; false when that fails.
  bool UniqueName(const CString &text, std::string *name);
  // The checked choice's operation; its error.
  int32_t ApplyChoice(const Facts &facts);
  void EnableChoiceControls(bool profileList, bool nameField);

  BaseStationConfigWin *session_;
};

// Whether name is free among the station's profiles; otherwise alert 310
// and *name becomes a free variant with "copy". The validator of the edit
// dialogs that ask for a new profile name; context is the BaseStation.
bool ValidateNewProfileName(std::string *name, void *station);

// The profiles dialog on the station model; true when closed with Done.
bool RunProfilesDialog(BaseStation *station);
// What to do after a hard reset; the outcome is in the session's edits.
void RunResetOptionsDialog(BaseStationConfigWin *session);
// The reset options, once per session, for a station reset and not
// configured since (ctim 0) that uses profiles (bsPU) or kept its settings
// before the reset (bsPP); true when they were offered. A value that
// cannot be read offers nothing.
bool OfferResetOptionsOnce(BaseStationConfigWin *session);
