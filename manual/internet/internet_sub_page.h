// InternetSubPage: the connection tab of the Internet section (sub-page 16):
// how the station reaches the Internet (Ethernet, PPPoE, modem; read-only on
// a station that joins or extends another network), the account that goes
// with it, and how the station shares the connection (bsRM). A change of the
// type or of the sharing mode rebuilds the section's tabs. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/internet/internet_tab_page.h"
#include "manual/pages/consequent_edits.h"
#include "manual/pages/page_codes.h"
#include "station/settings/connection_types.h"
#include "station/settings/wan_configuration.h"

class BaseStationConfigWin;

// Values of bsRM.
constexpr int32_t kSharingDHCPAndNAT = 0;
constexpr int32_t kSharingDHCPOnly = 1;
constexpr int32_t kSharingNATOnly = 2;
constexpr int32_t kSharingOff = 3;

// The help topic of the connection and TCP/IP tabs for the connection type;
// 0 when bsIC cannot be read.
int32_t ConnectionHelpTopic(BaseStationConfigWin *session);

class InternetSubPage : public InternetTabPage {
 public:
  InternetSubPage() { pageCode = kPageInternet; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return ConnectionHelpTopic(session); }
  void PopulateControls(bool firstPopulation) override;
  // The account of the chosen type: a matching PPPoE or modem password pair,
  // and with alerts the modem's phone number and account name.
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id);

  // False on a station that joins or extends another network (bsNM 1 or
  // 20), or that is a WDS remote; true when the mode cannot be read.
  bool IsWANConfigurable();

  uint8_t changingType = 0;
  uint8_t rebuildingSharing = 0;
  uint8_t changingAOL = 0;
  uint8_t offersAOL = 0;
  uint8_t changingPPPoEMode = 0;
  // What choosing another connection type wrote, taken back when the
  // station's own type is chosen again.
  ConsequentEdits typeChoice;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // The layout kept across a rebuild of the rest, by the flag being handled.
  void RestartLayout();
  // The controls of the type; sets *sharingForced for PPPoE and modem.
  // False when a value they need cannot be read.
  bool AddTypeControls(int32_t type, bool *sharingForced);
  void AddSharingControls(bool sharingForced);
  // The chosen type and what goes with it written; false on a failed write.
  bool WriteConnectionType(int32_t chosen);
  bool ValidateModem();
  bool StoreModem();
  // A mismatched password pair (its own alert with reportErrors) shows this
  // page and focuses the field; false then.
  bool PasswordPairMatches(uint32_t code);
  void OnConnectionTypeChanged();
  void OnSharingModeChanged();
  // The user's consent to a mode that turns the guest network off; false
  // when a read fails or the user does not agree.
  bool ConfirmSharingChange(int32_t newMode);
  bool WriteSharingConsequences(int32_t newMode);
  void OnPPPoEModeChanged();
  void OnUseAOLClicked();
  void ReloadPopup(uint32_t code);
};
