// AssistantWirelessSecurityPage ('WSec'): the wireless network's name and
// security (none, WEP or a Transitional Security Network, WPA or WPA2
// Personal, and WPA Enterprise where the station already uses it) with the
// password. Reconfigure mode offers the security as a pop-up instead of
// radio buttons. It leads to the country page ('WOpt') when the station
// does not offer this computer's region, else on to the internet pages.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"
#include "platform/ui/ui.h"

// The security radios and the descriptions beneath them.
constexpr UINT IDC_SECURITY_NONE = 4098;
constexpr UINT IDC_SECURITY_WEP = 4099;
constexpr UINT IDC_SECURITY_WPA = 4100;
constexpr UINT IDC_SECURITY_ENTERPRISE = 4101;
constexpr UINT IDC_SECURITY_NONE_TEXT = 4138;
constexpr UINT IDC_SECURITY_WPA_TEXT = 4139;
constexpr UINT IDC_SECURITY_WEP_TEXT = 4140;
constexpr UINT IDC_SECURITY_ENTERPRISE_TEXT = 4141;

class AssistantWirelessSecurityPage : public AssistantConfigPage {
 public:
  AssistantWirelessSecurityPage();

  // Needs a session. A new station created on the network choice page is
  // proposed a name and the best security it offers; a failed read of the
  // security mode stops the building.
  bool SetUpPage() override;
  // The name (printable ASCII or confirmed), the password pair and the
  // catalogue's rule for the password; a refusal alerts, focuses the field
  // and writes nothing.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  CString MoreInfoKey() const override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }
  void OnChangeChoiceChanged(bool enable) override;

  int previousMode = 1;
  int aesCapable = 0;
  int wpaCapable = 0;
  int tsnCapable = 0;
  bool tsnInUse = false;
  bool enterprise = false;
  bool modeChanged = false;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
  // The main window's Go Back and Continue shown and enabled, their texts
  // kept.
  BOOL OnSetActive() override;
  // The selection change of the security pop-up (reconfigure mode).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void AddHeader(bool isNew, int32_t role, int32_t mode);
  // The name proposed for a network created on the choice page; false when
  // the current name cannot be read.
  bool ProposeName(CWnd *field, int32_t role);
  void AddSecurityRadios(int32_t mode);
  void SelectMode(int32_t mode);
  void UpdatePasswordFields();
  // Reconfigure mode: the password fields and description of the mode
  // after the pop-up.
  void ShowModeControls(int32_t mode);
  // Reconfigure mode's WPA and TSN password fields keep ASCII characters
  // only, at most passwordLimit_ of them.
  void KeepPasswordFieldASCII(CWnd *field);
  void OnRadioCommand(UINT id);
  void OnSecurityPopupChanged();
  // The password pair accepted by the user and by the catalogue's rule of
  // the mode; false, the password focused, otherwise.
  bool PasswordAccepted(int32_t mode);
  uint32_t ChooseNextPage();

  int32_t passwordLimit_ = 0;  // 0: no limit
};
